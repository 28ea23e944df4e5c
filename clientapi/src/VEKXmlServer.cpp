#include "VEKXmlServer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <unordered_map>
#include <vector>

#include "VEKHugePages.h"
#include "VEKPexXMLLoader.h"
#include "VEKProbeTable.h"
#include "VEKXmlRecordArena.h"
#include "VEKXmlRecordArrays.h"
#include "VEKXmlServerTables.h"

VEKXmlServer* VEKXmlServer::_current = nullptr;

namespace {

// The document found for each reference during one transfer (null when the
// reference has none). Asked once per instance, so it is a probe table: a
// node-based map cost two cache misses per instance at a million instances,
// most of the transfer's own time. Entries are never removed.
class ReferenceDocuments {
 public:
  // True, and doc set, when reference (not null) has an entry.
  bool Find(const VEKPexReference* reference, VEKXmlDocument*& doc) const {
    const Slot* found =
        slots.Find(VEKPointerHash()(reference), [reference](const Slot& s) { return s.reference == reference; });
    if (!found) return false;
    doc = found->doc;
    return true;
  }
  // Starts fetching the slot where Find(reference) begins.
  void Prefetch(const VEKPexReference* reference) const { slots.Prefetch(VEKPointerHash()(reference)); }
  // Adds an entry for a reference (not null) that has none; may throw
  // std::bad_alloc, and then nothing changed.
  void Add(const VEKPexReference* reference, VEKXmlDocument* doc) {
    slots.MakeRoom();
    slots.Add(VEKPointerHash()(reference)) = Slot{reference, doc};
  }

 private:
  struct Slot {
    const VEKPexReference* reference;  // null: empty
    VEKXmlDocument* doc;
    bool Empty() const { return !reference; }
    size_t Hash() const { return VEKPointerHash()(reference); }
  };
  VEKProbeTable<Slot, VEKHugePageAllocator<Slot>> slots{1024};
};

}  // namespace

VEKXmlServer* VEKXmlServer::GetCurrentServer() {
  if (_current) {
    _current->AddRef();
    return _current;
  }
  _current = new (std::nothrow) VEKXmlServer();
  return _current;
}

int VEKXmlServer::AddRef() { return ++referenceCount; }

int VEKXmlServer::Release() {
  const int count = --referenceCount;
  if (count != 0) return count;
  if (_current == this) _current = nullptr;
  delete this;
  return 0;
}

VEKXmlServer::~VEKXmlServer() {
  delete loader;
  // The tree and the documents live in the arena and go with it.
  delete arena;
  delete tables;
  std::free(static_cast<void*>(documents));
}

HRESULT VEKXmlServer::LoadXmlFile(const unsigned short* path) {
  lastDiagnostic.Clear();
  if (!path) {
    lastDiagnostic.Fail(VEKLoadCannotOpen, "no path given");
    return E_FAIL;
  }
  std::u16string units;
  for (const unsigned short* p = path; *p; ++p) units.push_back(static_cast<char16_t>(*p));
  const VEKUnicodeString file(std::move(units));
  return Load([&file](VEKPexXMLLoader& l) { return l.LoadFile(file); });
}

HRESULT VEKXmlServer::LoadXmlDescriptor(int fd, const unsigned short* name) {
  lastDiagnostic.Clear();
  std::u16string units;
  for (const unsigned short* p = name; p && *p; ++p) units.push_back(static_cast<char16_t>(*p));
  const VEKUnicodeString file(std::move(units));
  return Load([fd, &file](VEKPexXMLLoader& l) { return l.LoadDescriptor(fd, file); });
}

const VEKLoadDiagnostic& VEKXmlServer::GetLoadDiagnostic() const { return lastDiagnostic; }

template <class Read>
HRESULT VEKXmlServer::Load(Read read) {
  HRESULT result = E_FAIL;
  try {
    loader = VEKPexXMLLoader::GetXMLLoaderInstance();
    if (!loader) {
      lastDiagnostic.Fail(VEKLoadOutOfMemory, "no loader could be made");
    } else if (read(*loader)) {
      lastDiagnostic = loader->GetLoadDiagnostic();
      if (VEKPexComponent* top = loader->GetRoot()) {
        result = TransferComponent(top, root);
      } else if (lastDiagnostic.rootSeen && lastDiagnostic.rootElement != "E-BOM") {
        lastDiagnostic.Fail(VEKLoadNotEbom, "the root element is \"" + lastDiagnostic.rootElement + "\"");
      } else {
        lastDiagnostic.Fail(VEKLoadNoProductStructure, "the file has no \"Root\" element");
      }
    } else {
      lastDiagnostic = loader->GetLoadDiagnostic();
    }
  } catch (const std::exception&) {
    result = E_FAIL;  // no memory: what was transferred so far stays
    lastDiagnostic.Fail(VEKLoadOutOfMemory, "");
  }
  delete loader;
  loader = nullptr;
  return result;
}

HRESULT VEKXmlServer::GetRootComponent(VEKXmlComponent*& out) const {
  if (!root) return E_FAIL;
  out = root;
  return S_OK;
}

HRESULT VEKXmlServer::CreateNewDoc(const VEKUnicodeString& storageName) {
  if (storageName.IsEmpty()) return E_FAIL;
  if (!vekxml::MakeRoom(documents, documentCount, documentCapacity)) return E_FAIL;
  VEKXmlDocument* doc = arena && tables ? arena->NewDocument(storageName.Units()) : nullptr;
  if (!doc) return E_FAIL;
  try {
    tables->AddDocument(doc, VEKXmlServerTables::Hash(storageName.Units()));
  } catch (const std::exception&) {
    return E_FAIL;  // the document's memory stays unused in the arena
  }
  documents[documentCount++] = doc;
  return S_OK;
}

