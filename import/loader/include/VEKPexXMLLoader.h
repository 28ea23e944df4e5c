// VEKPexXMLLoader: reads an E-BOM file into an in-memory product model and
// owns that model. Client code includes this header only.
//
// Use:
//   VEKPexXMLLoader* loader = VEKPexXMLLoader::GetXMLLoaderInstance();
//   if (loader && loader->LoadFile(path)) {
//     VEKPexComponent* root = loader->GetRoot();  // may be null
//     ...walk root->GetChildren(), LookupDocument(shape->GetId()), ...
//   }
//   delete loader;  // destroys every model object
//
// Every model object stays valid until the loader is destroyed. Lookups take
// the first object of an Identifier in creation order and move the cursor of
// the registry they search, so do not look up while walking that registry.
// Registry entries: documents and technological objects are held in
// VEKPexDocumentList (VEKPexDocument*, VEKPexAppObject*), components in
// VEKPexComponentList, references in VEKPexReferenceList.
#pragma once

#include "VEKHostTypes.h"
#include "VEKLoadDiagnostic.h"
#include "VEKPexAppObject.h"
#include "VEKPexAttribute.h"
#include "VEKPexAttributeList.h"
#include "VEKPexComponent.h"
#include "VEKPexComponentList.h"
#include "VEKPexData.h"
#include "VEKPexDataList.h"
#include "VEKPexDocument.h"
#include "VEKPexDocumentList.h"
#include "VEKPexObjectLink.h"
#include "VEKPexPointedObject.h"
#include "VEKPexPtdLink.h"
#include "VEKPexReference.h"
#include "VEKPexReferenceList.h"
#include "VEKPexRep.h"
#include "VEKPexRepList.h"
#include "VEKPexShape.h"
#include "VEKUnicodeString.h"

// Load errors (GetLoadError); the first one recorded stays.
enum VEKPexLoadError { VEKPexLoadOK = 0, VEKPexLoadVersionRefused = 1, VEKPexLoadParseFailed = 2 };

class VEK_EXPORT VEKPexXMLLoader {
 public:
  // Destroys every registered object and everything they own.
  virtual ~VEKPexXMLLoader();
  // Null out address: false. Else *out := the registry of documents.
  virtual bool GetDocumentList(VEKPexDocumentList** out) = 0;
  // First document of that Identifier; null when none or identifier is empty.
  virtual VEKPexDocument* LookupDocument(const VEKUnicodeString& identifier) = 0;
  // Found: each non-null text replaces its field (an empty text too), in the
  // order name, filePath, type, sourceUuid. Not found: a new registered
  // document (null texts give empty fields). Null when no memory was left.
  virtual VEKPexDocument* FindOrAddDocument(const VEKUnicodeString& identifier,
                                            const VEKUnicodeString* name,
                                            const VEKUnicodeString* filePath,
                                            const VEKUnicodeString* type,
                                            const VEKUnicodeString* sourceUuid) = 0;
  virtual bool GetReferenceList(VEKPexReferenceList** out) = 0;
  virtual bool GetComponentList(VEKPexComponentList** out) = 0;
  // First reference of that Identifier (an empty one included); null when none.
  virtual VEKPexReference* LookupReference(const VEKUnicodeString& identifier) = 0;
  // Found: a non-null name replaces the Name. Not found: a new registered
  // reference. Null when no memory was left.
  virtual VEKPexReference* FindOrAddReference(const VEKUnicodeString& identifier,
                                              const VEKUnicodeString* name) = 0;
  // First component of that Identifier; null when none.
  virtual VEKPexComponent* LookupComponent(const VEKUnicodeString& identifier) = 0;
  // Found: returned unchanged. Not found: a new registered component with
  // this Name and position (twelve doubles; null gives the identity).
  virtual VEKPexComponent* FindOrAddComponent(const VEKUnicodeString& identifier,
                                              const VEKUnicodeString& name,
                                              const double* position) = 0;
  virtual bool SetRoot(VEKPexComponent* root) = 0;
  // The root component of the product structure, null when none was read.
  virtual VEKPexComponent* GetRoot() = 0;
  // Found: returned unchanged. Not found: a new registered technological object.
  virtual VEKPexAppObject* FindOrAddAppObject(const VEKUnicodeString& identifier,
                                              const VEKUnicodeString& name,
                                              const VEKUnicodeString& application) = 0;
  virtual VEKPexAppObject* LookupAppObject(const VEKUnicodeString& identifier) = 0;
  // A new registered PtdLink of that Name on every call; null when no memory.
  virtual VEKPexPtdLink* CreatePtdLink(const VEKUnicodeString& name) = 0;
  // Null out address: false. Else *out := the registry of technological
  // objects (entries are VEKPexAppObject*).
  virtual bool GetAppObjectList(VEKPexDocumentList** out) = 0;
  // Reads the E-BOM file at path into the model (adding to what earlier
  // calls read). True when no load error is recorded afterwards. Never
  // throws; an empty path reads nothing and returns true.
  virtual bool LoadFile(const VEKUnicodeString& path) = 0;
  // VEKPexLoadError: 0 none, 1 the file's E-BOM Version was refused, 2 the
  // file could not be parsed.
  virtual int GetLoadError() = 0;
  // Records code unless it is 0 or an error is already recorded.
  virtual void SetLoadError(int code) = 0;
  // Why a load failed: the reason, the line and column where known, and
  // what was seen of the root element. Like the load error, the first failed
  // load's diagnostic stays; while none failed, it is that of the latest load.
  virtual const VEKLoadDiagnostic& GetLoadDiagnostic() = 0;
  // As LoadFile, reading from the open descriptor fd (a pipe, standard input
  // or any file the caller opened; it stays open and the caller's). name
  // stands for the input in messages. A directory is refused.
  virtual bool LoadDescriptor(int fd, const VEKUnicodeString& name) = 0;

  VEKPexXMLLoader();
  // Copy and assignment copy nothing (the interface has no fields).
  VEKPexXMLLoader(const VEKPexXMLLoader&);
  VEKPexXMLLoader& operator=(const VEKPexXMLLoader&);

  // A new, independent, empty loader owned by the caller (delete it); null
  // when no memory is left.
  static VEKPexXMLLoader* GetXMLLoaderInstance();
};
