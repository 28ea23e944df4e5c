// The E-BOM export component. A host creates it through the dictionary (type
// name "OrbXMLFactory", group "StarlitFormats") and drives it through five
// interfaces: VEKICreateInstance, VEKIExportProductStructure,
// VEKIExportDocumentLinks, VEKIExportTechObject and VEKITXIPersistent. The
// component builds an in-memory "E-BOM" document (Version "0.2"); nothing is
// written before VEKITXIPersistent::Save, which may be repeated.
//
// A typical export: BeginProductStructure; AddAssembly/AddPart for the top
// product, then for each instance (EndAssembly after the instances of an
// assembly), with attributes and representation files of each reference;
// document links and technological objects; EndProductStructure; Save.
//
// Results: 0 success, 0x80004005 failure, 0x80004001 for an operation the
// export does not implement. No exception leaves an interface operation.
#pragma once

#include <memory>
#include <string>

#include "VEKCollections.h"
#include "VEKComponentModel.h"
#include "VEKExportInterfaces.h"
#include "VEKHostTypes.h"
#include "VEKLoadDiagnostic.h"
#include "VEKUnicodeString.h"

class VEKDocumentLinksBuilder;
class VEKProductStructureBuilder;
class VEKTechObjectBuilder;

extern const VEKIID CLSID_VEKPexXMLFactory;

class VEK_EXPORT VEKPexXMLFactory : public VEKBaseUnknown {
 public:
  // Builds the document with its "E-BOM" root and the three builders; a
  // builder for which no memory was left stays null, and the operations that
  // need it fail.
  VEKPexXMLFactory();
  ~VEKPexXMLFactory() override;

  static const VEKMetaClass* MetaObject();
  const VEKMetaClass* GetMetaObject() const override;
  const char* IsA() const override;
  int IsAKindOf(const char* className) const override;

  // The module constants ("VEKTarnexVersion", "0.2").
  static const VEKUnicodeString& GetTarnexVersionName();
  static const VEKUnicodeString& GetTarnexVersion();

  // Records the text naming the top-level document, once: 0 when already set,
  // E_FAIL for an empty text.
  HRESULT SetRootDocumentId(const VEKUnicodeString& text);

  // VEKICreateInstance: a new, independent component (one reference, owned
  // by the caller) through newObject, null when no memory is left.
  HRESULT CreateInstance(void** newObject);

  // VEKITXIPersistent: places the product structure under the top-level
  // "Document" (or the root) and writes the document to the resolved path.
  HRESULT Save(const VEKUnicodeString& path);

  // VEKIExportDocumentLinks.
  HRESULT BeginLinkExport();
  HRESULT EndLinkExport();
  HRESULT AddAssemblyDocument(const VEKUnicodeString& filePath, int* alreadyPresent,
                              const VEKUnicodeString* identifier, const VEKUnicodeString* name,
                              const VEKUnicodeString* type);
  HRESULT AddPartDocument(const VEKUnicodeString& filePath, int* alreadyPresent,
                          const VEKUnicodeString* identifier, const VEKUnicodeString* name,
                          const VEKUnicodeString* type);
  HRESULT EndAssemblyDocument();
  HRESULT SetDocumentSource(const VEKUnicodeString& filePath,
                            const VEKUnicodeString* firstQualifier,
                            const VEKUnicodeString* secondQualifier);
  HRESULT AddIssuedDocument(const VEKUnicodeString& filePath, int* alreadyPresent,
                            const VEKUnicodeString* issuedFromPath,
                            const VEKUnicodeString* identifier, const VEKUnicodeString* name,
                            void* reserved);

