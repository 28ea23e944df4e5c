/*
 * Builds and owns the product model: objects are created here, listed in a registry for clients
 * and in an owned vector for destruction. The FindOrAdd methods first ask the registry's index and
 * create an object only when it finds none, while AddComponent and CreatePtdLink create without
 * asking. Documents, components and references live in the arena; technological objects and links
 * are allocated singly. Where memory runs out while an object is being registered, it is taken out
 * again, so registry and owned vector stay in step.
 */
#include "VEKPexXMLLoaderImpl.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "VEKPexNew.h"

namespace {

// Destroys what owned lists, made with arena (see VEKPexNewIn).
template <class T>
void DestroyAll(std::vector<T*>& owned, VEKPexArena* arena = nullptr) {
  for (T* object : owned) VEKPexDestroyIn(arena, object);
  owned.clear();
}

// Registers object, made with arena: owned by the loader and listed in the
// registry (its index catches up at the next lookup). Null (no memory)
// registers nothing.
template <class T, class Registry>
T* Register(std::vector<T*>& owned, Registry& registry, T* object, VEKPexArena* arena = nullptr) {
  // Ownership comes first and listing second, so an object that clients can reach always has an
  // owner.
  if (!VEKPexKeepIn(arena, owned, object)) return nullptr;
  try {
    registry.Core().Append(object);
  } catch (const std::bad_alloc&) {
    // The object is still the last one in owned, so removing that entry before destroying it
    // leaves no pointer to it behind.
    owned.pop_back();
    VEKPexDestroyIn(arena, object);
    return nullptr;
  }
  return object;
}

// The text at text taken over, or the empty text for none.
VEKUnicodeString Take(VEKUnicodeString* text) { return text ? std::move(*text) : VEKUnicodeString(); }

// A view of the text at text, kept in view (null stays null).
const std::u16string_view* ViewOf(const VEKUnicodeString* text, std::u16string_view& view) {
  if (!text) return nullptr;
  // Nothing is copied: the view holds only as long as the caller's text lives unchanged.
  view = text->Units();
  return &view;
}

// A copy of the text at text for a "Taking" call (null stays null).
VEKUnicodeString* CopyInto(const VEKUnicodeString* text, VEKUnicodeString& copy) {
  if (!text) return nullptr;
  // The \"Taking\" call may move its texts away, which the caller's const text must not suffer.
  copy = *text;
  return &copy;
}

// Gives out the loader's own registry, not a copy: the caller must not delete it, and changes made
// through it are changes to the loader's list.
template <class List, class Interface>
bool HandOut(List& list, Interface** out) {
  if (!out) return false;
  *out = &list;
  return true;
}

}  // namespace

// Registry entries come back as void*, so each function here must name the type that its registry
// holds. The component registry's reader, for example, must not be given to the reference index.
VEKPexXMLLoaderImpl::VEKPexXMLLoaderImpl()
    : documentIndex([](void* p, VEKUnicodeString& key) { static_cast<VEKPexDocument*>(p)->GetIdentifier(key); }),
      componentIndex([](void* p, VEKUnicodeString& key) { static_cast<VEKPexComponent*>(p)->GetIdentifier(key); }),
      referenceIndex([](void* p, VEKUnicodeString& key) { key = *static_cast<VEKPexReference*>(p)->GetIdentifier(); }),
      appObjectIndex([](void* p, VEKUnicodeString& key) { static_cast<VEKPexAppObject*>(p)->GetIdentifier(key); }) {}

VEKPexXMLLoaderImpl::~VEKPexXMLLoaderImpl() {
  // The root is only a pointer to a component and is not destroyed on its own.
  root = nullptr;
  // In the arena: destroyed in place, the memory goes with the arena.
  DestroyAll(ownedDocuments, &arena);
  // The arena must be the one the objects were made with, and it has to outlive these calls.
  DestroyAll(ownedComponents, &arena);
  DestroyAll(ownedReferences, &arena);
  // These two kinds were made without the arena and are therefore destroyed without it.
  DestroyAll(ownedAppObjects);
  DestroyAll(ownedPtdLinks);
  // The registries held the same pointers as the owned vectors, so they are only emptied here.
  documents.RemoveAll();
  components.RemoveAll();
  references.RemoveAll();
  appObjects.RemoveAll();
  ptdLinks.RemoveAll();
}

bool VEKPexXMLLoaderImpl::GetDocumentList(VEKPexDocumentList** out) { return HandOut(documents, out); }
bool VEKPexXMLLoaderImpl::GetReferenceList(VEKPexReferenceList** out) { return HandOut(references, out); }
bool VEKPexXMLLoaderImpl::GetComponentList(VEKPexComponentList** out) { return HandOut(components, out); }
bool VEKPexXMLLoaderImpl::GetAppObjectList(VEKPexDocumentList** out) { return HandOut(appObjects, out); }

