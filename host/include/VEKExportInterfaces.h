// The host's export interfaces, implemented by export components. Operations
// come in this order after the framework's base operations; optional arguments
// are pointers that may be null. Results: 0 success, 0x80004005 failure,
// 0x80004001 not implemented.
#pragma once

#include "VEKCollections.h"
#include "VEKComponentModel.h"
#include "VEKUnicodeString.h"

// Declares five abstract interfaces between the host and an export component: one creates
// components, one saves, and three take in document links, product structure and technical objects
// piece by piece. Each class has its own interface id and a static MetaObject, and the remaining
// operations are pure virtual, so a component must define all of them, if only to return
// E_NOTIMPL. The Add calls of the product structure name no parent, so what an item belongs to
// depends on the order of calls between Begin and End.
extern VEK_EXPORT const VEKIID IID_VEKICreateInstance;
extern VEK_EXPORT const VEKIID IID_VEKIExportProductStructure;
extern VEK_EXPORT const VEKIID IID_VEKIExportDocumentLinks;
extern VEK_EXPORT const VEKIID IID_VEKIExportTechObject;
extern VEK_EXPORT const VEKIID IID_VEKITXIPersistent;

// Running out of memory still returns 0 here, so a caller must test the stored pointer and not
// only the result.
class VEK_EXPORT VEKICreateInstance : public VEKBaseUnknown {
 public:
  // Being static, this takes no slot in the virtual table and does not shift the operations below
  // it.
  static const VEKMetaClass* MetaObject();
  // Stores a new, independent component (one reference, owned by the caller)
  // through newObject, or null when no memory is left. Returns 0.
  virtual HRESULT CreateInstance(void** newObject) = 0;
};

class VEK_EXPORT VEKITXIPersistent : public VEKBaseUnknown {
 public:
  static const VEKMetaClass* MetaObject();
  virtual HRESULT Save(const VEKUnicodeString& path) = 0;
};

class VEK_EXPORT VEKIExportDocumentLinks : public VEKBaseUnknown {
 public:
  static const VEKMetaClass* MetaObject();
  virtual HRESULT BeginLinkExport() = 0;
  virtual HRESULT EndLinkExport() = 0;
  // The path converts implicitly from a UTF-8 literal, but the optional texts need the address of
  // a VEKUnicodeString that lives through the call. A null pointer means not given, which differs
  // from a pointer to an empty text. An implementation must test alreadyPresent for null before
  // writing to it.
  virtual HRESULT AddAssemblyDocument(const VEKUnicodeString& filePath, int* alreadyPresent,
                                      const VEKUnicodeString* identifier,
                                      const VEKUnicodeString* name,
                                      const VEKUnicodeString* type) = 0;
  virtual HRESULT AddPartDocument(const VEKUnicodeString& filePath, int* alreadyPresent,
                                  const VEKUnicodeString* identifier, const VEKUnicodeString* name,
                                  const VEKUnicodeString* type) = 0;
  // Takes no path, so the assembly it closes follows from call order; AddPartDocument has no
  // closing counterpart.
  virtual HRESULT EndAssemblyDocument() = 0;
  virtual HRESULT SetDocumentSource(const VEKUnicodeString& filePath,
                                    const VEKUnicodeString* firstQualifier,
                                    const VEKUnicodeString* secondQualifier) = 0;
  // The sixth argument is not read.
  virtual HRESULT AddIssuedDocument(const VEKUnicodeString& filePath, int* alreadyPresent,
                                    const VEKUnicodeString* issuedFromPath,
                                    const VEKUnicodeString* identifier,
                                    const VEKUnicodeString* name, void* reserved) = 0;
};