  // VEKIExportProductStructure (operations 1 to 17). Operation 1 switches the
  // process's numeric locale to "C" until operation 2 (or the destructor)
  // restores it.
  HRESULT BeginProductStructure(int& mode);
  HRESULT EndProductStructure();
  HRESULT AddProductAttribute(const VEKUnicodeString& name, const VEKUnicodeString& value,
                              const VEKUnicodeString& type);
  HRESULT AddProductAttributes(const VEKListValVEKUnicodeString& names,
                               const VEKListValVEKUnicodeString& values,
                               const VEKListValVEKUnicodeString* types);
  HRESULT AddInstanceAttribute(const VEKUnicodeString& name, const VEKUnicodeString& value);
  HRESULT AddInstanceAttributes(const VEKListValVEKUnicodeString& names,
                                const VEKListValVEKUnicodeString& values);
  HRESULT AddRepresentationFile(const VEKUnicodeString& path,
                                const VEKUnicodeString* issuedFromPath);
  HRESULT AddCoordinateSystem(const VEKUnicodeString& instanceId,
                              const VEKUnicodeString& instanceName, const double* position);
  HRESULT AddAssembly(const VEKUnicodeString& referenceName, int* alreadyExported,
                      const VEKUnicodeString* documentPath, const double* position,
                      const VEKUnicodeString* issuedFromPath, const VEKUnicodeString* instanceId,
                      const VEKUnicodeString* instanceName);
  HRESULT AddPart(const VEKUnicodeString& referenceName, int* alreadyExported,
                  const VEKUnicodeString* documentPath, const double* position,
                  const VEKUnicodeString* issuedFromPath, const VEKUnicodeString* instanceId,
                  const VEKUnicodeString* instanceName);
  HRESULT AddExternalReference(const VEKUnicodeString& path);
  HRESULT AddDocumentAttributes(const VEKListValVEKUnicodeString& names,
                                const VEKListValVEKUnicodeString& values);
  HRESULT Synchronize();
  HRESULT EndAssembly();
  HRESULT AddPublication(const VEKUnicodeString& name);
  HRESULT EndPublication();
  HRESULT AddMaterial(const VEKUnicodeString& name);

  // VEKIExportTechObject.
  HRESULT OpenTechObjectDocument(const VEKUnicodeString& path);
  // Why the latest OpenTechObjectDocument failed; null without a builder.
  const VEKLoadDiagnostic* TechObjectOpenDiagnostic() const;
  HRESULT SaveTechObjectDocument(const VEKUnicodeString& path);
  HRESULT AddCoordinateSystemConstraint(const VEKUnicodeString& id, const VEKUnicodeString& name,
                                        const VEKUnicodeString& firstLinkName,
                                        const VEKUnicodeString& firstLinkData,
                                        const VEKUnicodeString& secondLinkName,
                                        const VEKUnicodeString& secondLinkData, double offset,
                                        int firstOrientation, int secondOrientation);
  HRESULT AddAppObject(const VEKUnicodeString& identifier, const VEKUnicodeString& name,
                       const VEKUnicodeString& application, const VEKUnicodeString* sourceId,
                       const VEKUnicodeString* alias);
  HRESULT AddPtdLink(const VEKUnicodeString& name, const VEKUnicodeString* timeStamp,
                     const VEKUnicodeString* syncTimeStamp);
  HRESULT AddOwner(const VEKUnicodeString& id, const VEKUnicodeString* sourceId,
                   const VEKUnicodeString* relativeId, const VEKUnicodeString* type);
  HRESULT AddAppObjectAttribute(const VEKUnicodeString& name, const VEKUnicodeString& value,
                                const VEKUnicodeString& type);
  HRESULT AddAppObjectData(const VEKUnicodeString& application, const VEKUnicodeString& data);
  HRESULT AddPtdLinkDocLink(const VEKUnicodeString& id, const VEKUnicodeString* sourceId,
                            const VEKUnicodeString* relativeId, const VEKUnicodeString* type);
  HRESULT AddPointedObject(const VEKUnicodeString& id, const VEKUnicodeString* sourceId,
                           const VEKUnicodeString* relativeId, const VEKUnicodeString* type);
  HRESULT AddPtdLinkAttribute(const VEKUnicodeString& name, const VEKUnicodeString& value,
                              const VEKUnicodeString& type);
  HRESULT AddPtdLinkData(const VEKUnicodeString& application, const VEKUnicodeString& data);

