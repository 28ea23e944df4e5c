#include "ebomkit/ModelSnapshot.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "VEKPexAppObject.h"
#include "VEKPexAttributeList.h"
#include "VEKPexComponent.h"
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
#include "VEKPexXMLLoader.h"
#include "VEKProbeTable.h"
#include "ebomkit/Progress.h"
#include "ebomkit/ReadingInput.h"
#include "ebomkit/ToolError.h"
#include "reading/SnapshotEvents.h"
#include "reading/TextConversion.h"

namespace ebomkit {
namespace {

// The entries of a cursor list, read in one walk before anything else moves
// the cursor.
template <class List>
std::vector<void*> Entries(List* list) {
  std::vector<void*> entries;
  if (!list) return entries;
  entries.reserve(static_cast<size_t>(std::max(list->GetCount(), 0)));
  list->ResetCursor();
  void* item = nullptr;
  while (list->Next(&item)) {
    if (item) entries.push_back(item);
  }
  return entries;
}

// The position of each object of a registry, found by its address: an open
// addressing table sized once for the registry, so that a million
// components cost no heap node each and a lookup reads one or two adjacent
// slots. An address listed twice is found at its last position.
class PositionIndex {
 public:
  PositionIndex() = default;
  explicit PositionIndex(const std::vector<void*>& entries) {
    table_.Reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      const void* address = entries[i];
      bool added = false;
      Slot& slot = table_.FindOrAdd(VEKPointerHash()(address), [address](const Slot& s) { return s.address == address; },
                                    added);
      slot.address = address;
      slot.position = i;
    }
  }

  std::optional<size_t> Find(const void* address) const {
    if (!address) return std::nullopt;
    return Position(table_.Find(VEKPointerHash()(address), [address](const Slot& s) { return s.address == address; }));
  }

  // found(k, Find(addresses[k])) for each k in order. A million lookups in a
  // table larger than the cache would each wait for memory in turn; the
  // table fetches the slots of the lookups a few ahead early, so that they
  // wait together.
  template <class Found>
  void FindEach(const std::vector<const void*>& addresses, Found found) const {
    table_.FindEach(
        addresses.size(), [&addresses](size_t k) { return VEKPointerHash()(addresses[k]); },
        [&addresses](size_t k, const Slot& s) { return s.address == addresses[k]; },
        [&addresses, &found](size_t k, const Slot* slot) {
          found(k, addresses[k] ? Position(slot) : std::nullopt);
        });
  }

 private:
  struct Slot {
    const void* address = nullptr;
    size_t position = 0;
    bool Empty() const { return address == nullptr; }
    size_t Hash() const { return VEKPointerHash()(address); }
  };
  static std::optional<size_t> Position(const Slot* slot) {
    if (!slot) return std::nullopt;
    return slot->position;
  }

  VEKProbeTable<Slot> table_{16};
};

// The model's texts are read through one scratch string each time, so that
// a getter's copy reuses its memory instead of allocating.
// (A getter that finds nothing may leave it as it is: it is emptied first.)
template <class Getter>
std::string Text(VEKUnicodeString& scratch, Getter get) {
  scratch.Units().clear();
  get(scratch);
  return Utf8(scratch);
}

std::vector<ebom::Attribute> Attributes(VEKPexAttributeList* list) {
  std::vector<ebom::Attribute> out;
  if (!list) return out;
  int count = list->GetCount();
  if (count <= 0) return out;
  out.reserve(static_cast<size_t>(count));
  list->ResetCursor();
  // NextAttribute is false both after the last entry and at a null entry;
  // the count tells the two apart.
  VEKUnicodeString name;
  VEKUnicodeString value;
  VEKUnicodeString type;
  for (int i = 0; i < count; ++i) {
    name.Units().clear();
    value.Units().clear();
    if (!list->NextAttribute(name, value)) continue;
    type.Units().clear();
    list->GetAttributeType(name, type);  // the type of the first attribute of that name
    out.push_back({Utf8(name), Utf8(value), Utf8(type)});
  }
  return out;
}

ebom::ObjectLink Link(VEKUnicodeString& scratch, const VEKPexObjectLink& link) {
  return {Text(scratch, [&](VEKUnicodeString& t) { link.GetId(t); }),
          Text(scratch, [&](VEKUnicodeString& t) { link.GetSourceId(t); }),
          Text(scratch, [&](VEKUnicodeString& t) { link.GetRelativeId(t); }),
          Text(scratch, [&](VEKUnicodeString& t) { link.GetType(t); })};
}

ebom::Data Data(const VEKPexData& entry) {
  VEKUnicodeString data;
  VEKUnicodeString application;
  entry.GetValues(data, application);
  return {Utf8(application), Utf8(data)};
}

// Copies the model of a loaded loader.
class Copier {
 public:
  explicit Copier(VEKPexXMLLoader& loader) : loader_(loader) {}

