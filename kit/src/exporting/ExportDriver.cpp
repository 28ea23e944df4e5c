#include "ebomkit/ExportDriver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "VEKCollections.h"
#include "VEKComponentModel.h"
#include "VEKExportInterfaces.h"
#include "VEKFileServices.h"
#include "VEKPexXMLFactory.h"
#include "VEKUnicodeString.h"
#include "ebomkit/OutputFiles.h"
#include "ebomkit/ReadingInput.h"
#include "ebomkit/TextIndex.h"
#include "ebomkit/ToolError.h"
#include "exporting/HostInterface.h"

namespace ebomkit {
namespace {

constexpr const char* kComponentTypeName = "OrbXMLFactory";

std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// A text as the host hands it over: its UTF-16 units up to its first NUL,
// as VEKUnicodeString makes them from a C text; plain ASCII is widened in
// one pass, without the conversion's copy of the text.
VEKUnicodeString Units(const std::string& text) {
  const char* p = text.c_str();
  size_t n = 0;
  while (p[n] != '\0' && static_cast<unsigned char>(p[n]) < 0x80) ++n;
  if (p[n] != '\0') return VEKUnicodeString(p);
  return VEKUnicodeString(std::u16string(p, p + n));
}

// A text argument that may be absent: the pointer is null when it is.
class OptionalArgument {
 public:
  explicit OptionalArgument(const OptionalText& text) {
    if (text) value_ = Units(*text);
  }
  const VEKUnicodeString* get() const { return value_ ? &*value_ : nullptr; }

 private:
  std::optional<VEKUnicodeString> value_;
};

class Session {
 public:
  // owned: the same product when the session may release its records as
  // they are sent, else null.
  Session(const ProductDescription& product, ProductDescription* owned, const ExportDriver::Options& options,
          const std::string& file)
      : product_(product), owned_(owned), options_(options), file_(file) {}

  ExportDriver::Summary Run() {
    RequireUtf8Name(options_.output, "output file");
    if (options_.techFile) RequireUtf8Name(*options_.techFile, "tech file");
    Create();
    Sending& top = SendingOf(product_.product.reference);
    if (options_.progress) total_ = ExpandedSize(product_.product, &top);
    if (owned_) CountExpansions(top);
    // The document tree goes first: the component opens a level for an
    // assembly document's entries, and links them from it, only when it
    // creates that document, and the product structure creates every
    // reference's document at the top level.
    Check(links_->BeginLinkExport(), "BeginLinkExport", "/documents");
    for (size_t i = 0; i < product_.documents.size(); ++i) SendDocument(product_.documents[i], i == 0);
    Check(links_->EndLinkExport(), "EndLinkExport", "/documents");

    int mode = 0;
    Check(structure_->BeginProductStructure(mode), "BeginProductStructure", "/product");
    SendInstance(product_.product, &top, true);
    Check(structure_->EndProductStructure(), "EndProductStructure", "/product");

    // The product structure and the issued documents give each document they
    // touch the default source key; the tree's own keys are set last.
    Check(links_->BeginLinkExport(), "BeginLinkExport", "/issuedDocuments");
    for (const IssuedDocument& issued : product_.issuedDocuments) SendIssuedDocument(issued);
    for (const DocumentNode& node : product_.documents) SendDocumentSource(node);
    Check(links_->EndLinkExport(), "EndLinkExport", "/issuedDocuments");

    CheckSourcesAreInTheExport();
    SendTechObjects();

    HRESULT saved = persistent_->Save(Units(options_.output));
    if (FAILED(saved)) {
      throw ToolError(options_.output + ": cannot write the export file: " + SaveFailureReason(options_.output, saved) +
                      " (Save returned " + Hex(saved) + ")");
    }
    ExportDriver::Summary summary;
    summary.instances = sent_;
    summary.references = ReferencesMade();
    summary.documents = static_cast<long>(created_.Size());
    summary.techObjects = static_cast<long>(product_.constraints.size() + product_.appObjects.size());
    return summary;
  }

 private:
  // "PRODUCT: WHERE: OPERATION failed with CODE (REASON)".
  std::string Failure(HRESULT hr, const char* operation, const std::string& where) const {
    return file_ + ": " + where + ": " + operation + " failed with " + Hex(hr) + " (" + ResultReason(hr) + ")";
  }

