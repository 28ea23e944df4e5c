/*
 * Loads an E-BOM file through the module's loader and copies the model into plain values that
 * outlive the loader. Links between documents, references and components become positions in the
 * snapshot's vectors instead of pointers. Copier reads the top-level lists, numbers their entries
 * and then copies them, and this order matters because copying looks links up by those numbers.
 * Load finally maps document identifiers to positions, on which FindDocument and DocumentPathOf
 * rest.
 */
#include "ModelSnapshot.h"

#include <memory>
#include <unordered_map>

#include "Progress.h"
#include "ReadingInput.h"
#include "TextConversion.h"
#include "ToolError.h"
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

namespace ebomtool {
namespace {

// The entries of a cursor list, read in one walk before anything else moves
// the cursor.
template <class List>
std::vector<void*> Entries(List* list) {
  std::vector<void*> entries;
  if (!list) return entries;
  list->ResetCursor();
  void* item = nullptr;
  while (list->Next(&item)) {
    // Positions count the non-null entries: in a list of A, null, B the entry B gets position 1.
    if (item) entries.push_back(item);
  }
  return entries;
}

// Turns a getter that fills a VEKUnicodeString into an expression that yields UTF-8.
template <class Getter>
std::string Text(Getter get) {
  VEKUnicodeString text;
  get(text);
  return Utf8(text);
}

std::vector<ModelAttribute> Attributes(VEKPexAttributeList* list) {
  std::vector<ModelAttribute> out;
  if (!list) return out;
  int count = list->GetCount();
  list->ResetCursor();
  // NextAttribute is false both after the last entry and at a null entry;
  // the count tells the two apart.
  for (int i = 0; i < count; ++i) {
    VEKUnicodeString name;
    VEKUnicodeString value;
    // A null entry is passed over while i still advances, so the entries after it are reached.
    if (!list->NextAttribute(name, value)) continue;
    VEKUnicodeString type;
    list->GetAttributeType(name, type);  // the type of the first attribute of that name
    out.push_back({Utf8(name), Utf8(value), Utf8(type)});
  }
  return out;
}

ModelObjectLink Link(const VEKPexObjectLink& link) {
  return {Text([&](VEKUnicodeString& t) { link.GetId(t); }),
          Text([&](VEKUnicodeString& t) { link.GetSourceId(t); }),
          Text([&](VEKUnicodeString& t) { link.GetRelativeId(t); }),
          Text([&](VEKUnicodeString& t) { link.GetType(t); })};
}

ModelData Data(const VEKPexData& entry) {
  VEKUnicodeString data;
  VEKUnicodeString application;
  // GetValues gives the data first and the application second; ModelData takes them the other way
  // round.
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
    // Application objects come in a VEKPexDocumentList, so the list's type does not tell the type
    // of its entries; the cast below does.
    VEKPexDocumentList* appObjects = nullptr;
    loader_.GetAppObjectList(&appObjects);
    std::vector<void*> appObjectEntries = Entries(appObjects);

    // Numbering is finished before the first copy, because a link may point further down a list:
    // the component at 0 can have the one at 5 as its child.
    for (size_t i = 0; i < documentEntries.size(); ++i) documentIndex_[documentEntries[i]] = i;
    for (size_t i = 0; i < referenceEntries.size(); ++i) referenceIndex_[referenceEntries[i]] = i;
    for (size_t i = 0; i < componentEntries.size(); ++i) componentIndex_[componentEntries[i]] = i;

    for (void* d : documentEntries) s.documents.push_back(CopyDocument(*static_cast<VEKPexDocument*>(d)));
    for (void* r : referenceEntries) s.references.push_back(CopyReference(*static_cast<VEKPexReference*>(r)));
    for (void* c : componentEntries) s.components.push_back(CopyComponent(*static_cast<VEKPexComponent*>(c)));
    for (void* o : appObjectEntries) s.appObjects.push_back(CopyAppObject(*static_cast<VEKPexAppObject*>(o)));
    // The root stays empty when the loader has none or when it is not among the listed components.
    if (VEKPexComponent* root = loader_.GetRoot()) s.root = Index(componentIndex_, root);
    return s;
  }