  ModelSnapshot Copy() {
    ModelSnapshot s;
    VEKPexDocumentList* documents = nullptr;
    loader_.GetDocumentList(&documents);
    std::vector<void*> documentEntries = Entries(documents);
    VEKPexReferenceList* references = nullptr;
    loader_.GetReferenceList(&references);
    std::vector<void*> referenceEntries = Entries(references);
    VEKPexComponentList* components = nullptr;
    loader_.GetComponentList(&components);
    std::vector<void*> componentEntries = Entries(components);
    VEKPexDocumentList* appObjects = nullptr;
    loader_.GetAppObjectList(&appObjects);
    std::vector<void*> appObjectEntries = Entries(appObjects);

    documentIndex_ = PositionIndex(documentEntries);
    referenceIndex_ = PositionIndex(referenceEntries);
    componentIndex_ = PositionIndex(componentEntries);

    s.documents.reserve(documentEntries.size());
    s.references.reserve(referenceEntries.size());
    s.components.reserve(componentEntries.size());
    s.appObjects.reserve(appObjectEntries.size());
    for (void* d : documentEntries) s.documents.push_back(CopyDocument(*static_cast<VEKPexDocument*>(d)));
    for (void* r : referenceEntries) s.references.push_back(CopyReference(*static_cast<VEKPexReference*>(r)));
    // A component's links are found after all components are copied, in
    // bulk (FindEach): its reference and children, as addresses first.
    std::vector<const void*> referenceOf;
    std::vector<const void*> children;  // of every component, one after another
    std::vector<size_t> childrenEnd;    // where each component's children end there
    referenceOf.reserve(componentEntries.size());
    childrenEnd.reserve(componentEntries.size());
    for (void* c : componentEntries) {
      s.components.push_back(CopyComponent(*static_cast<VEKPexComponent*>(c), referenceOf, children));
      childrenEnd.push_back(children.size());
    }
    referenceIndex_.FindEach(referenceOf, [&](size_t c, std::optional<size_t> r) { s.components[c].reference = r; });
    size_t owner = 0;
    componentIndex_.FindEach(children, [&](size_t k, std::optional<size_t> child) {
      while (childrenEnd[owner] <= k) ++owner;
      if (child) s.components[owner].children.push_back(*child);
    });
    for (void* o : appObjectEntries) s.appObjects.push_back(CopyAppObject(*static_cast<VEKPexAppObject*>(o)));
    if (VEKPexComponent* root = loader_.GetRoot()) s.root = componentIndex_.Find(root);
    return s;
  }

