#include "reading/SnapshotEvents.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <memory>
#include <string_view>

#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/sax/DocumentHandler.hpp>
#include <xercesc/sax/Parser.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "VEKCheckedInput.h"
#include "VEKLoadDiagnostic.h"
#include "VEKUnicodeString.h"
#include "VEKXMLParser.h"
#include "ebomkit/TextIndex.h"
#include "reading/TextConversion.h"

namespace ebomkit {
namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

// What the read leaves to the loader; thrown from the handler to end the
// parse at once.
struct LeftToLoader {};

enum class Element {
  kEBOM, kDocument, kExposition, kIssuedFrom, kDocLink, kRoot, kReference, kRep, kShape, kAttribute, kChild,
  kRefLink, kPosition, kAppObject, kPtdLink, kPointedObject, kData, kOwner, kValue, kStructure, kOther
};

// The element an E-BOM reader acts on, by its name as the parser gives it;
// for "V1".."V9" and "T1".."T3" also the position entry (0 to 11).
Element Classify(const XMLCh* name, int* entry) {
  if (!name) return Element::kOther;
  const std::u16string_view n(name);
  if (n.size() == 2 && (n[0] == u'V' || n[0] == u'T') && n[1] >= u'1' && n[1] <= (n[0] == u'V' ? u'9' : u'3')) {
    *entry = (n[0] == u'V' ? 0 : 9) + (n[1] - u'1');
    return Element::kValue;
  }
  struct Named {
    std::u16string_view name;
    Element element;
  };
  static constexpr Named kNamed[] = {
      {u"Child", Element::kChild},         {u"Position", Element::kPosition},   {u"RefLink", Element::kRefLink},
      {u"Attribute", Element::kAttribute}, {u"Document", Element::kDocument},   {u"Reference", Element::kReference},
      {u"Rep", Element::kRep},             {u"Shape", Element::kShape},         {u"DocLink", Element::kDocLink},
      {u"Root", Element::kRoot},           {u"Structure", Element::kStructure}, {u"E-BOM", Element::kEBOM},
      {u"Exposition", Element::kExposition}, {u"IssuedFrom", Element::kIssuedFrom}, {u"AppObject", Element::kAppObject},
      {u"PtdLink", Element::kPtdLink},     {u"PointedObject", Element::kPointedObject}, {u"Data", Element::kData},
      {u"Owner", Element::kOwner}};
  for (const Named& e : kNamed)
    if (e.name == n) return e.element;
  return Element::kOther;
}

// The attribute's value as UTF-8; an absent attribute gives the empty text.
std::string Text(xercesc::AttributeList& attributes, const char16_t* name) {
  std::string out;
  if (const XMLCh* value = attributes.getValue(name)) AppendUtf8(out, value, std::char_traits<char16_t>::length(value));
  return out;
}

// A position value in the plain form the export writes: an optional "-",
// digits, and "." with digits. The loader reads other forms too (white
// space, "+", exponents, "inf", "nan"), and words a value it refuses; those
// are left to it.
bool ReadPlainDecimal(const char* text, size_t length, double& value) {
  size_t i = text[0] == '-' && length > 1 ? 1 : 0;
  const size_t digits = i;
  while (i < length && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == digits) return false;
  if (i < length && text[i] == '.') {
    const size_t fraction = ++i;
    while (i < length && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == fraction) return false;
  }
  if (i != length) return false;
  // from_chars gives the double nearest to the text, as the loader does.
  const auto [end, error] = std::from_chars(text, text + length, value, std::chars_format::fixed);
  return error == std::errc() && end == text + length;
}

// The position of the first entry of each identifier in a registry.
class FirstOf {
 public:
  size_t Find(std::string_view id) const {
    const size_t number = ids_.Find(id);
    return number == TextIndex<char>::kNone ? kNone : first_[number];
  }
  void Add(std::string_view id, size_t position) {
    if (ids_.Insert(id).second) first_.push_back(position);
  }

 private:
  TextIndex<char> ids_;
  std::vector<size_t> first_;
};

// The E-BOM reader's handling of each event, with the snapshot's records in
// place of the loader's model objects and their positions in place of
// pointers: the same objects found or added, in the same order, with the
// same fields.
class Reader : public xercesc::DocumentHandler {
 public:
  explicit Reader(ModelSnapshot& s) : s_(s) {}

  void characters(const XMLCh* const chars, const XMLSize_t length) override {
    if (pendingValue_ < 0) return;
    for (XMLSize_t i = 0; i < length; ++i) {
      if (chars[i] > 0x7F) throw LeftToLoader();  // no number
      valueText_ += static_cast<char>(chars[i]);
    }
  }
  void endDocument() override {}
  void ignorableWhitespace(const XMLCh* const, const XMLSize_t) override {}
  void processingInstruction(const XMLCh* const, const XMLCh* const) override {}
  void resetDocument() override {}
  void setDocumentLocator(const xercesc::Locator* const) override {}
  void startDocument() override {}