 private:
  // Gives no position for a pointer outside the list. That includes null, which Entries keeps out
  // of the maps.
  static std::optional<size_t> Index(const std::unordered_map<void*, size_t>& index, void* p) {
    auto found = index.find(p);
    if (found == index.end()) return std::nullopt;
    return found->second;
  }

  ModelDocument CopyDocument(VEKPexDocument& d) {
    ModelDocument m;
    m.identifier = Text([&](VEKUnicodeString& t) { d.GetIdentifier(t); });
    m.name = Text([&](VEKUnicodeString& t) { d.GetName(t); });
    m.filePath = Text([&](VEKUnicodeString& t) { d.GetFilePath(t); });
    m.type = Text([&](VEKUnicodeString& t) { d.GetType(t); });
    m.sourceUuid = Text([&](VEKUnicodeString& t) { d.GetSourceUuid(t); });
    m.exposition = d.IsExposition();
    VEKPexDocumentList* pointsTo = nullptr;
    d.GetPointsToList(&pointsTo);
    for (void* target : Entries(pointsTo)) {
      // Targets outside the document list are dropped, so what pointsTo holds are valid positions
      // in the snapshot's documents.
      if (auto i = Index(documentIndex_, target)) m.pointsTo.push_back(*i);
    }
    VEKPexDocument* issuedFrom = nullptr;
    // A null issuedFrom needs no check of its own, as Index finds nothing for it.
    if (d.GetIssuedFrom(&issuedFrom)) m.issuedFrom = Index(documentIndex_, issuedFrom);
    VEKPexAttributeList* attributes = nullptr;
    if (d.GetAttributes(&attributes)) m.attributes = Attributes(attributes);
    return m;
  }