// A position is 12 doubles: entries 0-8 the linear part, 9-11 the translation.
class VEK_EXPORT VEKIExportProductStructure : public VEKBaseUnknown {
 public:
  static const VEKMetaClass* MetaObject();
  // mode is a non-const reference, so the caller must pass a variable, which the component may
  // change. The trailing numbers are places in the virtual table after the base operations:
  // dropping the unimplemented operation 11 would move EndAssembly from 14 to 13, and callers
  // built earlier would reach the wrong function.
  virtual HRESULT BeginProductStructure(int& mode) = 0;                          // 1
  virtual HRESULT EndProductStructure() = 0;                                     // 2
  virtual HRESULT AddProductAttribute(const VEKUnicodeString& name, const VEKUnicodeString& value,
                                      const VEKUnicodeString& type) = 0;         // 3
  // Entry i of names belongs with entry i of values, so the lists must be equally long. types may
  // be null as a whole, whereas the single form above requires a type.
  virtual HRESULT AddProductAttributes(const VEKListValVEKUnicodeString& names,
                                       const VEKListValVEKUnicodeString& values,
                                       const VEKListValVEKUnicodeString* types) = 0;  // 4
  // 5, 6: instance attributes; not implemented by the E-BOM export.
  virtual HRESULT AddInstanceAttribute(const VEKUnicodeString& name,
                                       const VEKUnicodeString& value) = 0;
  virtual HRESULT AddInstanceAttributes(const VEKListValVEKUnicodeString& names,
                                        const VEKListValVEKUnicodeString& values) = 0;
  virtual HRESULT AddRepresentationFile(const VEKUnicodeString& path,
                                        const VEKUnicodeString* issuedFromPath) = 0;  // 7
  virtual HRESULT AddCoordinateSystem(const VEKUnicodeString& instanceId,
                                      const VEKUnicodeString& instanceName,
                                      const double* position) = 0;  // 8
  // The pointer carries no length, so a non-null position must point to 12 doubles. For example
  // 1,0,0, 0,1,0, 0,0,1, 5,0,0 leaves the orientation alone and moves the instance by 5 along the
  // first axis.
  virtual HRESULT AddAssembly(const VEKUnicodeString& referenceName, int* alreadyExported,
                              const VEKUnicodeString* documentPath, const double* position,
                              const VEKUnicodeString* issuedFromPath,
                              const VEKUnicodeString* instanceId,
                              const VEKUnicodeString* instanceName) = 0;  // 9
  virtual HRESULT AddPart(const VEKUnicodeString& referenceName, int* alreadyExported,
                          const VEKUnicodeString* documentPath, const double* position,
                          const VEKUnicodeString* issuedFromPath, const VEKUnicodeString* instanceId,
                          const VEKUnicodeString* instanceName) = 0;  // 10
  // 11: external references; not implemented by the E-BOM export.
  virtual HRESULT AddExternalReference(const VEKUnicodeString& path) = 0;
  // No argument says which document is meant, so it has to come from the preceding calls.
  virtual HRESULT AddDocumentAttributes(const VEKListValVEKUnicodeString& names,
                                        const VEKListValVEKUnicodeString& values) = 0;  // 12
  // 13: a synchronisation point; nothing to do for the E-BOM export.
  virtual HRESULT Synchronize() = 0;
  // Closes by order, not by name: AddAssembly A, AddAssembly B, AddPart P, EndAssembly,
  // EndAssembly closes B first and then A. Parts need no closing call.
  virtual HRESULT EndAssembly() = 0;  // 14
  // 15 to 17: publications and materials; not implemented by the E-BOM export.
  virtual HRESULT AddPublication(const VEKUnicodeString& name) = 0;
  virtual HRESULT EndPublication() = 0;
  virtual HRESULT AddMaterial(const VEKUnicodeString& name) = 0;
};

class VEK_EXPORT VEKIExportTechObject : public VEKBaseUnknown {
 public:
  static const VEKMetaClass* MetaObject();
  virtual HRESULT OpenTechObjectDocument(const VEKUnicodeString& path) = 0;
  // Takes its own path, so the target can differ from the file that was opened.
  virtual HRESULT SaveTechObjectDocument(const VEKUnicodeString& path) = 0;
  // Six texts in a row share one type, and int converts silently to double, so the compiler does
  // not catch swapped arguments.
  virtual HRESULT AddCoordinateSystemConstraint(
      const VEKUnicodeString& id, const VEKUnicodeString& name,
      const VEKUnicodeString& firstLinkName, const VEKUnicodeString& firstLinkData,
      const VEKUnicodeString& secondLinkName, const VEKUnicodeString& secondLinkData,
      double offset, int firstOrientation, int secondOrientation) = 0;
  virtual HRESULT AddAppObject(const VEKUnicodeString& identifier, const VEKUnicodeString& name,
                               const VEKUnicodeString& application,
                               const VEKUnicodeString* sourceId,
                               const VEKUnicodeString* alias) = 0;
  virtual HRESULT AddPtdLink(const VEKUnicodeString& name, const VEKUnicodeString* timeStamp,
                             const VEKUnicodeString* syncTimeStamp) = 0;
  virtual HRESULT AddOwner(const VEKUnicodeString& id, const VEKUnicodeString* sourceId,
                           const VEKUnicodeString* relativeId, const VEKUnicodeString* type) = 0;
  // Names no application object, so it relies on an earlier AddAppObject; AddPtdLinkAttribute
  // relates to AddPtdLink in the same way.
  virtual HRESULT AddAppObjectAttribute(const VEKUnicodeString& name,
                                        const VEKUnicodeString& value,
                                        const VEKUnicodeString& type) = 0;
  virtual HRESULT AddAppObjectData(const VEKUnicodeString& application,
                                   const VEKUnicodeString& data) = 0;
  virtual HRESULT AddPtdLinkDocLink(const VEKUnicodeString& id, const VEKUnicodeString* sourceId,
                                    const VEKUnicodeString* relativeId,
                                    const VEKUnicodeString* type) = 0;
  virtual HRESULT AddPointedObject(const VEKUnicodeString& id, const VEKUnicodeString* sourceId,
                                   const VEKUnicodeString* relativeId,
                                   const VEKUnicodeString* type) = 0;
  virtual HRESULT AddPtdLinkAttribute(const VEKUnicodeString& name, const VEKUnicodeString& value,
                                      const VEKUnicodeString& type) = 0;
  virtual HRESULT AddPtdLinkData(const VEKUnicodeString& application,
                                 const VEKUnicodeString& data) = 0;
};