  void Check(HRESULT hr, const char* operation, const std::string& where) const {
    if (FAILED(hr)) throw ToolError(Failure(hr, operation, where));
  }

  // A technological object refused while appending to the tech file: the
  // product's own identifiers are unique, so the file holds this one already.
  void CheckTechObject(HRESULT hr, const char* operation, const std::string& id, const std::string& where) const {
    if (!FAILED(hr)) return;
    if (!options_.appendTech) Check(hr, operation, where);
    throw ToolError(*options_.techFile + " already holds a technological object " + id + " (" +
                    Failure(hr, operation, where) + ")");
  }

  // Why the tech file could not be loaded, in the user's terms, from the
  // component's diagnostic of the open.
  std::string TechFileProblem(const std::string& file) const {
    VEKLoadDiagnostic diagnostic;
    if (!VEKGetTechObjectOpenDiagnostic(tech_.get(), &diagnostic)) {
      return file + ": cannot load the E-BOM file for the technological objects";
    }
    if (diagnostic.reason == VEKLoadCannotOpen && diagnostic.detail == std::strerror(ENOENT)) {
      return file + ": no such file";
    }
    return LoadFailureMessage(file, diagnostic, "0.2");
  }

  // Finds and creates the component as a host does, and queries the four
  // interfaces that the export uses.
  void Create() {
    const VEKMetaClass* meta = VEKDictionary::FindComponentByTypeName(kComponentTypeName);
    if (!meta) throw ToolError(std::string("the export component \"") + kComponentTypeName + "\" is not registered");
    VEKTieCreator create = VEKDictionary::FindCreator(meta, IID_VEKICreateInstance);
    if (!create) throw ToolError(std::string(kComponentTypeName) + " offers no VEKICreateInstance");
    component_ = HostInterface<VEKBaseUnknown>(create(nullptr, nullptr));
    if (!component_) throw ToolError(std::string("cannot create the export component ") + kComponentTypeName);
    structure_ = Need<VEKIExportProductStructure>(IID_VEKIExportProductStructure, "VEKIExportProductStructure");
    links_ = Need<VEKIExportDocumentLinks>(IID_VEKIExportDocumentLinks, "VEKIExportDocumentLinks");
    tech_ = Need<VEKIExportTechObject>(IID_VEKIExportTechObject, "VEKIExportTechObject");
    persistent_ = Need<VEKITXIPersistent>(IID_VEKITXIPersistent, "VEKITXIPersistent");
  }

  template <class T>
  HostInterface<T> Need(const VEKIID& iid, const char* name) {
    HostInterface<T> i = HostInterface<T>::Query(component_.get(), iid);
    if (!i) throw ToolError(std::string(kComponentTypeName) + " offers no " + name);
    return i;
  }

  // The key under which the component files the document of path: the
  // identifier when one is given, else the path resolved as it resolves it.
  // Empty when the path cannot be resolved (the component refuses it then).
  static std::u16string DocumentKey(const std::string& path, const OptionalText& identifier = std::nullopt) {
    if (identifier) return VEKUtf8ToUtf16(*identifier);
    VEKUnicodeString* real = nullptr;
    if (FAILED(VEKGetRealPath(Units(path), &real, 0)) || !real) return {};
    std::u16string key = real->Units();
    delete real;
    for (char16_t& c : key) {
      if (c == u'\\') c = u'/';
    }
    return key;
  }

  void Created(const std::u16string& key, const std::string& where) {
    if (!key.empty() && created_.Insert(key).second) createdFor_.push_back(where);
  }

  // The component links a document to its source only when it creates the
  // document; for one already present the "IssuedFrom" link, and the
  // attributes meant for it, would be lost.
  void CheckIssuedFromCanBeMade(const std::string& document, const std::string& where) const {
    size_t found = created_.Find(DocumentKey(document));
    if (found == TextIndex<char16_t>::kNone) return;
    throw ToolError(file_ + ": " + where + "/issuedFrom: the document \"" + document +
                    "\" is already in the export (made for " + createdFor_[found] +
                    "), and the component links a document to its source only when it creates it");
  }

  // An "IssuedFrom" link names its source by the key the component files it
  // under; the source must be a document of this export, or the file would
  // hold a link that names no document. Checked once everything is sent, as
  // a source may come later than the document issued from it.
  void SourceNamed(const std::string& source, const std::string& where) {
    sources_.push_back({DocumentKey(source), source, where + "/issuedFrom"});
  }