  void startElement(const XMLCh* const name, xercesc::AttributeList& attributes) override {
    int entry = 0;
    const Element element = Classify(name, &entry);
    if (openElements_.empty() && element != Element::kEBOM) throw LeftToLoader();  // no E-BOM file
    openElements_.push_back(element);
    pendingValue_ = -1;
    switch (element) {
      case Element::kEBOM: {
        const XMLCh* version = attributes.getValue(u"Version");
        if (!version || std::u16string_view(version) != u"0.2") throw LeftToLoader();
        break;
      }
      case Element::kDocument: {
        const std::string docName = Text(attributes, u"Name"), path = Text(attributes, u"FilePath"),
                          type = Text(attributes, u"Type"), uuid = Text(attributes, u"SourceUuid");
        currentDocument_ = FindOrAddDocument(Text(attributes, u"Identifier"), &docName, &path, &type, &uuid);
        break;
      }
      case Element::kExposition:
        if (currentDocument_ != kNone) s_.documents[currentDocument_].exposition = true;
        break;
      case Element::kIssuedFrom:
        mode_ = kDocumentMode;
        break;
      case Element::kDocLink:
        if (outsideAppObject_) {
          const XMLCh* id = attributes.getValue(u"Id");
          if (currentDocument_ == kNone || !id) break;
          std::string target;
          AppendUtf8(target, id, std::char_traits<char16_t>::length(id));
          const std::string type = Text(attributes, u"Type");
          const size_t d = FindOrAddDocument(std::move(target), nullptr, nullptr, &type, nullptr);
          if (mode_ == kDocumentMode)
            s_.documents[currentDocument_].issuedFrom = d;
          else
            s_.documents[currentDocument_].pointsTo.push_back(d);
        } else if (currentLink_ != kNone) {
          Link().docLink = ObjectLink(attributes);
        }
        break;
      case Element::kRoot: {
        std::string rootName = Text(attributes, u"Name"), identifier = Text(attributes, u"Identifier");
        const size_t r = FindOrAddReference(identifier, &rootName);
        currentReference_ = r;
        mode_ = kReferenceMode;  // the top product's attributes stand directly under "Root"
        size_t c = FindComponent(identifier);
        if (c == kNone) c = AddComponent(std::move(identifier), std::move(rootName));
        currentComponent_ = c;
        s_.components[c].reference = r;
        componentStack_.push_back(c);
        s_.root = c;
        break;
      }
      case Element::kReference: {
        std::string refName = Text(attributes, u"Name");
        currentReference_ = FindOrAddReference(Text(attributes, u"Identifier"), &refName);
        mode_ = kReferenceMode;
        break;
      }
      case Element::kRep:
        if (currentReference_ != kNone) {
          auto& reps = s_.references[currentReference_].reps;
          reps.push_back({Text(attributes, u"Identifier"), Text(attributes, u"Name"), std::nullopt});
          currentRepOwner_ = currentReference_;
          currentRep_ = reps.size() - 1;
        }
        break;
      case Element::kShape:
        if (currentRep_ != kNone) {
          s_.references[currentRepOwner_].reps[currentRep_].shape =
              ModelShape{Text(attributes, u"Id"), Text(attributes, u"Type")};
        }
        break;
      case Element::kAttribute: {
        const bool forReference = mode_ == kReferenceMode && currentReference_ != kNone;
        const bool forAppObject = mode_ == kAppObjectMode && currentAppObject_ != kNone;
        const bool forDocument = mode_ == kDocumentMode && currentDocument_ != kNone;
        if (!forReference && !forAppObject && !forDocument) break;
        ebom::Attribute a{Text(attributes, u"Name"), Text(attributes, u"Value"), std::string()};
        if (forDocument) {
          a.type = "String";
          s_.documents[currentDocument_].attributes.push_back(std::move(a));
        } else if (forReference) {
          a.type = Text(attributes, u"Type");
          s_.references[currentReference_].attributes.push_back(std::move(a));
        } else {
          a.type = Text(attributes, u"Type");
          s_.appObjects[currentAppObject_].attributes.push_back(std::move(a));
        }
        break;
      }
      case Element::kChild: {
        if (componentStack_.empty()) currentComponent_ = kNone;
        const size_t c = AddComponent(Text(attributes, u"Identifier"), Text(attributes, u"Name"));
        if (currentComponent_ != kNone) s_.components[currentComponent_].children.push_back(c);
        currentComponent_ = c;
        componentStack_.push_back(c);
        break;
      }
      case Element::kRefLink:
        // The loader looks the reference up at the next event that can touch
        // its model; nothing in between does, so it finds this one.
        if (currentComponent_ != kNone)
          s_.components[currentComponent_].reference = FindOrAddReference(Text(attributes, u"Id"), nullptr);
        break;
      case Element::kPosition:
        position_ = ebom::kIdentity;
        break;
      case Element::kAppObject: {
        std::string id = Text(attributes, u"Identifier");
        size_t o = appObjectIds_.Find(id);
        if (o == kNone) {
          o = s_.appObjects.size();
          ebom::TechObject object;
          object.id = std::move(id);
          object.name = Text(attributes, u"Name");
          object.application = Text(attributes, u"Application");
          s_.appObjects.push_back(std::move(object));
          appObjectIds_.Add(s_.appObjects[o].id, o);
        }
        currentAppObject_ = o;
        mode_ = kAppObjectMode;
        outsideAppObject_ = false;
        break;
      }
      case Element::kPtdLink:
        if (currentAppObject_ != kNone) {
          auto& links = s_.appObjects[currentAppObject_].ptdLinks;
          ebom::PtdLink link;
          link.name = Text(attributes, u"Name");
          links.push_back(std::move(link));
          currentLinkOwner_ = currentAppObject_;
          currentLink_ = links.size() - 1;
          outsidePtdLink_ = false;
        }
        break;
      case Element::kPointedObject:
        if (currentLink_ != kNone) Link().pointedObject = Text(attributes, u"Id");
        break;
      case Element::kData:
        if (outsidePtdLink_) {
          if (currentAppObject_ != kNone)
            s_.appObjects[currentAppObject_].data.push_back(
                {Text(attributes, u"Application"), Text(attributes, u"Data")});
        } else if (currentLink_ != kNone) {
          Link().data = ebom::Data{Text(attributes, u"Application"), Text(attributes, u"Data")};
        }
        break;
      case Element::kOwner:
        if (currentAppObject_ != kNone) s_.appObjects[currentAppObject_].owner = ObjectLink(attributes);
        break;
      case Element::kValue:
        pendingValue_ = entry;
        valueText_.clear();
        break;
      case Element::kStructure:
      case Element::kOther:
        break;
    }
  }