VEKXmlDocument* VEKXmlServer::DocumentFor(const VEKUnicodeString& storageName) {
  if (storageName.IsEmpty() || !tables) return nullptr;
  const std::u16string& name = storageName.Units();
  if (VEKXmlDocument* found = tables->FindDocument(name, VEKXmlServerTables::Hash(name))) return found;
  if (FAILED(CreateNewDoc(storageName))) return nullptr;
  return documents[documentCount - 1];
}

VEKPexReference* VEKXmlServer::GetReference(VEKPexComponent* component) {
  VEKPexReference* reference = nullptr;
  if (component) component->GetReference(&reference);
  return reference;
}

HRESULT VEKXmlServer::GetShapePathInfo(VEKPexComponent* component, VEKUnicodeString& path) {
  if (!component || !loader) return E_FAIL;
  VEKPexReference* reference = GetReference(component);
  if (!reference) return E_FAIL;
  VEKPexRepList* reps = nullptr;
  if (!reference->GetReps(&reps) || !reps) return E_FAIL;
  reps->ResetCursor();
  VEKPexRep* rep = nullptr;
  while (reps->Next(&rep)) {
    VEKPexShape* shape = rep ? rep->GetShape() : nullptr;
    if (!shape) continue;
    if (VEKPexDocument* doc = loader->LookupDocument(*shape->GetId())) {
      doc->GetFilePath(path);
      return S_OK;
    }
  }
  return E_FAIL;
}

HRESULT VEKXmlServer::AddReferenceAttributes(VEKPexReference* reference, VEKXmlDocument* doc) {
  if (!reference || !doc) return E_FAIL;
  VEKPexAttributeList* list = nullptr;
  if (reference->GetAttributeCount() < 1 || !reference->GetAttributes(&list) || !list) {
    return S_OK;
  }
  // One walk: the type lookup is a const operation of the list and leaves
  // the walk's cursor where it is.
  VEKUnicodeString name;
  VEKUnicodeString value;
  VEKUnicodeString type;
  list->ResetCursor();
  while (list->NextAttribute(name, value)) {
    type.Units().clear();  // empty when the list has no type for the name
    list->GetAttributeType(name, type);
    arena->AddAttribute(*doc, name.Units(), value.Units(), type.Units());
  }
  return S_OK;
}

HRESULT VEKXmlServer::TransferComponent(VEKPexComponent* top, VEKXmlComponent* parent) {
  // The walk keeps its own stack of components still to copy instead of
  // recursing, so that any depth fits; it visits them in reading order (each
  // component before its children, the children in order), so the result is
  // that of the last component transferred, as the records are filled. The
  // model is a tree: every "Child" is a component of its own.
  struct Pending {
    VEKPexComponent* component;
    VEKXmlComponent* under;  // null: as the root
  };
  if (!arena) arena = new (std::nothrow) VEKXmlRecordArena();
  if (!tables) tables = new (std::nothrow) VEKXmlServerTables();
  if (!arena || !tables) return E_FAIL;
  std::vector<Pending> pending{{top, parent}};
  // The document of each reference's shape, found once: the components of a
  // reference share it (null when it has none), and the model does not
  // change during the walk.
  ReferenceDocuments documentOfReference;
  // Reused for every component, so that reading a name allocates nothing
  // once it is long enough.
  VEKUnicodeString name;

  // Copies one component below under (null: as the root) and stacks its
  // children; a component with children stays a failure unless one of them
  // is transferred.
  auto transferOne = [&](VEKPexComponent* component, VEKXmlComponent* under) -> HRESULT {
    if (!component) return E_FAIL;
    component->GetName(name);
    double position[12];
    component->GetPosition(position);
    VEKPexReference* reference = GetReference(component);
    VEKXmlDocument* doc = nullptr;
    // A reference seen before has its document, and its attributes were seen
    // to then.
    if (!reference || !documentOfReference.Find(reference, doc)) {
      VEKUnicodeString shapePath;
      GetShapePathInfo(component, shapePath);  // stays empty when no document is found
      doc = DocumentFor(shapePath);
      // A document receives a reference's attributes once, however many
      // components share them and however often a file naming the same
      // reference is loaded into this server.
      if (doc && reference && reference->GetIdentifier() &&
          tables->FirstAttributes(reference->GetIdentifier()->Units(), doc)) {
        AddReferenceAttributes(reference, doc);
      }
      // A document that could not be made is tried again for the next one.
      if (reference && (doc || shapePath.IsEmpty())) documentOfReference.Add(reference, doc);
    }

    // The record is made in its place and filled there.
    VEKXmlComponent* stored = nullptr;
    if (under) {
      stored = arena->AddChild(*under);
    } else {
      stored = arena->NewComponent();
      if (stored) root = stored;
    }
    if (!stored) return E_FAIL;
    arena->Fill(*stored, name.Units(), position, doc);

    const int childCount = component->GetChildCount();
    if (childCount < 1) return S_OK;
    VEKPexComponentList* list = nullptr;
    if (component->GetChildren(&list) && list) {
      arena->ReserveChildren(*stored, childCount);
      // Stacked last child first, so that the first is copied next.
      const size_t first = pending.size();
      list->ResetCursor();
      void* item = nullptr;
      while (list->Next(&item)) pending.push_back(Pending{static_cast<VEKPexComponent*>(item), stored});
      std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
    }
    return E_FAIL;
  };

  HRESULT result = E_FAIL;
  while (!pending.empty()) {
    const Pending next = pending.back();
    pending.pop_back();
    // The component after this one, unless this one has children: its
    // reference's slot is fetched while this one is copied.
    if (!pending.empty()) documentOfReference.Prefetch(GetReference(pending.back().component));
    result = transferOne(next.component, next.under);
  }
  return result;
}