  void CheckSourcesAreInTheExport() const {
    for (const Source& s : sources_) {
      if (created_.Contains(s.key)) continue;
      throw ToolError(file_ + ": " + s.where + ": \"" + s.given +
                      "\" names no document of the export (no reference, representation, entry of the document "
                      "tree or issued document has it), so its \"IssuedFrom\" link would name nothing");
    }
  }

  // What the walk keeps of a reference: whether its data went with its first
  // instance, whether an instance below the top made it, its expanded size
  // and the references of its own instances (null for a coordinate system),
  // found once by name.
  struct Sending {
    const Reference* reference = nullptr;
    bool sent = false;
    bool made = false;
    long size = 0;  // 0 until counted
    bool resolved = false;
    bool ordered = false;
    long expansions = 0;  // when the records are released: the sends still to come
    std::vector<Sending*> children;
    // The reference's texts as every send of it hands them over, widened
    // once for all its instances.
    struct Arguments {
      explicit Arguments(const Reference& r) : name(Units(r.name)), document(r.document), issuedFrom(r.issuedFrom) {}
      VEKUnicodeString name;
      OptionalArgument document;
      OptionalArgument issuedFrom;
    };
    std::unique_ptr<Arguments> arguments;
  };

  // By name through a flat index of the names, built on the first call.
  Sending& SendingOf(const std::string& name) {
    if (sending_.empty()) {
      sending_.resize(product_.references.size());
      size_t number = 0;
      for (const auto& entry : product_.references) {
        byName_.Insert(entry.first);
        sending_[number++].reference = &entry.second;
      }
    }
    size_t found = byName_.Find(name);
    if (found == TextIndex<char>::kNone) throw std::out_of_range("no reference " + name);
    return sending_[found];
  }

  const std::vector<Sending*>& ChildrenOf(Sending& s) {
    if (!s.resolved) {
      s.children.reserve(s.reference->instances.size());
      for (const Instance& child : s.reference->instances) {
        s.children.push_back(child.kind == InstanceKind::CoordinateSystem ? nullptr : &SendingOf(child.reference));
      }
      s.resolved = true;
    }
    return s.children;
  }

  // Instances of the expanded tree below and with instance; the size of an
  // assembly's subtree is counted once per reference.
  long ExpandedSize(const Instance& instance, Sending* s) {
    if (instance.kind == InstanceKind::CoordinateSystem) return 1;
    if (s->size > 0) return s->size;
    long size = 1;
    const std::vector<Sending*>& children = ChildrenOf(*s);
    for (size_t i = 0; i < children.size(); ++i) size += ExpandedSize(s->reference->instances[i], children[i]);
    s->size = size;
    return size;
  }

  // How often each reference below top is sent: once for each instance of
  // it in every send of an assembly that holds it. The references in an
  // order where each comes after every assembly that holds it (the reverse
  // of the order in which a depth-first walk leaves them), then the counts
  // handed down in that order.
  void CountExpansions(Sending& top) {
    std::vector<Sending*> left;
    Leave(top, left);
    top.expansions = 1;
    for (auto s = left.rbegin(); s != left.rend(); ++s) {
      for (Sending* child : (*s)->children) {
        if (child) child->expansions += (*s)->expansions;
      }
    }
  }

  void Leave(Sending& s, std::vector<Sending*>& left) {
    if (s.ordered) return;
    s.ordered = true;
    for (Sending* child : ChildrenOf(s)) {
      if (child) Leave(*child, left);
    }
    left.push_back(&s);
  }

  // The records of s that no send needs any more, released when the
  // session owns the product (its records are not const then).
  void ReleaseData(Sending& s) {
    if (!owned_) return;
    Reference& reference = const_cast<Reference&>(*s.reference);
    std::vector<DocumentAttribute>().swap(reference.documentAttributes);
    std::vector<TypedAttribute>().swap(reference.attributes);
    std::vector<RepresentationFile>().swap(reference.representations);
  }

  void ReleaseInstances(Sending& s) {
    if (!owned_ || --s.expansions > 0) return;
    Reference& reference = const_cast<Reference&>(*s.reference);
    std::vector<Instance>().swap(reference.instances);
    std::vector<Sending*>().swap(s.children);
    s.arguments.reset();
  }

