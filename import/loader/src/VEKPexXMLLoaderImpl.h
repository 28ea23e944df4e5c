// VEKPexXMLLoaderImpl: the one implementation of VEKPexXMLLoader. Owns every
// document, component, reference, technological object and PtdLink it
// creates; the registries list them in creation order.
//
// Ownership is kept apart from the registries: a client may Append to or
// Remove from a registry through its list interface, and the loader still
// destroys exactly what it created, once.
#pragma once

#include <string_view>
#include <vector>

#include "VEKPexAppObjectImpl.h"
#include "VEKPexArena.h"
#include "VEKPexComponentImpl.h"
#include "VEKPexDocumentImpl.h"
#include "VEKPexPointerListImpl.h"
#include "VEKPexPtdLinkImpl.h"
#include "VEKPexReferenceImpl.h"
#include "VEKPexRegistryIndex.h"
#include "VEKPexXMLLoader.h"

class VEKPexXMLLoaderImpl final : public VEKPexXMLLoader {
 public:
  VEKPexXMLLoaderImpl();
  ~VEKPexXMLLoaderImpl() override;
  VEKPexXMLLoaderImpl(const VEKPexXMLLoaderImpl&) = delete;
  VEKPexXMLLoaderImpl& operator=(const VEKPexXMLLoaderImpl&) = delete;

  bool GetDocumentList(VEKPexDocumentList** out) override;
  VEKPexDocument* LookupDocument(const VEKUnicodeString& identifier) override;
  VEKPexDocument* FindOrAddDocument(const VEKUnicodeString& identifier, const VEKUnicodeString* name,
                                    const VEKUnicodeString* filePath, const VEKUnicodeString* type,
                                    const VEKUnicodeString* sourceUuid) override;
  bool GetReferenceList(VEKPexReferenceList** out) override;
  bool GetComponentList(VEKPexComponentList** out) override;
  VEKPexReference* LookupReference(const VEKUnicodeString& identifier) override;
  VEKPexReference* FindOrAddReference(const VEKUnicodeString& identifier, const VEKUnicodeString* name) override;
  VEKPexComponent* LookupComponent(const VEKUnicodeString& identifier) override;
  VEKPexComponent* FindOrAddComponent(const VEKUnicodeString& identifier, const VEKUnicodeString& name,
                                      const double* position) override;
  bool SetRoot(VEKPexComponent* root) override;
  VEKPexComponent* GetRoot() override;
  VEKPexAppObject* FindOrAddAppObject(const VEKUnicodeString& identifier, const VEKUnicodeString& name,
                                      const VEKUnicodeString& application) override;
  VEKPexAppObject* LookupAppObject(const VEKUnicodeString& identifier) override;
  VEKPexPtdLink* CreatePtdLink(const VEKUnicodeString& name) override;
  bool GetAppObjectList(VEKPexDocumentList** out) override;
  bool LoadFile(const VEKUnicodeString& path) override;
  int GetLoadError() override;
  void SetLoadError(int code) override;
  const VEKLoadDiagnostic& GetLoadDiagnostic() override;
  bool LoadDescriptor(int fd, const VEKUnicodeString& name) override;

  // Module side, for the reader: a new registered component on every call
  // (instance identifiers are unique only below one parent, so every "Child"
  // is a component of its own). Lookups still find the first of an
  // Identifier. Null when no memory was left.
  VEKPexComponent* AddComponent(const VEKUnicodeString& identifier, const VEKUnicodeString& name,
                                const double* position);
  // The same for texts as the parser holds them (null: empty).
  VEKPexComponent* AddComponent(const char16_t* identifier, const char16_t* name, const double* position);
  // FindOrAddReference(identifier, nullptr) for an identifier as the parser
  // holds it (null: empty): no text is made unless a reference is added.
  VEKPexReference* FindOrAddReference(const char16_t* identifier);
  // The same in two steps, so that the reader can do other work while the
  // lookup's memory is fetched: the first gives the identifier's hash and
  // starts fetching, the second (with that hash) finds or adds.
  size_t PrepareReferenceLookup(const char16_t* identifier, size_t length) const;
  VEKPexReference* FindOrAddReference(const char16_t* identifier, size_t length, size_t hash);
  // FindOrAddDocument for texts where they lie (the parser's): a new
  // document lays them in the arena. A null field leaves the field of a
  // found document as it is (a new one's empty). Out of memory throws
  // std::bad_alloc.
  VEKPexDocument* FindOrAddDocument(std::u16string_view identifier, const std::u16string_view* name,
                                    const std::u16string_view* filePath, const std::u16string_view* type,
                                    const std::u16string_view* sourceUuid);
  // FindOrAddReference for texts the reader made and no longer needs: a new
  // reference takes them over instead of copying them. A null name leaves
  // the name of a found reference as it is.
  VEKPexReference* FindOrAddReferenceTaking(VEKUnicodeString&& identifier, VEKUnicodeString* name);

 private:
  template <class OpenInput>
  bool Load(OpenInput open);
  // What both AddComponent do: the component and its texts in the arena.
  VEKPexComponent* AddComponent(std::u16string_view identifier, std::u16string_view name, const double* position);

  VEKPexDocumentListImpl documents;
  VEKPexComponentListImpl components;
  VEKPexReferenceListImpl references;
  VEKPexDocumentListImpl appObjects;
  VEKPexReferenceListImpl ptdLinks;
  VEKPexComponent* root = nullptr;
  int32_t loadError = 0;
  VEKLoadDiagnostic diagnostic;

  // The components with their texts as read, the documents, and the
  // references with their reps and attributes (see VEKPexArena); each one's
  // destructor runs before the arena goes.
  VEKPexArena arena;
  std::vector<VEKPexDocumentImpl*> ownedDocuments;
  std::vector<VEKPexComponentImpl*> ownedComponents;
  std::vector<VEKPexReferenceImpl*> ownedReferences;
  std::vector<VEKPexAppObjectImpl*> ownedAppObjects;
  std::vector<VEKPexPtdLinkImpl*> ownedPtdLinks;

  VEKPexRegistryIndex documentIndex;
  VEKPexRegistryIndex componentIndex;
  VEKPexRegistryIndex referenceIndex;
  VEKPexRegistryIndex appObjectIndex;
};