  void endElement(const XMLCh* const name) override {
    Element element;
    if (openElements_.empty()) {
      int entry = 0;
      element = Classify(name, &entry);
    } else {
      element = openElements_.back();
      openElements_.pop_back();
    }
    switch (element) {
      case Element::kReference:
      case Element::kRoot:
        if (currentReference_ != kNone) Fit(s_.references[currentReference_].attributes);
        mode_ = kNoMode;
        break;
      case Element::kIssuedFrom:
        mode_ = kNoMode;
        break;
      case Element::kChild:
        if (componentStack_.empty()) break;
        Fit(s_.components[componentStack_.back()].children);
        componentStack_.pop_back();
        if (!componentStack_.empty()) currentComponent_ = componentStack_.back();
        break;
      case Element::kPosition:
        if (currentComponent_ != kNone) s_.components[currentComponent_].position = position_;
        break;
      case Element::kAppObject:
        mode_ = kNoMode;
        outsideAppObject_ = true;
        break;
      case Element::kPtdLink:
        outsidePtdLink_ = true;
        break;
      case Element::kValue:
        if (pendingValue_ < 0) break;
        if (!ReadPlainDecimal(valueText_.data(), valueText_.size(), position_[static_cast<size_t>(pendingValue_)]))
          throw LeftToLoader();
        pendingValue_ = -1;
        break;
      default:
        break;
    }
  }

  // What the copy of a model makes of it that the events do not say at once.
  void Finish() {
    // An attribute's type is that of the first attribute of its name in its
    // list (the loader's list finds types by name).
    auto firstTypes = [](std::vector<ebom::Attribute>& list) {
      for (size_t i = 1; i < list.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
          if (list[j].name == list[i].name) {
            list[i].type = list[j].type;
            break;
          }
        }
      }
    };
    for (ModelDocument& d : s_.documents) firstTypes(d.attributes);
    for (ModelReference& r : s_.references) firstTypes(r.attributes);
    for (ebom::TechObject& o : s_.appObjects) firstTypes(o.attributes);
    for (ModelComponent& c : s_.components) Fit(c.children);
    for (ModelReference& r : s_.references) Fit(r.attributes);
  }

 private:
  enum Mode { kNoMode, kReferenceMode, kAppObjectMode, kDocumentMode };

  // A list at its size once complete, as the copy of a model reserves it:
  // a million lists grown by doubling would hold a quarter more. Done at
  // the element's end, the room given back serves the texts that follow.
  template <class T>
  static void Fit(std::vector<T>& list) {
    if (list.capacity() > list.size()) list.shrink_to_fit();
  }