  // The distinct references that instances below the top made, the one of
  // every coordinate system among them.
  long ReferencesMade() const {
    long made = 0;
    bool coordinateSystemNamed = false;
    for (const Sending& s : sending_) {
      if (!s.made) continue;
      ++made;
      coordinateSystemNamed = coordinateSystemNamed || s.reference->name == ebom::kCoordinateSystemReference;
    }
    return made + (coordinateSystemMade_ && !coordinateSystemNamed ? 1 : 0);
  }

  void Sent(Sending* s, bool top) {
    ++sent_;
    if (!top) {
      if (s) {
        s->made = true;
      } else {
        coordinateSystemMade_ = true;
      }
    }
    if (options_.progress) options_.progress(sent_, total_);
  }

  void SendInstance(const Instance& instance, Sending* s, bool top) {
    const double* position = instance.position ? instance.position->data() : nullptr;
    OptionalArgument id(instance.id);
    OptionalArgument name(instance.name);
    if (instance.kind == InstanceKind::CoordinateSystem) {
      Check(structure_->AddCoordinateSystem(*id.get(), *name.get(), position), "AddCoordinateSystem",
            instance.where);
      Sent(nullptr, top);
      return;
    }
    const Reference& reference = *s->reference;
    if (!s->arguments) s->arguments = std::make_unique<Sending::Arguments>(reference);
    const VEKUnicodeString& referenceName = s->arguments->name;
    const OptionalArgument& document = s->arguments->document;
    const OptionalArgument& issuedFrom = s->arguments->issuedFrom;
    int alreadyExported = 0;
    bool assembly = reference.kind == InstanceKind::Assembly;
    bool firstUse = !s->sent;
    if (firstUse && reference.document && reference.issuedFrom) {
      CheckIssuedFromCanBeMade(*reference.document, reference.where);
      SourceNamed(*reference.issuedFrom, reference.where);
    }
    HRESULT hr = assembly ? structure_->AddAssembly(referenceName, &alreadyExported, document.get(), position,
                                                    issuedFrom.get(), id.get(), name.get())
                          : structure_->AddPart(referenceName, &alreadyExported, document.get(), position,
                                                issuedFrom.get(), id.get(), name.get());
    Check(hr, assembly ? "AddAssembly" : "AddPart", instance.where);
    Sent(s, top);
    if (firstUse && reference.document) Created(DocumentKey(*reference.document), reference.where + "/document");

    // A reference's own data goes with its first instance; a second
    // AddProductAttribute of the same name on one reference is refused.
    if (!s->sent) {
      s->sent = true;
      SendDocumentAttributes(reference.documentAttributes, reference.where + "/documentAttributes");
      for (const TypedAttribute& a : reference.attributes) {
        Check(structure_->AddProductAttribute(Units(a.name), Units(a.value),
                                              Units(a.type)),
              "AddProductAttribute", a.where);
      }
      for (const RepresentationFile& r : reference.representations) {
        OptionalArgument repIssuedFrom(r.issuedFrom);
        if (r.issuedFrom) {
          CheckIssuedFromCanBeMade(r.path, r.where);
          SourceNamed(*r.issuedFrom, r.where);
        }
        Check(structure_->AddRepresentationFile(Units(r.path), repIssuedFrom.get()),
              "AddRepresentationFile", r.where);
        Created(DocumentKey(r.path), r.where);
        SendDocumentAttributes(r.documentAttributes, r.where + "/documentAttributes");
      }
      ReleaseData(*s);
    }

    if (!assembly) {
      ReleaseInstances(*s);
      return;
    }
    const std::vector<Sending*>& children = ChildrenOf(*s);
    for (size_t i = 0; i < children.size(); ++i) SendInstance(reference.instances[i], children[i], false);
    ReleaseInstances(*s);
    // The top product is the Root: there is no level above it to climb to.
    if (!top) Check(structure_->EndAssembly(), "EndAssembly", instance.where);
  }

  void SendDocumentAttributes(const std::vector<DocumentAttribute>& attributes, const std::string& where) {
    if (attributes.empty()) return;
    VEKListValVEKUnicodeString names;
    VEKListValVEKUnicodeString values;
    for (const DocumentAttribute& a : attributes) {
      names.Append(Units(a.name));
      values.Append(Units(a.value));
    }
    Check(structure_->AddDocumentAttributes(names, values), "AddDocumentAttributes", where);
  }