VEKPexDocument* VEKPexXMLLoaderImpl::LookupDocument(const VEKUnicodeString& identifier) {
  // Documents with an empty Identifier can be registered but are not found by it, unlike
  // references, where the empty one is a key like any other.
  if (identifier.GetLengthInChar() == 0) return nullptr;
  return static_cast<VEKPexDocument*>(documentIndex.Lookup(documents.Core(), identifier.Units()));
}

VEKPexDocument* VEKPexXMLLoaderImpl::FindOrAddDocument(const VEKUnicodeString& identifier,
                                                       const VEKUnicodeString* name,
                                                       const VEKUnicodeString* filePath,
                                                       const VEKUnicodeString* type,
                                                       const VEKUnicodeString* sourceUuid) {
  std::u16string_view n, f, t, s;
  // Indexing and copying the texts can both run out of memory, and callers of this overload get
  // null instead of an exception.
  try {
    return FindOrAddDocument(identifier.Units(), ViewOf(name, n), ViewOf(filePath, f), ViewOf(type, t),
                             ViewOf(sourceUuid, s));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

VEKPexDocument* VEKPexXMLLoaderImpl::FindOrAddDocument(std::u16string_view identifier,
                                                       const std::u16string_view* name,
                                                       const std::u16string_view* filePath,
                                                       const std::u16string_view* type,
                                                       const std::u16string_view* sourceUuid) {
  // An empty identifier skips the lookup, so two calls with an empty one register two documents.
  VEKPexDocument* d = identifier.empty() ? nullptr
                                         : static_cast<VEKPexDocument*>(documentIndex.Lookup(
                                               documents.Core(), identifier.data(), identifier.size()));
  if (d) {
    auto text = [](const std::u16string_view* view) { return VEKUnicodeString(std::u16string(*view)); };
    // A null pointer leaves the field alone, while a pointer to an empty view clears it.
    if (name) d->SetName(text(name));
    if (filePath) d->SetFilePath(text(filePath));
    if (type) d->SetType(text(type));
    if (sourceUuid) d->SetSourceUuid(text(sourceUuid));
    return d;
  }
  // For a new document there is nothing to keep, so null and empty come to the same.
  auto field = [](const std::u16string_view* view) { return view ? *view : std::u16string_view(); };
  // The arena is passed on three times: for the object's place, to its constructor, and to
  // Register, which needs it to destroy the object if listing fails.
  return Register(ownedDocuments, documents,
                  VEKPexNewIn<VEKPexDocumentImpl>(&arena, arena, identifier, field(name), field(filePath),
                                                  field(type), field(sourceUuid)),
                  &arena);
}

VEKPexReference* VEKPexXMLLoaderImpl::LookupReference(const VEKUnicodeString& identifier) {
  return static_cast<VEKPexReference*>(referenceIndex.Lookup(references.Core(), identifier.Units()));
}

VEKPexReference* VEKPexXMLLoaderImpl::FindOrAddReference(const VEKUnicodeString& identifier,
                                                         const VEKUnicodeString* name) {
  VEKUnicodeString n;
  try {
    // Both texts are copied because the taking overload may consume them, and the copies are
    // inside the try because they allocate.
    return FindOrAddReferenceTaking(VEKUnicodeString(identifier), CopyInto(name, n));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

VEKPexReference* VEKPexXMLLoaderImpl::FindOrAddReferenceTaking(VEKUnicodeString&& identifier,
                                                               VEKUnicodeString* name) {
  // The lookup must come before identifier is moved from. When a reference is found, identifier
  // stays untouched and the name is passed on as it is; only a new reference takes both over.
  if (VEKPexReference* r = LookupReference(identifier)) {
    if (name) r->SetName(*name);
    return r;
  }
  return Register(ownedReferences, references,
                  VEKPexNewIn<VEKPexReferenceImpl>(&arena, std::move(identifier), Take(name), &arena), &arena);
}

VEKPexReference* VEKPexXMLLoaderImpl::FindOrAddReference(const char16_t* identifier) {
  // A null pointer counts as the empty Identifier; otherwise the text runs up to its terminating
  // null.
  const char16_t* units = identifier ? identifier : u"";
  const size_t length = std::char_traits<char16_t>::length(units);
  return FindOrAddReference(units, length, VEKPexRegistryIndex::Hash(units, length));
}

// First half of a split lookup: call this early, do other work, then pass the returned hash with
// the same text to FindOrAddReference. The hash does not depend on the table's size, so it stays
// right if the table grows in between.
size_t VEKPexXMLLoaderImpl::PrepareReferenceLookup(const char16_t* identifier, size_t length) const {
  const size_t hash = VEKPexRegistryIndex::Hash(identifier, length);
  referenceIndex.Prefetch(hash);
  return hash;
}

// hash must be the one for exactly these units. With another, the search would begin at the wrong
// slot, could miss the existing reference and would register a second one. A new reference starts
// with an empty Name. Running out of memory in the lookup or while the text is built is not caught
// here.
VEKPexReference* VEKPexXMLLoaderImpl::FindOrAddReference(const char16_t* units, size_t length, size_t hash) {
  if (auto* r = static_cast<VEKPexReference*>(referenceIndex.Lookup(references.Core(), units, length, hash)))
    return r;
  return Register(ownedReferences, references,
                  VEKPexNewIn<VEKPexReferenceImpl>(&arena, VEKUnicodeString(std::u16string(units, length)),
                                                   VEKUnicodeString(), &arena),
                  &arena);
}

VEKPexComponent* VEKPexXMLLoaderImpl::LookupComponent(const VEKUnicodeString& identifier) {
  return static_cast<VEKPexComponent*>(componentIndex.Lookup(components.Core(), identifier.Units()));
}

VEKPexComponent* VEKPexXMLLoaderImpl::FindOrAddComponent(const VEKUnicodeString& identifier,
                                                         const VEKUnicodeString& name, const double* position) {
  // An existing component wins: the name and position given are then ignored.
  if (VEKPexComponent* c = LookupComponent(identifier)) return c;
  return AddComponent(identifier, name, position);
}

// No lookup is made, so several components may share an Identifier. With A added twice, both are
// in the registry and LookupComponent returns the first.
VEKPexComponent* VEKPexXMLLoaderImpl::AddComponent(const VEKUnicodeString& identifier, const VEKUnicodeString& name,
                                                   const double* position) {
  return AddComponent(identifier.Units(), name.Units(), position);
}

VEKPexComponent* VEKPexXMLLoaderImpl::AddComponent(const char16_t* identifier, const char16_t* name,
                                                   const double* position) {
  // A view must not be built from a null pointer, so null becomes the empty view here.
  auto view = [](const char16_t* units) { return units ? std::u16string_view(units) : std::u16string_view(); };
  return AddComponent(view(identifier), view(name), position);
}

// The steps are ordered so that nothing can fail once the registry holds the component: room in
// ownedComponents first, then the texts, the object, and the Append as the last step that may
// throw. Otherwise a listed component could be left without an owner and its destructor would not
// run.
VEKPexComponent* VEKPexXMLLoaderImpl::AddComponent(std::u16string_view identifier, std::u16string_view name,
                                                   const double* position) {
  // The texts are copied into the arena, so the caller's buffers may be reused as soon as this
  // returns.
  auto text = [this](std::u16string_view units) {
    return VEKPexArenaText{arena.Copy(units.data(), units.size()), units.size()};
  };
  VEKPexComponentImpl* c = nullptr;
  try {
    // The capacity goes 64, 128, 256 and so on. Reserving one place at a time could move the whole
    // vector on each call.
    if (ownedComponents.size() == ownedComponents.capacity())
      ownedComponents.reserve(std::max<size_t>(64, 2 * ownedComponents.capacity()));
    const VEKPexArenaText id = text(identifier);
    const VEKPexArenaText n = text(name);
    c = new (arena.Allocate(sizeof(VEKPexComponentImpl), alignof(VEKPexComponentImpl)))
        VEKPexComponentImpl(id, n, position);
    components.Core().Append(c);
  } catch (const std::bad_alloc&) {
    // c is set only once the constructor has finished, so this runs when the Append failed. Arena
    // memory is not given back singly, hence a bare destructor call instead of delete.
    if (c) c->~VEKPexComponentImpl();
    return nullptr;
  }
  ownedComponents.push_back(c);  // room reserved above
  return c;
}

bool VEKPexXMLLoaderImpl::SetRoot(VEKPexComponent* component) {
  // The component is neither checked nor registered, so it should come from this loader, which
  // then destroys it with the others; null clears the root.
  root = component;
  return true;
}

VEKPexComponent* VEKPexXMLLoaderImpl::GetRoot() { return root; }

VEKPexAppObject* VEKPexXMLLoaderImpl::LookupAppObject(const VEKUnicodeString& identifier) {
  return static_cast<VEKPexAppObject*>(appObjectIndex.Lookup(appObjects.Core(), identifier.Units()));
}

VEKPexAppObject* VEKPexXMLLoaderImpl::FindOrAddAppObject(const VEKUnicodeString& identifier,
                                                         const VEKUnicodeString& name,
                                                         const VEKUnicodeString& application) {
  // As with components, the first object of an Identifier wins and the name and application given
  // later are ignored.
  if (VEKPexAppObject* o = LookupAppObject(identifier)) return o;
  return Register(ownedAppObjects, appObjects, VEKPexNew<VEKPexAppObjectImpl>(identifier, name, application));
}

VEKPexPtdLink* VEKPexXMLLoaderImpl::CreatePtdLink(const VEKUnicodeString& name) {
  VEKPexPtdLinkImpl* link = VEKPexNew<VEKPexPtdLinkImpl>();
  // Until Register takes the link nobody owns it. Links are not looked up, so two calls with the
  // same name give two links.
  if (!link) return nullptr;
  link->SetName(name);
  return Register(ownedPtdLinks, ptdLinks, link);
}

int VEKPexXMLLoaderImpl::GetLoadError() { return loadError; }

void VEKPexXMLLoaderImpl::SetLoadError(int code) {
  // The first error stays: after 2, a later 1 changes nothing, and 0 does not clear it.
  if (code != 0 && loadError == 0) loadError = code;
}