  ebom::PtdLink& Link() { return s_.appObjects[currentLinkOwner_].ptdLinks[currentLink_]; }

  static ebom::ObjectLink ObjectLink(xercesc::AttributeList& attributes) {
    return {Text(attributes, u"Id"), Text(attributes, u"SourceId"), Text(attributes, u"RelativeId"),
            Text(attributes, u"Type")};
  }

  // A found document takes each field given; a new one has the others empty.
  // The empty identifier names no document: it is always a new one.
  size_t FindOrAddDocument(std::string id, const std::string* name, const std::string* path, const std::string* type,
                           const std::string* uuid) {
    size_t d = id.empty() ? kNone : documentIds_.Find(id);
    if (d != kNone) {
      ModelDocument& found = s_.documents[d];
      if (name) found.name = *name;
      if (path) found.path = *path;
      if (type) found.type = *type;
      if (uuid) found.sourceUuid = *uuid;
      return d;
    }
    d = s_.documents.size();
    ModelDocument made;
    made.id = std::move(id);
    if (name) made.name = *name;
    if (path) made.path = *path;
    if (type) made.type = *type;
    if (uuid) made.sourceUuid = *uuid;
    s_.documents.push_back(std::move(made));
    if (!s_.documents[d].id.empty()) documentIds_.Add(s_.documents[d].id, d);
    return d;
  }

  // A found reference takes the name given (none: keeps its own).
  size_t FindOrAddReference(std::string id, const std::string* name) {
    size_t r = referenceIds_.Find(id);
    if (r != kNone) {
      if (name) s_.references[r].name = *name;
      return r;
    }
    r = s_.references.size();
    ModelReference made;
    made.id = std::move(id);
    if (name) made.name = *name;
    s_.references.push_back(std::move(made));
    referenceIds_.Add(s_.references[r].id, r);
    return r;
  }

  size_t AddComponent(std::string id, std::string name) {
    ModelComponent c;
    c.id = std::move(id);
    c.name = std::move(name);
    s_.components.push_back(std::move(c));
    return s_.components.size() - 1;
  }

  // The first component of an identifier; its index is brought up to date
  // only here, where a Root asks (once in most files).
  size_t FindComponent(const std::string& id) {
    for (; componentsIndexed_ < s_.components.size(); ++componentsIndexed_)
      componentIds_.Add(s_.components[componentsIndexed_].id, componentsIndexed_);
    return componentIds_.Find(id);
  }

  ModelSnapshot& s_;
  FirstOf documentIds_;
  FirstOf referenceIds_;
  FirstOf appObjectIds_;
  FirstOf componentIds_;
  size_t componentsIndexed_ = 0;

  size_t currentDocument_ = kNone;
  size_t currentComponent_ = kNone;
  size_t currentReference_ = kNone;
  size_t currentRepOwner_ = kNone, currentRep_ = kNone;    // a reference and its rep
  size_t currentAppObject_ = kNone;
  size_t currentLinkOwner_ = kNone, currentLink_ = kNone;  // an object and its PtdLink
  std::vector<size_t> componentStack_;
  std::vector<Element> openElements_;
  Mode mode_ = kNoMode;
  bool outsidePtdLink_ = true;
  bool outsideAppObject_ = true;
  int pendingValue_ = -1;  // entry of the open value element, -1 for none
  std::string valueText_;
  ebom::Position position_ = ebom::kIdentity;
};

}  // namespace

bool ReadSnapshotEvents(int fd, const std::string& name, ModelSnapshot& snapshot, VEKLoadDiagnostic& diagnostic) {
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  xercesc::Parser* created = nullptr;
  VEKXMLParser::CreateSAXParser(created, 0);
  std::unique_ptr<xercesc::Parser> parser(created);
  if (!parser) return false;
  VEKCheckedInput input(diagnostic);
  if (!input.UseDescriptor(fd, VEKUtf8ToUtf16(name))) return false;
  // Room for the components of a file of the export's layout (some 570
  // bytes an instance), so that the largest registry is not moved as it grows.
  snapshot.components.reserve(static_cast<size_t>(st.st_size) / 512);
  Reader reader(snapshot);
  parser->setDocumentHandler(&reader);
  parser->setErrorHandler(&input.ErrorsTo(nullptr));
  try {
    parser->parse(input.Source());
  } catch (const LeftToLoader&) {
    return false;
  } catch (const xercesc::SAXException&) {
    return false;
  } catch (const xercesc::XMLException&) {
    return false;
  } catch (const xercesc::OutOfMemoryException&) {
    throw std::bad_alloc();
  }
  if (!input.Conclude(false)) return false;
  reader.Finish();
  return true;
}

}  // namespace ebomkit
