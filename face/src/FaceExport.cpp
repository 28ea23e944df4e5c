// Export: the value tree turned into the tool's ProductDescription, checked by
// the tool's product checks and played to the export component by the tool's
// driver, so that the face and `ebom export` write the same file for the same
// product. The `where` of every entry is its place in the value tree
// ("/root/children/2", "/references/3/attributes/0"), so that a refusal names
// the item at fault.
#include <map>
#include <set>
#include <unordered_map>

#include "FaceErrors.h"
#include "ebomkit/ExportDriver.h"
#include "ebomkit/ProductDescription.h"
#include "ebomkit/ProductReader.h"

namespace ebom {
namespace {

// The name messages give the product.
constexpr const char* kProductName = "product";

class Refused {
 public:
  explicit Refused(std::string message) : message(std::move(message)) {}
  std::string message;
};

ebomkit::OptionalText Given(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

ebomkit::ObjectLink ToolLink(const ObjectLink& l, const std::string& where) {
  return {l.id, l.sourceId, l.relativeId, l.type, where};
}

class Converter {
 public:
  explicit Converter(const Product& p) : p_(p) {
    for (size_t i = 0; i < p.documents.size(); ++i) {
      byId_.emplace(p.documents[i].id, i);
      byPath_.emplace(p.documents[i].path, i);
    }
  }

  ebomkit::ProductDescription Convert() {
    ebomkit::ProductDescription out;
    if (!p_.root) throw Refused(std::string(kProductName) + ": /root: a product needs a top instance");
    for (size_t i = 0; i < p_.references.size(); ++i) {
      const Reference& r = p_.references[i];
      if (r.name == kCoordinateSystemReference) continue;  // made by the component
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
  const Document* ByPath(const std::string& path) const {
    auto found = byPath_.find(path);
    return found == byPath_.end() ? nullptr : &p_.documents[found->second];
  }

  // The path of the document a document was issued from, as the component
  // takes it; the identifier itself when no document of the product has it.
  std::string IssuedFromPath(const Document& d) const {
    auto found = byId_.find(d.issuedFrom);
    return found == byId_.end() ? d.issuedFrom : p_.documents[found->second].path;
  }

  std::vector<ebomkit::DocumentAttribute> LinkAttributes(const Document& d, const std::string& where) const {
    std::vector<ebomkit::DocumentAttribute> out;
    for (size_t i = 0; i < d.attributes.size(); ++i) {
      out.push_back({d.attributes[i].name, d.attributes[i].value, where + "/attributes/" + std::to_string(i)});
    }
    return out;
  }

  std::string DocumentWhere(const Document& d) const {
    return "/documents/" + std::to_string(&d - p_.documents.data());
  }

  ebomkit::Reference ConvertReference(const Reference& r, const std::string& where) {
    ebomkit::Reference out;
    out.name = r.name;
    out.kind = r.assembly ? ebomkit::InstanceKind::Assembly : ebomkit::InstanceKind::Part;
    out.document = Given(r.document);
    out.where = where;
    if (!r.document.empty()) {
      made_.insert(r.document);
      const Document* d = ByPath(r.document);
      if (d && !d->issuedFrom.empty()) {
        out.issuedFrom = IssuedFromPath(*d);
        out.documentAttributes = LinkAttributes(*d, DocumentWhere(*d));
      }
    }
    for (size_t i = 0; i < r.attributes.size(); ++i) {
      const Attribute& a = r.attributes[i];
      out.attributes.push_back({a.name, a.value, a.type, where + "/attributes/" + std::to_string(i)});
    }
    for (size_t i = 0; i < r.representations.size(); ++i) {
      ebomkit::RepresentationFile file;
      file.path = r.representations[i];
      file.where = where + "/representations/" + std::to_string(i);
      made_.insert(file.path);
      const Document* d = ByPath(file.path);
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
  ebomkit::Instance ConvertInstance(const Instance& in, const std::string& where, ebomkit::ProductDescription& product,
                                    int depth) {
    // The tool's checks bound the tree too, but only once it is converted;
    // this bounds the conversion's own recursion.
    if (depth > ebomkit::ProductReader::kMaxDepth) {
      throw Refused(std::string(kProductName) + ": " + where + ": " + ebomkit::ProductReader::TooDeep("assemblies"));
    }
    ebomkit::Instance out;
    out.reference = in.reference;
    out.id = Given(in.id);
    out.name = Given(in.name);
    out.position = in.position;
    out.where = where;
    if (in.reference == kCoordinateSystemReference) {
      out.kind = ebomkit::InstanceKind::CoordinateSystem;
      return out;
    }
    auto reference = product.references.find(in.reference);
    if (reference == product.references.end()) return out;  // the tool's checks name it
    if (in.children.empty()) return out;
    auto first = firstWithChildren_.find(in.reference);
    if (first != firstWithChildren_.end()) {
      if (first->second.first->children != in.children) {
        throw Refused(std::string(kProductName) + ": " + where + "/children: the instances of \"" + in.reference +
                      "\" differ from those below its first instance at " + first->second.second +
                      "; the file holds the instances of a reference once");
      }
      return out;
    }
    firstWithChildren_.emplace(in.reference, std::make_pair(&in, where));
    reference->second.kind = ebomkit::InstanceKind::Assembly;
    std::vector<ebomkit::Instance> instances;
    for (size_t i = 0; i < in.children.size(); ++i) {
      instances.push_back(ConvertInstance(in.children[i], where + "/children/" + std::to_string(i), product,
                                          depth + 1));
    }
    product.references.at(in.reference).instances = std::move(instances);
    return out;
  }

  // The document tree: every document that points to others, from those no
  // other document points to, with the documents it points to below it; then
  // the documents issued from others, and those no entry makes otherwise.
  void ConvertDocuments(ebomkit::ProductDescription& out) {
    std::set<std::string> pointedTo;
    for (const Document& d : p_.documents) pointedTo.insert(d.pointsTo.begin(), d.pointsTo.end());
    std::set<const Document*> inTree;
    for (const Document& d : p_.documents) {
      if (d.pointsTo.empty() || pointedTo.count(d.id)) continue;
      out.documents.push_back(ConvertNode(d, DocumentWhere(d), inTree, 0));
    }
    for (const Document& d : p_.documents) {
      if (inTree.count(&d) || made_.count(d.path)) continue;
      ebomkit::IssuedDocument issued;
      issued.path = d.path;
      if (!d.issuedFrom.empty()) issued.issuedFrom = IssuedFromPath(d);
      if (d.id != d.path) issued.identifier = d.id;
      issued.name = Given(d.name);
      issued.where = DocumentWhere(d);
      if (!d.issuedFrom.empty()) issued.attributes = LinkAttributes(d, issued.where);
      out.issuedDocuments.push_back(std::move(issued));
    }
  }

  ebomkit::DocumentNode ConvertNode(const Document& d, const std::string& where, std::set<const Document*>& inTree,
                                    int depth) {
    if (depth > ebomkit::ProductReader::kMaxDepth) {
      throw Refused(std::string(kProductName) + ": " + where + ": " + ebomkit::ProductReader::TooDeep("documents"));
    }
    ebomkit::DocumentNode node;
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
      node.source = ebomkit::DocumentSource{d.path, qualifiers.substr(qualifiers.size() - 1),
                                            qualifiers.substr(0, qualifiers.size() - 1)};
    }
    // A document met again below another is linked, not opened again.
    bool first = inTree.insert(&d).second;
    node.assembly = first && !d.pointsTo.empty();
    if (!node.assembly) return node;
    for (size_t i = 0; i < d.pointsTo.size(); ++i) {
      auto target = byId_.find(d.pointsTo[i]);
      if (target == byId_.end()) {
        throw Refused(std::string(kProductName) + ": " + where + "/pointsTo/" + std::to_string(i) +
                      ": no document \"" + d.pointsTo[i] + "\" in /documents");
      }
      const Document& child = p_.documents[target->second];
      node.documents.push_back(ConvertNode(child, DocumentWhere(child), inTree, depth + 1));
    }
    return node;
  }

  ebomkit::AppObject ConvertTechObject(const TechObject& o, const std::string& where) const {
    ebomkit::AppObject out;
    out.identifier = o.id;
    out.name = o.name;
    out.application = o.application;
    out.where = where;
    if (o.owner) out.owners.push_back(ToolLink(*o.owner, where + "/owner"));
    for (size_t i = 0; i < o.attributes.size(); ++i) {
      const Attribute& a = o.attributes[i];
      out.attributes.push_back({a.name, a.value, a.type, where + "/attributes/" + std::to_string(i)});
    }
    for (size_t i = 0; i < o.data.size(); ++i) {
      out.data.push_back({o.data[i].application, o.data[i].data, where + "/data/" + std::to_string(i)});
    }
    for (size_t i = 0; i < o.ptdLinks.size(); ++i) {
      const PtdLink& l = o.ptdLinks[i];
      std::string at = where + "/ptdLinks/" + std::to_string(i);
      ebomkit::PtdLink link;
      link.name = l.name;
      link.where = at;
      if (l.docLink) link.docLinks.push_back(ToolLink(*l.docLink, at + "/docLink"));
      if (l.pointedObject) link.pointedObjects.push_back({*l.pointedObject, {}, {}, {}, at + "/pointedObject"});
      if (l.data) link.data.push_back({l.data->application, l.data->data, at + "/data"});
      out.ptdLinks.push_back(std::move(link));
    }
    return out;
  }

  const Product& p_;
  std::unordered_map<std::string, size_t> byId_;    // first document of each id
  std::unordered_map<std::string, size_t> byPath_;  // first document of each path
  std::set<std::string> made_;                      // paths the product structure makes documents of
  std::map<std::string, std::pair<const Instance*, std::string>> firstWithChildren_;
};

}  // namespace

Error Export(const Product& product, const std::string& path, const ExportOptions& options) noexcept {
  return Guarded(Errc::export_refused, "export refused", [&]() -> Error {
    ebomkit::ProductDescription description;
    try {
      description = Converter(product).Convert();
    } catch (const Refused& e) {
      return MakeError(Errc::export_refused, "export refused", e.message);
    }
    ebomkit::ProductReader::CheckTree(description, kProductName);
    ebomkit::ExportDriver::Options driverOptions;
    driverOptions.output = path;
    if (!options.techFile.empty()) driverOptions.techFile = options.techFile;
    driverOptions.appendTech = options.appendTech;
    try {
      ebomkit::ExportDriver::Run(description, driverOptions, kProductName);
    } catch (const ebomkit::ToolError& e) {
      // The driver names the output when the save itself failed.
      const std::string what = e.what();
      if (what.rfind(path + ": cannot write", 0) == 0) return MakeError(Errc::cannot_write, "cannot write", what);
      throw;
    }
    return Error();
  });
}

}  // namespace ebom
