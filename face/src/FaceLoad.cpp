// Load: the tool's copy of the loaded model (ModelSnapshot), turned into the
// value tree.
#include <set>
#include <unordered_map>

#include "FaceErrors.h"
#include "FaceSnapshot.h"
#include "VEKPexXMLFactory.h"
#include "ebomkit/ModelSnapshot.h"
#include "ebomkit/ProductReader.h"
#include "reading/TextConversion.h"

namespace ebom {
namespace {

// Thrown inside the conversion when the loaded structure is no tree that the
// values can hold.
struct NotATree {
  std::string message;
};

std::vector<Attribute> Attributes(const std::vector<ebomkit::ModelAttribute>& in) {
  std::vector<Attribute> out;
  out.reserve(in.size());
  for (const ebomkit::ModelAttribute& a : in) out.push_back({a.name, a.value, a.type});
  return out;
}

ObjectLink Link(const ebomkit::ModelObjectLink& l) { return {l.id, l.sourceId, l.relativeId, l.type}; }

class Converter {
 public:
  Converter(const ebomkit::ModelSnapshot& s, const std::string& path) : s_(s), path_(path) {}

  Product Convert() {
    Product p;
    for (const ebomkit::ModelDocument& d : s_.documents) p.documents.push_back(ConvertDocument(d));
    for (size_t i = 0; i < s_.references.size(); ++i) p.references.push_back(ConvertReference(i));
    for (const ebomkit::ModelAppObject& o : s_.appObjects) p.techObjects.push_back(ConvertTechObject(o));
    if (s_.root) {
      Measure(*s_.root, 0);
      p.root = ConvertInstance(*s_.root);
    }
    for (size_t i = 0; i < s_.references.size(); ++i) {
      if (withChildren_.count(i)) p.references[i].assembly = true;
    }
    return p;
  }

 private:
  Document ConvertDocument(const ebomkit::ModelDocument& d) const {
    Document out{d.identifier, d.name, d.filePath, d.type, d.sourceUuid, {}, {}, Attributes(d.attributes)};
    for (size_t target : d.pointsTo) out.pointsTo.push_back(s_.documents[target].identifier);
    if (d.issuedFrom) out.issuedFrom = s_.documents[*d.issuedFrom].identifier;
    return out;
  }

  // The reference's document is the file of its first Rep whose document is
  // an assembly or part document; the files of the other Reps are its
  // representation files.
  Reference ConvertReference(size_t index) const {
    const ebomkit::ModelReference& r = s_.references[index];
    Reference out{r.identifier, false, {}, Attributes(r.attributes), {}};
    for (const ebomkit::ModelRep& rep : r.reps) {
      if (!rep.shape) continue;
      std::optional<size_t> d = s_.FindDocument(rep.shape->id);
      if (!d) continue;
      const ebomkit::ModelDocument& document = s_.documents[*d];
      if (out.document.empty() && (document.type == "Assembly" || document.type == "Part")) {
        out.document = document.filePath;
        out.assembly = document.type == "Assembly";
      } else {
        out.representations.push_back(document.filePath);
      }
    }
    return out;
  }

  // Checks, before anything is built, that the tree below the component at
  // index holds no cycle and unfolds within the limits of an exported
  // product; returns the number of instances it unfolds to. Shared
  // components are measured once, so this is linear in the model; the
  // recursion stops at the depth limit.
  long Measure(size_t index, int depth) {
    const ebomkit::ModelComponent& c = s_.components[index];
    if (depth > ebomkit::ProductReader::kMaxDepth) {
      throw NotATree{path_ + ": instance \"" + c.identifier + "\": " + ebomkit::ProductReader::TooDeep("assemblies")};
    }
    auto known = size_.find(index);
    if (known != size_.end()) return known->second;
    if (!open_.insert(index).second) {
      throw NotATree{path_ + ": instance \"" + c.identifier + "\" contains itself"};
    }
    long size = 1;
    for (size_t child : c.children) {
      size += Measure(child, depth + 1);
      if (size > ebomkit::ProductReader::kMaxInstances) {
        throw NotATree{path_ + ": the instance tree unfolds to more than " +
                       std::to_string(ebomkit::ProductReader::kMaxInstances) + " instances"};
      }
    }
    open_.erase(index);
    size_.emplace(index, size);
    return size;
  }

  Instance ConvertInstance(size_t index) {
    const ebomkit::ModelComponent& c = s_.components[index];
    Instance out{c.identifier, c.name, c.position, {}, {}};
    if (c.reference) {
      out.reference = s_.references[*c.reference].identifier;
      if (!c.children.empty()) withChildren_.insert(*c.reference);
    }
    out.children.reserve(c.children.size());
    for (size_t child : c.children) out.children.push_back(ConvertInstance(child));
    return out;
  }

  // Without the version entry that the component writes first into every
  // object's data.
  TechObject ConvertTechObject(const ebomkit::ModelAppObject& o) const {
    TechObject out{o.identifier, o.name, o.application, {}, {}, Attributes(o.attributes), {}};
    if (o.owner) out.owner = Link(*o.owner);
    static const std::string kVersionName = ebomkit::Utf8(VEKPexXMLFactory::GetTarnexVersionName());
    static const std::string kVersion = ebomkit::Utf8(VEKPexXMLFactory::GetTarnexVersion());
    for (size_t i = 0; i < o.data.size(); ++i) {
      if (i == 0 && o.data[i].application == kVersionName && o.data[i].data == kVersion) continue;
      out.data.push_back({o.data[i].application, o.data[i].data});
    }
    for (const ebomkit::ModelPtdLink& l : o.ptdLinks) {
      PtdLink link{l.name, l.pointedObject, std::nullopt, std::nullopt};
      if (l.data) link.data = Data{l.data->application, l.data->data};
      if (l.docLink) link.docLink = Link(*l.docLink);
      out.ptdLinks.push_back(std::move(link));
    }
    return out;
  }

  const ebomkit::ModelSnapshot& s_;
  const std::string& path_;
  std::set<size_t> open_;                    // components on the path being measured
  std::unordered_map<size_t, long> size_;     // instances each measured component unfolds to
  std::set<size_t> withChildren_;            // references with an instance that has children
};

}  // namespace

namespace internal {

LoadResult FromSnapshot(const ebomkit::ModelSnapshot& snapshot, const std::string& path) noexcept {
  LoadResult result;
  result.error = Guarded(Errc::failed, "cannot load", [&]() -> Error {
    try {
      result.product = Converter(snapshot, path).Convert();
    } catch (const NotATree& e) {
      return MakeError(Errc::not_a_tree, "not a tree of instances", e.message);
    }
    return Error();
  });
  if (result.error) result.product = Product();
  return result;
}

}  // namespace internal

LoadResult Load(const std::string& path) noexcept {
  LoadResult result;
  ebomkit::ModelSnapshot snapshot;
  result.error = Guarded(Errc::failed, "cannot load", [&]() -> Error {
    snapshot = ebomkit::ModelSnapshot::Load(path);
    return Error();
  });
  if (result.error) return result;
  return internal::FromSnapshot(snapshot, path);
}

}  // namespace ebom