 private:
  ModelDocument CopyDocument(VEKPexDocument& d) {
    ModelDocument m;
    m.id = Text(scratch_, [&](VEKUnicodeString& t) { d.GetIdentifier(t); });
    m.name = Text(scratch_, [&](VEKUnicodeString& t) { d.GetName(t); });
    m.path = Text(scratch_, [&](VEKUnicodeString& t) { d.GetFilePath(t); });
    m.type = Text(scratch_, [&](VEKUnicodeString& t) { d.GetType(t); });
    m.sourceUuid = Text(scratch_, [&](VEKUnicodeString& t) { d.GetSourceUuid(t); });
    m.exposition = d.IsExposition();
    VEKPexDocumentList* pointsTo = nullptr;
    d.GetPointsToList(&pointsTo);
    for (void* target : Entries(pointsTo)) {
      if (auto i = documentIndex_.Find(target)) m.pointsTo.push_back(*i);
    }
    VEKPexDocument* issuedFrom = nullptr;
    if (d.GetIssuedFrom(&issuedFrom)) m.issuedFrom = documentIndex_.Find(issuedFrom);
    VEKPexAttributeList* attributes = nullptr;
    if (d.GetAttributes(&attributes)) m.attributes = Attributes(attributes);
    return m;
  }

  ModelReference CopyReference(VEKPexReference& r) {
    ModelReference m;
    m.id = Utf8(*r.GetIdentifier());
    m.name = Utf8(*r.GetName());
    VEKPexRepList* reps = nullptr;
    if (r.GetReps(&reps) && reps) {
      int count = reps->GetCount();
      reps->ResetCursor();
      for (int i = 0; i < count; ++i) {
        VEKPexRep* rep = nullptr;
        if (!reps->Next(&rep)) break;
        if (!rep) continue;
        ModelRep copy{Utf8(*rep->GetIdentifier()), Utf8(*rep->GetName()), std::nullopt};
        if (VEKPexShape* shape = rep->GetShape()) copy.shape = ModelShape{Utf8(*shape->GetId()), Utf8(*shape->GetType())};
        m.reps.push_back(std::move(copy));
      }
    }
    VEKPexAttributeList* attributes = nullptr;
    if (r.GetAttributes(&attributes)) m.attributes = Attributes(attributes);
    return m;
  }

  // Copies the texts and position; the reference's address goes to
  // referenceOf (null for none) and the children's to children, in order.
  ModelComponent CopyComponent(VEKPexComponent& c, std::vector<const void*>& referenceOf,
                               std::vector<const void*>& children) {
    ModelComponent m;
    m.id = Text(scratch_, [&](VEKUnicodeString& t) { c.GetIdentifier(t); });
    m.name = Text(scratch_, [&](VEKUnicodeString& t) { c.GetName(t); });
    c.GetPosition(m.position.data());
    VEKPexReference* reference = nullptr;
    referenceOf.push_back(c.GetReference(&reference) ? reference : nullptr);
    // A leaf is not asked for its list: the model would make an empty one.
    if (c.GetChildCount() <= 0) return m;
    VEKPexComponentList* list = nullptr;
    if (!c.GetChildren(&list) || !list) return m;
    m.children.reserve(static_cast<size_t>(list->GetCount()));
    list->ResetCursor();
    void* child = nullptr;
    while (list->Next(&child)) children.push_back(child);
    return m;
  }

  ebom::TechObject CopyAppObject(VEKPexAppObject& o) {
    ebom::TechObject m;
    m.id = Text(scratch_, [&](VEKUnicodeString& t) { o.GetIdentifier(t); });
    m.name = Text(scratch_, [&](VEKUnicodeString& t) { o.GetName(t); });
    m.application = Text(scratch_, [&](VEKUnicodeString& t) { o.GetApplication(t); });
    VEKPexObjectLink* owner = nullptr;
    if (o.GetOwner(&owner) && owner) m.owner = Link(scratch_, *owner);
    VEKPexDataList* data = nullptr;
    o.GetDataList(&data);
    for (void* entry : Entries(data)) m.data.push_back(Data(*static_cast<VEKPexData*>(entry)));
    VEKPexAttributeList* attributes = nullptr;
    if (o.GetAttributes(&attributes)) m.attributes = Attributes(attributes);
    VEKPexReferenceList* links = nullptr;
    o.GetPtdLinks(&links);
    for (void* entry : Entries(links)) {
      auto* link = static_cast<VEKPexPtdLink*>(entry);
      ebom::PtdLink l;
      l.name = Text(scratch_, [&](VEKUnicodeString& t) { link->GetName(t); });
      VEKPexPointedObject* pointed = nullptr;
      if (link->GetPointedObject(&pointed) && pointed) {
        l.pointedObject = Text(scratch_, [&](VEKUnicodeString& t) { pointed->GetId(t); });
      }
      VEKPexData* linkData = nullptr;
      if (link->GetData(&linkData) && linkData) l.data = Data(*linkData);
      VEKPexObjectLink* docLink = nullptr;
      if (link->GetDocLink(&docLink) && docLink) l.docLink = Link(scratch_, *docLink);
      m.ptdLinks.push_back(std::move(l));
    }
    return m;
  }