  ModelReference CopyReference(VEKPexReference& r) {
    ModelReference m;
    m.identifier = Utf8(*r.GetIdentifier());
    m.name = Utf8(*r.GetName());
    VEKPexRepList* reps = nullptr;
    if (r.GetReps(&reps) && reps) {
      int count = reps->GetCount();
      reps->ResetCursor();
      for (int i = 0; i < count; ++i) {
        VEKPexRep* rep = nullptr;
        // A false result ends the walk, while a null entry is merely passed over.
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

  ModelComponent CopyComponent(VEKPexComponent& c) {
    ModelComponent m;
    m.identifier = Text([&](VEKUnicodeString& t) { c.GetIdentifier(t); });
    m.name = Text([&](VEKUnicodeString& t) { c.GetName(t); });
    // Writes straight into the snapshot's array, which must have room for what GetPosition fills
    // in.
    c.GetPosition(m.position.data());
    VEKPexReference* reference = nullptr;
    if (c.GetReference(&reference) && reference) m.reference = Index(referenceIndex_, reference);
    VEKPexComponentList* children = nullptr;
    c.GetChildren(&children);
    for (void* child : Entries(children)) {
      // A child is stored as a position, so a component named by two parents is still copied once
      // per list entry.
      if (auto i = Index(componentIndex_, child)) m.children.push_back(*i);
    }
    return m;
  }

  ModelAppObject CopyAppObject(VEKPexAppObject& o) {
    ModelAppObject m;
    m.identifier = Text([&](VEKUnicodeString& t) { o.GetIdentifier(t); });
    m.name = Text([&](VEKUnicodeString& t) { o.GetName(t); });
    m.application = Text([&](VEKUnicodeString& t) { o.GetApplication(t); });
    VEKPexObjectLink* owner = nullptr;
    if (o.GetOwner(&owner) && owner) m.owner = Link(*owner);
    VEKPexDataList* data = nullptr;
    o.GetDataList(&data);
    for (void* entry : Entries(data)) m.data.push_back(Data(*static_cast<VEKPexData*>(entry)));
    VEKPexAttributeList* attributes = nullptr;
    if (o.GetAttributes(&attributes)) m.attributes = Attributes(attributes);
    VEKPexReferenceList* links = nullptr;
    o.GetPtdLinks(&links);
    for (void* entry : Entries(links)) {
      auto* link = static_cast<VEKPexPtdLink*>(entry);
      // The pointed object, the data and the document link are independent of one another; the
      // link is kept even when it has none of them.
      ModelPtdLink l;
      l.name = Text([&](VEKUnicodeString& t) { link->GetName(t); });
      VEKPexPointedObject* pointed = nullptr;
      if (link->GetPointedObject(&pointed) && pointed) {
        l.pointedObject = Text([&](VEKUnicodeString& t) { pointed->GetId(t); });
      }
      VEKPexData* linkData = nullptr;
      if (link->GetData(&linkData) && linkData) l.data = Data(*linkData);
      VEKPexObjectLink* docLink = nullptr;
      if (link->GetDocLink(&docLink) && docLink) l.docLink = Link(*docLink);
      m.ptdLinks.push_back(std::move(l));
    }
    return m;
  }

  VEKPexXMLLoader& loader_;
  // The maps are keyed by the addresses of the loader's objects, so they mean nothing once the
  // loader is gone and live no longer than the copier.
  std::unordered_map<void*, size_t> documentIndex_;
  std::unordered_map<void*, size_t> referenceIndex_;
  std::unordered_map<void*, size_t> componentIndex_;
};

}  // namespace

ModelSnapshot ModelSnapshot::Load(const std::string& file) {
  // The input must stay open until the other Load returns, since its descriptor is read there.
  ReadingInput input(file);
  return Load(input);
}

ModelSnapshot ModelSnapshot::Load(const ReadingInput& input) {
  // Owned here and destroyed on return or on a throw; the snapshot keeps no pointer into it.
  std::unique_ptr<VEKPexXMLLoader> loader(VEKPexXMLLoader::GetXMLLoaderInstance());
  if (!loader) throw ToolError("cannot create a loader");
  ReadProgress progress(input.Descriptor(), input.Name());
  bool loaded = loader->LoadDescriptor(input.Descriptor(), VEKUnicodeString(input.Name().c_str()));
  // Stopped before the result is looked at, so that progress has ended on the failure path too.
  progress.Stop();
  if (!loaded) {
    ThrowLoadFailure(input.Name(), loader->GetLoadDiagnostic(), "0.2");
  }
  // Must come before the copy, or a file with another root would be returned as an empty snapshot.
  RequireEbomRoot(input.Name(), loader->GetLoadDiagnostic());
  ModelSnapshot snapshot = Copier(*loader).Copy();
  // emplace keeps an existing entry, so the first document wins: identifiers a, b, a give a at 0
  // and b at 1.
  for (size_t i = 0; i < snapshot.documents.size(); ++i) snapshot.firstDocument_.emplace(snapshot.documents[i].identifier, i);
  return snapshot;
}

std::optional<size_t> ModelSnapshot::FindDocument(const std::string& id) const {
  // Documents without an identifier are in the map under the empty text; this check keeps an empty
  // id from finding the first of them.
  if (id.empty()) return std::nullopt;
  auto found = firstDocument_.find(id);
  if (found == firstDocument_.end()) return std::nullopt;
  return found->second;
}

// Looks up the id of a shape as a document identifier. The first representation that finds a
// document decides, even when that document's path is empty; without a match the result is empty.
std::string ModelSnapshot::DocumentPathOf(const ModelReference& reference) const {
  for (const ModelRep& rep : reference.reps) {
    if (!rep.shape) continue;
    if (auto d = FindDocument(rep.shape->id)) return documents[*d].filePath;
  }
  return std::string();
}

}  // namespace ebomtool
