#include "ebomkit/ProductValues.h"

#include <algorithm>
#include <map>
#include <set>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "VEKPexXMLFactory.h"
#include "ebomkit/ProductReader.h"
#include "reading/TextConversion.h"

namespace ebomkit {
namespace {

template <class T, class = void>
struct HasFields : std::false_type {};
template <class T>
struct HasFields<T, std::void_t<decltype(ebom::FieldsOf<T>::list)>> : std::true_type {};

// Whether two values are the same: lists in order, records field by field
// as their FieldsOf lists them, the records with links by ProductValues.
struct Same {
  template <class T>
  bool operator()(const std::vector<T>& a, const std::vector<T>& b) const {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), *this);
  }
  template <class T>
  bool operator()(const std::optional<T>& a, const std::optional<T>& b) const {
    return a.has_value() == b.has_value() && (!a || (*this)(*a, *b));
  }
  template <class T>
  bool operator()(const T& a, const T& b) const {
    if constexpr (HasFields<T>::value) {
      return ebom::FieldsEqual<T>(a, b, *this);
    } else if constexpr (std::is_same_v<T, ebom::Instance> || std::is_same_v<T, ebom::Reference> ||
                         std::is_same_v<T, ebom::Document> || std::is_same_v<T, ebom::Product>) {
      return ProductValues::Equal(a, b);
    } else {
      return a == b;
    }
  }
};

// --- from a loaded file ---

class FromSnapshotConverter {
 public:
  FromSnapshotConverter(const ModelSnapshot& s, const std::string& path) : s_(s), path_(path) {}