 private:
  // The shared part of AddAssembly and AddPart.
  HRESULT AddInstance(bool assembly, const VEKUnicodeString& referenceName, int* alreadyExported,
                      const VEKUnicodeString* documentPath, const double* position,
                      const VEKUnicodeString* issuedFromPath, const VEKUnicodeString* instanceId,
                      const VEKUnicodeString* instanceName);
  // The shared part of AddAssemblyDocument and AddPartDocument.
  HRESULT AddLinkedDocument(bool assembly, const VEKUnicodeString& filePath, int* alreadyPresent,
                            const VEKUnicodeString* identifier, const VEKUnicodeString* name,
                            const VEKUnicodeString* type);
  void EmptyPendingLinkKey();
  void RestoreNumericLocale();
  // SetDocumentSource after its checks and its resolving of the path.
  HRESULT SetResolvedDocumentSource(const VEKUnicodeString& realPath,
                                    const VEKUnicodeString* firstQualifier,
                                    const VEKUnicodeString* secondQualifier);
  // SetDocumentSource(realPath) without qualifiers for a path that is already
  // resolved and normalised.
  void SetSourceOfResolvedPath(const VEKUnicodeString& realPath);

  // The export document and its "E-BOM" root element (Xerces-C DOM), null
  // when no document could be made; declared in the source file, so that
  // this header needs no Xerces-C header.
  struct DocumentFields;
  std::unique_ptr<DocumentFields> dom;
  std::unique_ptr<VEKUnicodeString> rootDocumentId;
  std::unique_ptr<VEKDocumentLinksBuilder> documentLinkBuilder;
  std::unique_ptr<VEKProductStructureBuilder> productStructureBuilder;
  std::unique_ptr<VEKTechObjectBuilder> techObjectBuilder;
  int unnamedInstanceCount = 0;
  std::unique_ptr<VEKUnicodeString> pendingLinkKey;
  // Whether this component holds the process-wide numeric locale switch
  // (from BeginProductStructure until EndProductStructure or destruction).
  bool numericLocaleEntered = false;
};

// The diagnostic of the latest OpenTechObjectDocument of the export component
// behind anyInterface (any of its interfaces, or the component): why the file
// was refused (reason, line and column where known) and what was seen of its
// root element. False, out unchanged, when anyInterface or out is null or no
// export component stands behind it.
VEK_EXPORT bool VEKGetTechObjectOpenDiagnostic(VEKBaseUnknown* anyInterface, VEKLoadDiagnostic* out);

// The creation callback of every TIE: a new component, or null.
VEKBaseUnknown* CreateExportComponent();

extern "C" {
// TIE creators: (implementation object or null for a new component, outer
// object or null) -> a new interface object with one reference, or null.
VEK_EXPORT VEKBaseUnknown* CreateTIEVEKICreateInstanceVEKPexXMLFactory(VEKBaseUnknown* impl,
                                                                       VEKBaseUnknown* outer);
VEK_EXPORT VEKBaseUnknown* CreateTIEVEKIExportDocumentLinksVEKPexXMLFactory(VEKBaseUnknown* impl,
                                                                            VEKBaseUnknown* outer);
VEK_EXPORT VEKBaseUnknown* CreateTIEVEKIExportProductStructureVEKPexXMLFactory(
    VEKBaseUnknown* impl, VEKBaseUnknown* outer);
VEK_EXPORT VEKBaseUnknown* CreateTIEVEKIExportTechObjectVEKPexXMLFactory(VEKBaseUnknown* impl,
                                                                         VEKBaseUnknown* outer);
VEK_EXPORT VEKBaseUnknown* CreateTIEVEKITXIPersistentVEKPexXMLFactory(VEKBaseUnknown* impl,
                                                                      VEKBaseUnknown* outer);
// The module's marker: does nothing, returns 1.
VEK_EXPORT int CORVANE_KBX2_INTERNAL_VEKORBXML();
}