  // Adds (or finds) the document of node: a new one is linked from the
  // assembly document open above it.
  int AddTreeDocument(const DocumentNode& node, const VEKUnicodeString& path) {
    OptionalArgument identifier(node.identifier);
    OptionalArgument name(node.name);
    OptionalArgument type(node.type);
    int alreadyPresent = 0;
    if (node.assembly) {
      Check(links_->AddAssemblyDocument(path, &alreadyPresent, identifier.get(), name.get(), type.get()),
            "AddAssemblyDocument", node.where);
    } else {
      Check(links_->AddPartDocument(path, &alreadyPresent, identifier.get(), name.get(), type.get()),
            "AddPartDocument", node.where);
    }
    return alreadyPresent;
  }

  // topLevel: the first entry of the tree, whose path as given names the
  // document that Save puts the product structure under. It is handed over
  // resolved, so that it names the document the component files under the
  // resolved path even when the product file gives a relative one.
  void SendDocument(const DocumentNode& node, bool topLevel = false) {
    VEKUnicodeString path = Units(node.path);
    if (topLevel) {
      VEKUnicodeString* real = nullptr;
      if (SUCCEEDED(VEKGetRealPath(path, &real, 0)) && real) path = *real;
      delete real;
    }
    int alreadyPresent = AddTreeDocument(node, path);
    Created(DocumentKey(node.path, node.identifier), node.where);
    if (!node.assembly) return;
    for (const DocumentNode& child : node.documents) SendDocument(child);
    // An assembly document that was already present is linked but not opened,
    // so there is no level of it to close.
    if (!alreadyPresent) Check(links_->EndAssemblyDocument(), "EndAssemblyDocument", node.where);
  }

  // Sets the source key of every entry of the tree that gives one. Found
  // again at the top level, where no level is open, the document is neither
  // linked nor opened a second time.
  void SendDocumentSource(const DocumentNode& node) {
    if (node.source) {
      AddTreeDocument(node, Units(node.path));
      OptionalArgument first(node.source->firstQualifier);
      OptionalArgument second(node.source->secondQualifier);
      Check(links_->SetDocumentSource(Units(node.source->path), first.get(), second.get()),
            "SetDocumentSource", node.where + "/source");
    }
    for (const DocumentNode& child : node.documents) SendDocumentSource(child);
  }

  void SendIssuedDocument(const IssuedDocument& issued) {
    OptionalArgument issuedFrom(issued.issuedFrom);
    OptionalArgument identifier(issued.identifier);
    OptionalArgument name(issued.name);
    int alreadyPresent = 0;
    Check(links_->AddIssuedDocument(Units(issued.path), &alreadyPresent, issuedFrom.get(),
                                    identifier.get(), name.get(), nullptr),
          "AddIssuedDocument", issued.where);
    if (alreadyPresent && (issued.issuedFrom || !issued.attributes.empty())) {
      // No new "IssuedFrom" link was made: the link is lost, and the attributes
      // would land on the link of another document.
      throw ToolError(file_ + ": " + issued.where +
                      ": the issued document is already present; its \"IssuedFrom\" link and attributes cannot "
                      "be added to it");
    }
    Created(DocumentKey(issued.path, issued.identifier), issued.where);
    if (issued.issuedFrom) SourceNamed(*issued.issuedFrom, issued.where);
    SendDocumentAttributes(issued.attributes, issued.where + "/attributes");
  }

  void SendLink(const ObjectLink& link, bool owner, bool docLink) {
    OptionalArgument sourceId(link.sourceId);
    OptionalArgument relativeId(link.relativeId);
    OptionalArgument type(link.type);
    VEKUnicodeString id = Units(link.id);
    if (owner) {
      Check(tech_->AddOwner(id, sourceId.get(), relativeId.get(), type.get()), "AddOwner", link.where);
    } else if (docLink) {
      Check(tech_->AddPtdLinkDocLink(id, sourceId.get(), relativeId.get(), type.get()), "AddPtdLinkDocLink",
            link.where);
    } else {
      Check(tech_->AddPointedObject(id, sourceId.get(), relativeId.get(), type.get()), "AddPointedObject",
            link.where);
    }
  }