  ebom::Product Convert() {
    ebom::Product p;
    for (const ModelDocument& d : s_.documents) p.documents.push_back(ConvertDocument(d));
    for (size_t i = 0; i < s_.references.size(); ++i) p.references.push_back(ConvertReference(i));
    for (const ebom::TechObject& o : s_.appObjects) p.techObjects.push_back(ConvertTechObject(o));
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
  ebom::Document ConvertDocument(const ModelDocument& d) const {
    ebom::Document out;
    static_cast<ebom::DocumentFields&>(out) = d;
    for (size_t target : d.pointsTo) out.pointsTo.push_back(s_.documents[target].id);
    if (d.issuedFrom) out.issuedFrom = s_.documents[*d.issuedFrom].id;
    return out;
  }

  // The reference's document is the file of its first Rep whose document is
  // an assembly or part document; the files of the other Reps are its
  // representation files.
  ebom::Reference ConvertReference(size_t index) const {
    const ModelReference& r = s_.references[index];
    ebom::Reference out;
    static_cast<ebom::ReferenceFields&>(out) = r;
    out.name = r.id;
    for (const ModelRep& rep : r.reps) {
      if (!rep.shape) continue;
      std::optional<size_t> d = s_.FindDocument(rep.shape->id);
      if (!d) continue;
      const ModelDocument& document = s_.documents[*d];
      if (out.document.empty() && (document.type == "Assembly" || document.type == "Part")) {
        out.document = document.path;
        out.assembly = document.type == "Assembly";
      } else {
        out.representations.push_back(document.path);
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
    const ModelComponent& c = s_.components[index];
    if (depth > ProductReader::kMaxDepth) {
      throw NotATree(path_ + ": instance \"" + c.id + "\": " + ProductReader::TooDeep("assemblies"));
    }
    auto known = size_.find(index);
    if (known != size_.end()) return known->second;
    if (!open_.insert(index).second) {
      throw NotATree(path_ + ": instance \"" + c.id + "\" contains itself");
    }
    long size = 1;
    for (size_t child : c.children) {
      size += Measure(child, depth + 1);
      if (size > ProductReader::kMaxInstances) {
        throw NotATree(path_ + ": the instance tree unfolds to more than " +
                       std::to_string(ProductReader::kMaxInstances) + " instances");
      }
    }
    open_.erase(index);
    size_.emplace(index, size);
    return size;
  }

  ebom::Instance ConvertInstance(size_t index) {
    const ModelComponent& c = s_.components[index];
    ebom::Instance out;
    static_cast<ebom::InstanceFields&>(out) = c;
    if (c.reference) {
      out.reference = s_.references[*c.reference].id;
      if (!c.children.empty()) withChildren_.insert(*c.reference);
    }
    out.children.reserve(c.children.size());
    for (size_t child : c.children) out.children.push_back(ConvertInstance(child));
    return out;
  }

  // Without the version entry that the component writes first into every
  // object's data.
  ebom::TechObject ConvertTechObject(const ebom::TechObject& o) const {
    static const std::string kVersionName = Utf8(VEKPexXMLFactory::GetTarnexVersionName());
    static const std::string kVersion = Utf8(VEKPexXMLFactory::GetTarnexVersion());
    ebom::TechObject out{o.id, o.name, o.application, o.owner, {}, o.attributes, o.ptdLinks};
    for (size_t i = 0; i < o.data.size(); ++i) {
      if (i == 0 && o.data[i].application == kVersionName && o.data[i].data == kVersion) continue;
      out.data.push_back(o.data[i]);
    }
    return out;
  }

  const ModelSnapshot& s_;
  const std::string& path_;
  std::set<size_t> open_;                  // components on the path being measured
  std::unordered_map<size_t, long> size_;  // instances each measured component unfolds to
  std::set<size_t> withChildren_;          // references with an instance that has children
};

// --- to the export ---

OptionalText Given(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

ObjectLink ToolLink(const ebom::ObjectLink& l, const std::string& where) {
  return {l.id, l.sourceId, l.relativeId, l.type, where};
}

class ToDescriptionConverter {
 public:
  ToDescriptionConverter(const ebom::Product& p, const std::string& name) : p_(p), name_(name) {
    for (size_t i = 0; i < p.documents.size(); ++i) {
      byId_.emplace(p.documents[i].id, i);
      byPath_.emplace(p.documents[i].path, i);
    }
  }

  ProductDescription Convert() {
    ProductDescription out;
    if (!p_.root) Refuse("/root: a product needs a top instance");
    for (size_t i = 0; i < p_.references.size(); ++i) {
      const ebom::Reference& r = p_.references[i];
      if (r.name == ebom::kCoordinateSystemReference) continue;  // made by the component
      out.references.emplace(r.name, ConvertReference(r, "/references/" + std::to_string(i)));
    }
    out.product = ConvertInstance(*p_.root, "/root", out, 0);
    ConvertDocuments(out);
    for (size_t i = 0; i < p_.techObjects.size(); ++i) {
      out.appObjects.push_back(ConvertTechObject(p_.techObjects[i], "/techObjects/" + std::to_string(i)));
    }
    return out;
  }

 private:
  [[noreturn]] void Refuse(const std::string& whereAndWhy) const { throw ToolError(name_ + ": " + whereAndWhy); }

  const ebom::Document* ByPath(const std::string& path) const {
    auto found = byPath_.find(path);
    return found == byPath_.end() ? nullptr : &p_.documents[found->second];
  }

  // The path of the document a document was issued from, as the component
  // takes it; the identifier itself when no document of the product has it.
  std::string IssuedFromPath(const ebom::Document& d) const {
    auto found = byId_.find(d.issuedFrom);
    return found == byId_.end() ? d.issuedFrom : p_.documents[found->second].path;
  }

  std::vector<DocumentAttribute> LinkAttributes(const ebom::Document& d, const std::string& where) const {
    std::vector<DocumentAttribute> out;
    for (size_t i = 0; i < d.attributes.size(); ++i) {
      out.push_back({d.attributes[i].name, d.attributes[i].value, where + "/attributes/" + std::to_string(i)});
    }
    return out;
  }

  std::string DocumentWhere(const ebom::Document& d) const {
    return "/documents/" + std::to_string(&d - p_.documents.data());
  }

  std::vector<TypedAttribute> Attributes(const std::vector<ebom::Attribute>& attributes,
                                         const std::string& where) const {
    std::vector<TypedAttribute> out;
    for (size_t i = 0; i < attributes.size(); ++i) {
      out.push_back({attributes[i], where + "/attributes/" + std::to_string(i)});
    }
    return out;
  }

  Reference ConvertReference(const ebom::Reference& r, const std::string& where) {
    Reference out;
    out.name = r.name;
    out.kind = r.assembly ? InstanceKind::Assembly : InstanceKind::Part;
    out.document = Given(r.document);
    out.where = where;
    if (!r.document.empty()) {
      made_.insert(r.document);
      const ebom::Document* d = ByPath(r.document);
      if (d && !d->issuedFrom.empty()) {
        out.issuedFrom = IssuedFromPath(*d);
        out.documentAttributes = LinkAttributes(*d, DocumentWhere(*d));
      }
    }
    out.attributes = Attributes(r.attributes, where);
    for (size_t i = 0; i < r.representations.size(); ++i) {
      RepresentationFile file;
      file.path = r.representations[i];
      file.where = where + "/representations/" + std::to_string(i);
      made_.insert(file.path);
      const ebom::Document* d = ByPath(file.path);
      if (d && !d->issuedFrom.empty()) {
        file.issuedFrom = IssuedFromPath(*d);
        file.documentAttributes = LinkAttributes(*d, DocumentWhere(*d));
      }
      out.representations.push_back(std::move(file));
    }
    return out;
  }

  // The children of the first instance of an assembly reference become its
  // instances; every later instance of it must have the same children, since
  // the file holds them once.
  Instance ConvertInstance(const ebom::Instance& in, const std::string& where, ProductDescription& product,
                           int depth) {
    // The product checks bound the tree too, but only once it is converted;
    // this bounds the conversion's own recursion.
    if (depth > ProductReader::kMaxDepth) Refuse(where + ": " + ProductReader::TooDeep("assemblies"));
    Instance out;
    out.reference = in.reference;
    out.id = Given(in.id);
    out.name = Given(in.name);
    out.position = in.position;
    out.where = where;
    if (in.reference == ebom::kCoordinateSystemReference) {
      out.kind = InstanceKind::CoordinateSystem;
      return out;
    }
    auto reference = product.references.find(in.reference);
    if (reference == product.references.end()) return out;  // the product checks name it
    if (in.children.empty()) return out;
    auto first = firstWithChildren_.find(in.reference);
    if (first != firstWithChildren_.end()) {
      if (!Same()(first->second.first->children, in.children)) {
        Refuse(where + "/children: the instances of \"" + in.reference +
               "\" differ from those below its first instance at " + first->second.second +
               "; the file holds the instances of a reference once");
      }
      return out;
    }
    firstWithChildren_.emplace(in.reference, std::make_pair(&in, where));
    reference->second.kind = InstanceKind::Assembly;
    std::vector<Instance> instances;
    for (size_t i = 0; i < in.children.size(); ++i) {
      instances.push_back(
          ConvertInstance(in.children[i], where + "/children/" + std::to_string(i), product, depth + 1));
    }
    product.references.at(in.reference).instances = std::move(instances);
    return out;
  }

  // The document tree: every document that points to others, from those no
  // other document points to, with the documents it points to below it; then
  // the documents issued from others, and those no entry makes otherwise.
  void ConvertDocuments(ProductDescription& out) {
    std::set<std::string> pointedTo;
    for (const ebom::Document& d : p_.documents) pointedTo.insert(d.pointsTo.begin(), d.pointsTo.end());
    std::set<const ebom::Document*> inTree;
    for (const ebom::Document& d : p_.documents) {
      if (d.pointsTo.empty() || pointedTo.count(d.id)) continue;
      out.documents.push_back(ConvertNode(d, DocumentWhere(d), inTree, 0));
    }
    for (const ebom::Document& d : p_.documents) {
      if (inTree.count(&d) || made_.count(d.path)) continue;
      IssuedDocument issued;
      issued.path = d.path;
      if (!d.issuedFrom.empty()) issued.issuedFrom = IssuedFromPath(d);
      if (d.id != d.path) issued.identifier = d.id;
      issued.name = Given(d.name);
      issued.where = DocumentWhere(d);
      if (!d.issuedFrom.empty()) issued.attributes = LinkAttributes(d, issued.where);
      out.issuedDocuments.push_back(std::move(issued));
    }
  }

  DocumentNode ConvertNode(const ebom::Document& d, const std::string& where, std::set<const ebom::Document*>& inTree,
                           int depth) {
    if (depth > ProductReader::kMaxDepth) Refuse(where + ": " + ProductReader::TooDeep("documents"));
    DocumentNode node;
    node.path = d.path;
    if (d.id != d.path) node.identifier = d.id;
    node.name = Given(d.name);
    node.type = Given(d.type);
    node.where = where;
    // A qualified key is the file name of the path (the component makes
    // it), ";", then the second and the first qualifier, both non-empty: the
    // text after the ";" is handed over split before its last character.
    auto semicolon = d.sourceUuid.find(';');
    if (semicolon != std::string::npos && d.sourceUuid.size() - semicolon > 2) {
      std::string qualifiers = d.sourceUuid.substr(semicolon + 1);
      node.source = DocumentSource{d.path, qualifiers.substr(qualifiers.size() - 1),
                                   qualifiers.substr(0, qualifiers.size() - 1)};
    }
    // A document met again below another is linked, not opened again.
    bool first = inTree.insert(&d).second;
    node.assembly = first && !d.pointsTo.empty();
    if (!node.assembly) return node;
    for (size_t i = 0; i < d.pointsTo.size(); ++i) {
      auto target = byId_.find(d.pointsTo[i]);
      if (target == byId_.end()) {
        Refuse(where + "/pointsTo/" + std::to_string(i) + ": no document \"" + d.pointsTo[i] + "\" in /documents");
      }
      const ebom::Document& child = p_.documents[target->second];
      node.documents.push_back(ConvertNode(child, DocumentWhere(child), inTree, depth + 1));
    }
    return node;
  }

  AppObject ConvertTechObject(const ebom::TechObject& o, const std::string& where) const {
    AppObject out;
    out.identifier = o.id;
    out.name = o.name;
    out.application = o.application;
    out.where = where;
    if (o.owner) out.owners.push_back(ToolLink(*o.owner, where + "/owner"));
    out.attributes = Attributes(o.attributes, where);
    for (size_t i = 0; i < o.data.size(); ++i) out.data.push_back({o.data[i], where + "/data/" + std::to_string(i)});
    for (size_t i = 0; i < o.ptdLinks.size(); ++i) {
      const ebom::PtdLink& l = o.ptdLinks[i];
      std::string at = where + "/ptdLinks/" + std::to_string(i);
      PtdLink link;
      link.name = l.name;
      link.where = at;
      if (l.docLink) link.docLinks.push_back(ToolLink(*l.docLink, at + "/docLink"));
      if (l.pointedObject) link.pointedObjects.push_back({*l.pointedObject, {}, {}, {}, at + "/pointedObject"});
      if (l.data) link.data.push_back({*l.data, at + "/data"});
      out.ptdLinks.push_back(std::move(link));
    }
    return out;
  }

  const ebom::Product& p_;
  const std::string& name_;
  std::unordered_map<std::string, size_t> byId_;    // first document of each id
  std::unordered_map<std::string, size_t> byPath_;  // first document of each path
  std::set<std::string> made_;                      // paths the product structure makes documents of
  std::map<std::string, std::pair<const ebom::Instance*, std::string>> firstWithChildren_;
};

}  // namespace

ebom::Product ProductValues::FromSnapshot(const ModelSnapshot& snapshot, const std::string& path) {
  return FromSnapshotConverter(snapshot, path).Convert();
}

ProductDescription ProductValues::ToDescription(const ebom::Product& product, const std::string& name) {
  return ToDescriptionConverter(product, name).Convert();
}

bool ProductValues::Equal(const ebom::Attribute& a, const ebom::Attribute& b) { return Same()(a, b); }

bool ProductValues::Equal(const ebom::Instance& a, const ebom::Instance& b) {
  return ebom::FieldsEqual<ebom::InstanceFields>(a, b, Same()) && a.reference == b.reference &&
         Same()(a.children, b.children);
}

bool ProductValues::Equal(const ebom::Reference& a, const ebom::Reference& b) {
  return ebom::FieldsEqual<ebom::ReferenceFields>(a, b, Same()) && a.name == b.name && a.assembly == b.assembly &&
         a.document == b.document && a.representations == b.representations;
}

bool ProductValues::Equal(const ebom::Document& a, const ebom::Document& b) {
  return ebom::FieldsEqual<ebom::DocumentFields>(a, b, Same()) && a.pointsTo == b.pointsTo &&
         a.issuedFrom == b.issuedFrom;
}

bool ProductValues::Equal(const ebom::ObjectLink& a, const ebom::ObjectLink& b) { return Same()(a, b); }

bool ProductValues::Equal(const ebom::Data& a, const ebom::Data& b) { return Same()(a, b); }

bool ProductValues::Equal(const ebom::PtdLink& a, const ebom::PtdLink& b) { return Same()(a, b); }

bool ProductValues::Equal(const ebom::TechObject& a, const ebom::TechObject& b) { return Same()(a, b); }

bool ProductValues::Equal(const ebom::Product& a, const ebom::Product& b) {
  Same same;
  return same(a.root, b.root) && same(a.references, b.references) && same(a.documents, b.documents) &&
         same(a.techObjects, b.techObjects);
}

}  // namespace ebomkit