  VEKPexXMLLoader& loader_;
  PositionIndex documentIndex_;
  PositionIndex referenceIndex_;
  PositionIndex componentIndex_;
  VEKUnicodeString scratch_;
};

}  // namespace

ModelSnapshot ModelSnapshot::Load(const std::string& file, bool progress) {
  ReadingInput input(file);
  return Load(input, progress);
}

ModelSnapshot ModelSnapshot::Load(const ReadingInput& input, bool progress) {
  std::unique_ptr<VEKPexXMLLoader> loader(VEKPexXMLLoader::GetXMLLoaderInstance());
  if (!loader) throw ToolError("cannot create a loader");
  std::optional<ReadProgress> shown;
  if (progress) shown.emplace(input.Descriptor(), input.Name());
  bool loaded = loader->LoadDescriptor(input.Descriptor(), VEKUnicodeString(input.Name().c_str()));
  if (shown) shown->Stop();
  if (!loaded) {
    ThrowLoadFailure(input.Name(), loader->GetLoadDiagnostic(), "0.2");
  }
  RequireEbomRoot(input.Name(), loader->GetLoadDiagnostic());
  ModelSnapshot snapshot = Copier(*loader).Copy();
  snapshot.IndexDocuments();
  return snapshot;
}

ModelSnapshot ModelSnapshot::Read(const std::string& file, bool progress) {
  ReadingInput input(file);
  const off_t start = ::lseek(input.Descriptor(), 0, SEEK_CUR);
  {
    ModelSnapshot snapshot;
    std::optional<ReadProgress> shown;
    if (progress) shown.emplace(input.Descriptor(), input.Name());
    VEKLoadDiagnostic diagnostic;
    const bool read = ReadSnapshotEvents(input.Descriptor(), input.Name(), snapshot, diagnostic);
    if (shown) shown->Stop();
    if (read) {
      RequireEbomRoot(input.Name(), diagnostic);
      snapshot.IndexDocuments();
      return snapshot;
    }
  }
  // Left to the loader, which reads it again from where it started (the
  // read takes only regular files, which can go back).
  if (start >= 0 && ::lseek(input.Descriptor(), start, SEEK_SET) != start)
    throw ToolError(input.Name() + ": cannot read it again");
  return Load(input, progress);
}

void ModelSnapshot::IndexDocuments() {
  for (size_t i = 0; i < documents.size(); ++i) {
    if (documentIds_.Insert(documents[i].id).second) firstDocument_.push_back(i);
  }
}

std::optional<size_t> ModelSnapshot::FindDocument(const std::string& id) const {
  if (id.empty()) return std::nullopt;
  size_t number = documentIds_.Find(id);
  if (number == TextIndex<char>::kNone) return std::nullopt;
  return firstDocument_[number];
}

std::string ModelSnapshot::DocumentPathOf(const ModelReference& reference) const {
  for (const ModelRep& rep : reference.reps) {
    if (!rep.shape) continue;
    if (auto d = FindDocument(rep.shape->id)) return documents[*d].path;
  }
  return std::string();
}

}  // namespace ebomkit