  void SendTechObjects() {
    if (options_.techFile) {
      VEKUnicodeString open(options_.appendTech ? options_.techFile->c_str() : "");
      HRESULT hr = tech_->OpenTechObjectDocument(open);
      if (FAILED(hr)) {
        throw ToolError(TechFileProblem(*options_.techFile) + " (OpenTechObjectDocument returned " + Hex(hr) + ")");
      }
    }
    for (const CoordinateSystemConstraint& c : product_.constraints) {
      CheckTechObject(tech_->AddCoordinateSystemConstraint(
                          Units(c.id), Units(c.name),
                          Units(c.firstLink.name), Units(c.firstLink.data),
                          Units(c.secondLink.name), Units(c.secondLink.data),
                          c.offset, c.firstOrientation, c.secondOrientation),
                      "AddCoordinateSystemConstraint", c.id, c.where);
    }
    for (const AppObject& o : product_.appObjects) {
      OptionalArgument sourceId(o.sourceId);
      OptionalArgument alias(o.alias);
      CheckTechObject(tech_->AddAppObject(Units(o.identifier), Units(o.name),
                                          Units(o.application), sourceId.get(), alias.get()),
                      "AddAppObject", o.identifier, o.where);
      for (const ObjectLink& owner : o.owners) SendLink(owner, true, false);
      for (const TypedAttribute& a : o.attributes) {
        Check(tech_->AddAppObjectAttribute(Units(a.name), Units(a.value),
                                           Units(a.type)),
              "AddAppObjectAttribute", a.where);
      }
      for (const ApplicationData& d : o.data) {
        Check(tech_->AddAppObjectData(Units(d.application), Units(d.data)),
              "AddAppObjectData", d.where);
      }
      for (const PtdLink& l : o.ptdLinks) {
        OptionalArgument timeStamp(l.timeStamp);
        OptionalArgument syncTimeStamp(l.syncTimeStamp);
        Check(tech_->AddPtdLink(Units(l.name), timeStamp.get(), syncTimeStamp.get()),
              "AddPtdLink", l.where);
        for (const ObjectLink& d : l.docLinks) SendLink(d, false, true);
        for (const ObjectLink& p : l.pointedObjects) SendLink(p, false, false);
        for (const TypedAttribute& a : l.attributes) {
          Check(tech_->AddPtdLinkAttribute(Units(a.name), Units(a.value),
                                           Units(a.type)),
                "AddPtdLinkAttribute", a.where);
        }
        for (const ApplicationData& d : l.data) {
          Check(tech_->AddPtdLinkData(Units(d.application), Units(d.data)),
                "AddPtdLinkData", d.where);
        }
      }
    }
    if (options_.techFile) {
      HRESULT hr = tech_->SaveTechObjectDocument(VEKUnicodeString(options_.techFile->c_str()));
      if (FAILED(hr)) {
        throw ToolError(*options_.techFile + ": cannot write the technological objects: " +
                        SaveFailureReason(*options_.techFile, hr) +
                        " (SaveTechObjectDocument returned " + Hex(hr) + ")");
      }
    }
  }

  const ProductDescription& product_;
  ProductDescription* owned_;
  const ExportDriver::Options& options_;
  const std::string& file_;
  // Released in reverse order of creation, the component's own reference last.
  HostInterface<VEKBaseUnknown> component_;
  HostInterface<VEKIExportProductStructure> structure_;
  HostInterface<VEKIExportDocumentLinks> links_;
  HostInterface<VEKIExportTechObject> tech_;
  HostInterface<VEKITXIPersistent> persistent_;
  // Documents made so far, by the key the component files them under, with
  // the JSON pointer of the entry that made them.
  TextIndex<char16_t> created_;
  std::vector<std::string> createdFor_;  // by the number of the key
  struct Source {
    std::u16string key;
    std::string given;
    std::string where;
  };
  std::vector<Source> sources_;
  // By the number of the reference's name; sized once, so that the
  // children's pointers stay valid.
  std::vector<Sending> sending_;
  TextIndex<char> byName_;
  bool coordinateSystemMade_ = false;
  long sent_ = 0;
  long total_ = 0;
};

}  // namespace

ExportDriver::Summary ExportDriver::Run(const ProductDescription& product, const Options& options,
                                        const std::string& productFile) {
  return Session(product, nullptr, options, productFile).Run();
}

ExportDriver::Summary ExportDriver::Run(ProductDescription&& product, const Options& options,
                                        const std::string& productFile) {
  return Session(product, &product, options, productFile).Run();
}

}  // namespace ebomkit
