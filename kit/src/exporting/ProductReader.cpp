#include "ebomkit/ProductReader.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "VEKUnicodeString.h"
#include "ebomkit/Progress.h"
#include "ebomkit/TextIndex.h"
#include "ebomkit/ReadingInput.h"
#include "ebomkit/ToolError.h"
#include "exporting/JsonPointer.h"
#include "exporting/ProductStream.h"

namespace ebomkit {
namespace {

using nlohmann::json;

// A value of the document with its JSON pointer; every check failure names it.
class Value {
 public:
  Value(const json& value, std::string where, const std::string& file)
      : json_(value), where_(std::move(where)), file_(file) {}

  const std::string& Where() const { return where_; }
  const std::string& File() const { return file_; }
  const json& Json() const { return json_; }

  [[noreturn]] void Fail(const std::string& reason) const {
    throw ToolError(file_ + ": " + (where_.empty() ? "/" : where_) + ": " + reason);
  }

  // The value must be an object whose members are all among allowed.
  void ExpectObject(std::initializer_list<const char*> allowed) const {
    if (!json_.is_object()) Fail("expected an object");
    for (const auto& item : json_.items()) {
      bool known = false;
      for (const char* name : allowed) known = known || item.key() == name;
      if (!known) Member(item.key()).Fail("unknown member \"" + item.key() + "\"");
    }
  }

  bool Has(const std::string& key) const { return json_.contains(key); }

  Value Member(const std::string& key) const {
    return Value(json_.at(key), where_ + "/" + PointerToken(key), file_);
  }

  Value Required(const std::string& key) const {
    if (!Has(key)) Fail("missing member \"" + key + "\"");
    return Member(key);
  }

  std::string Text() const {
    if (!json_.is_string()) Fail("expected a string");
    std::string text = json_.get<std::string>();
    CheckXmlText(text, "the string");
    return text;
  }

  // The export refuses a text that an XML file cannot hold; refused here, the
  // message names the value. A NUL would otherwise cut the text short.
  void CheckXmlText(const std::string& text, const std::string& what) const {
    const std::u16string units = VEKUtf8ToUtf16(text);
    const size_t bad = VEKFindNonXmlChar(units);
    if (bad == std::u16string::npos) return;
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(units[bad]));
    Fail(what + " holds " + code + ", a character that an E-BOM file cannot hold");
  }

  std::string RequiredText(const std::string& key, bool allowEmpty = false) const {
    std::string text = Required(key).Text();
    if (!allowEmpty && text.empty()) Member(key).Fail("must not be empty");
    return text;
  }

  OptionalText OptionalString(const std::string& key) const {
    if (!Has(key)) return std::nullopt;
    return Member(key).Text();
  }

  // The elements of an optional array member; none when it is absent.
  std::vector<Value> Items(const std::string& key) const {
    if (!Has(key)) return {};
    return Member(key).Items();
  }

  // The elements of this value, which must be an array.
  std::vector<Value> Items() const {
    if (!json_.is_array()) Fail("expected an array");
    std::vector<Value> items;
    for (size_t i = 0; i < json_.size(); ++i) items.emplace_back(json_[i], where_ + "/" + std::to_string(i), file_);
    return items;
  }

  double Number() const {
    if (!json_.is_number()) Fail("expected a number");
    double value = json_.get<double>();
    if (!std::isfinite(value)) Fail("expected a finite number");
    return value;
  }

  int Integer() const {
    if (!json_.is_number_integer()) Fail("expected an integer");
    auto value = json_.get<long long>();
    if (json_.is_number_unsigned() && json_.get<unsigned long long>() >
                                          static_cast<unsigned long long>(std::numeric_limits<int>::max())) {
      Fail("integer out of range");
    }
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
      Fail("integer out of range");
    }
    return static_cast<int>(value);
  }

 private:
  const json& json_;
  std::string where_;
  const std::string& file_;
};

ebom::Position ReadPosition(const Value& v) {
  if (!v.Json().is_array() || v.Json().size() != 12) v.Fail("expected an array of 12 numbers");
  std::vector<Value> items = v.Items();
  ebom::Position p{};
  for (size_t i = 0; i < 12; ++i) p[i] = items[i].Number();
  return p;
}

std::vector<TypedAttribute> ReadTypedAttributes(const Value& owner) {
  std::vector<TypedAttribute> out;
  for (const Value& a : owner.Items("attributes")) {
    a.ExpectObject({"name", "value", "type"});
    TypedAttribute attribute;
    attribute.name = a.RequiredText("name");
    attribute.value = a.RequiredText("value");
    attribute.type = a.OptionalString("type").value_or("");
    attribute.where = a.Where();
    out.push_back(std::move(attribute));
  }
  return out;
}

// Refuses a name given twice among attributes that the component keys by
// name: it refuses a second product attribute of a name, and keeps the first
// value of a document attribute and drops the second without a word.
template <class Attribute>
void RefuseRepeatedNames(const std::vector<Attribute>& attributes, const std::string& file, const char* what) {
  std::map<std::string, std::string> first;
  for (const Attribute& a : attributes) {
    auto [at, added] = first.emplace(a.name, a.where);
    if (!added) {
      throw ToolError(file + ": " + a.where + ": " + what + " \"" + a.name + "\" is given twice (first at " +
                      at->second + ")");
    }
  }
}

std::vector<DocumentAttribute> ReadDocumentAttributes(const Value& owner, const std::string& key) {
  std::vector<DocumentAttribute> out;
  for (const Value& a : owner.Items(key)) {
    a.ExpectObject({"name", "value"});
    out.push_back({a.RequiredText("name"), a.RequiredText("value"), a.Where()});
  }
  RefuseRepeatedNames(out, owner.File(), "document attribute");
  // The component places document attributes below the "IssuedFrom" link made
  // last; without a link of this entry they would land on another document.
  if (!out.empty() && !owner.Has("issuedFrom")) {
    owner.Member(key).Fail("document attributes need \"issuedFrom\"");
  }
  return out;
}

Instance ReadInstance(const Value& v, bool top) {
  Instance instance;
  instance.where = v.Where();
  if (top) {
    v.ExpectObject({"reference", "id", "name"});
  } else {
    v.ExpectObject({"kind", "reference", "id", "name", "position"});
  }
  std::string kind = v.Has("kind") ? v.Member("kind").Text() : "instance";
  if (kind == "coordinateSystem") {
    if (v.Has("reference")) v.Member("reference").Fail("a coordinate system has no reference");
    instance.kind = InstanceKind::CoordinateSystem;
    instance.id = v.RequiredText("id");
    instance.name = v.RequiredText("name");
    instance.position = ReadPosition(v.Required("position"));
    return instance;
  }
  if (kind != "instance") v.Member("kind").Fail("expected \"instance\" or \"coordinateSystem\"");
  instance.reference = v.RequiredText("reference");
  instance.id = v.OptionalString("id");
  instance.name = v.OptionalString("name");
  if (v.Has("position")) instance.position = ReadPosition(v.Member("position"));
  return instance;
}

Reference ReadReference(const Value& v, const std::string& name) {
  v.ExpectObject({"kind", "document", "issuedFrom", "documentAttributes", "attributes",
                  "representations", "instances"});
  Reference reference;
  reference.name = name;
  reference.where = v.Where();
  std::string kind = v.RequiredText("kind");
  if (kind == "assembly") {
    reference.kind = InstanceKind::Assembly;
  } else if (kind == "part") {
    reference.kind = InstanceKind::Part;
  } else {
    v.Member("kind").Fail("expected \"assembly\" or \"part\"");
  }
  reference.document = v.OptionalString("document");
  if (reference.document && reference.document->empty()) v.Member("document").Fail("must not be empty");
  reference.issuedFrom = v.OptionalString("issuedFrom");
  if (reference.issuedFrom && !reference.document) {
    v.Member("issuedFrom").Fail("\"issuedFrom\" needs \"document\"");
  }
  reference.documentAttributes = ReadDocumentAttributes(v, "documentAttributes");
  reference.attributes = ReadTypedAttributes(v);
  RefuseRepeatedNames(reference.attributes, v.File(), "attribute");
  for (const Value& r : v.Items("representations")) {
    r.ExpectObject({"path", "issuedFrom", "documentAttributes"});
    RepresentationFile file;
    file.path = r.RequiredText("path");
    file.issuedFrom = r.OptionalString("issuedFrom");
    file.documentAttributes = ReadDocumentAttributes(r, "documentAttributes");
    file.where = r.Where();
    reference.representations.push_back(std::move(file));
  }
  if (reference.kind == InstanceKind::Part && v.Has("instances")) {
    v.Member("instances").Fail("a part has no instances");
  }
  for (const Value& i : v.Items("instances")) reference.instances.push_back(ReadInstance(i, false));
  return reference;
}

DocumentSource ReadSource(const Value& v) {
  v.ExpectObject({"path", "firstQualifier", "secondQualifier"});
  return {v.RequiredText("path"), v.OptionalString("firstQualifier"), v.OptionalString("secondQualifier")};
}

DocumentNode ReadDocumentNode(const Value& v, int depth) {
  if (depth > ProductReader::kMaxDepth) v.Fail(ProductReader::TooDeep("documents"));
  v.ExpectObject({"kind", "path", "identifier", "name", "type", "source", "documents"});
  DocumentNode node;
  node.where = v.Where();
  std::string kind = v.RequiredText("kind");
  if (kind != "assembly" && kind != "part") v.Member("kind").Fail("expected \"assembly\" or \"part\"");
  node.assembly = kind == "assembly";
  node.path = v.RequiredText("path");
  node.identifier = v.OptionalString("identifier");
  node.name = v.OptionalString("name");
  node.type = v.OptionalString("type");
  if (v.Has("source")) node.source = ReadSource(v.Member("source"));
  if (!node.assembly && v.Has("documents")) v.Member("documents").Fail("a part document has no documents");
  for (const Value& child : v.Items("documents")) node.documents.push_back(ReadDocumentNode(child, depth + 1));
  return node;
}

// The items of an optional list that a load keeps one of: the E-BOM reader
// keeps the last owner of a technological object and the last document link,
// pointed object and data entry of a PtdLink, so a second entry would be lost.
std::vector<Value> AtMostOne(const Value& owner, const std::string& key, const char* what, const char* per) {
  std::vector<Value> items = owner.Items(key);
  if (items.size() > 1) {
    items[1].Fail(std::string("at most one ") + what + " per " + per +
                  ": loading an E-BOM file keeps only the last one");
  }
  return items;
}

ObjectLink ReadObjectLink(const Value& v) {
  v.ExpectObject({"id", "sourceId", "relativeId", "type"});
  return {v.RequiredText("id", true), v.OptionalString("sourceId"), v.OptionalString("relativeId"),
          v.OptionalString("type"), v.Where()};
}

std::vector<ApplicationData> ReadData(const Value& owner) {
  std::vector<ApplicationData> out;
  for (const Value& d : owner.Items("data")) {
    d.ExpectObject({"application", "data"});
    out.push_back({{d.RequiredText("application", true), d.RequiredText("data", true)}, d.Where()});
  }
  return out;
}

AppObject ReadAppObject(const Value& v) {
  v.ExpectObject({"identifier", "name", "application", "sourceId", "alias", "owners", "attributes", "data",
                  "ptdLinks"});
  AppObject object;
  object.where = v.Where();
  object.identifier = v.RequiredText("identifier");
  object.name = v.RequiredText("name", true);
  object.application = v.RequiredText("application", true);
  object.sourceId = v.OptionalString("sourceId");
  object.alias = v.OptionalString("alias");
  for (const Value& o : AtMostOne(v, "owners", "owner", "technological object")) {
    object.owners.push_back(ReadObjectLink(o));
  }
  object.attributes = ReadTypedAttributes(v);
  object.data = ReadData(v);
  for (const Value& l : v.Items("ptdLinks")) {
    l.ExpectObject({"name", "timeStamp", "syncTimeStamp", "docLinks", "pointedObjects", "attributes", "data"});
    PtdLink link;
    link.where = l.Where();
    link.name = l.RequiredText("name", true);
    link.timeStamp = l.OptionalString("timeStamp");
    link.syncTimeStamp = l.OptionalString("syncTimeStamp");
    for (const Value& d : AtMostOne(l, "docLinks", "document link", "PtdLink")) {
      link.docLinks.push_back(ReadObjectLink(d));
    }
    for (const Value& p : AtMostOne(l, "pointedObjects", "pointed object", "PtdLink")) {
      link.pointedObjects.push_back(ReadObjectLink(p));
    }
    link.attributes = ReadTypedAttributes(l);
    AtMostOne(l, "data", "data entry", "PtdLink");
    link.data = ReadData(l);
    object.ptdLinks.push_back(std::move(link));
  }
  return object;
}

LinkEnd ReadLinkEnd(const Value& v) {
  v.ExpectObject({"name", "data"});
  return {v.RequiredText("name", true), v.RequiredText("data", true)};
}

CoordinateSystemConstraint ReadConstraint(const Value& v) {
  v.ExpectObject({"id", "name", "firstLink", "secondLink", "offset", "firstOrientation", "secondOrientation"});
  CoordinateSystemConstraint c;
  c.where = v.Where();
  c.id = v.RequiredText("id");
  c.name = v.RequiredText("name", true);
  c.firstLink = ReadLinkEnd(v.Required("firstLink"));
  c.secondLink = ReadLinkEnd(v.Required("secondLink"));
  c.offset = v.Has("offset") ? v.Member("offset").Number() : 0.0;
  c.firstOrientation = v.Has("firstOrientation") ? v.Member("firstOrientation").Integer() : 1;
  c.secondOrientation = v.Has("secondOrientation") ? v.Member("secondOrientation").Integer() : 1;
  return c;
}

// Checks that every instance names a described reference, that no assembly
// contains itself, and that the expanded tree stays within the limits; sets
// the kind of every instance from its reference. A reference's own instances
// are resolved and checked on its first visit; a later visit of the same
// reference only walks them, counting and watching depth and cycles, so the
// first failure is the same as if each visit checked everything again.
class TreeCheck {
 public:
  TreeCheck(ProductDescription& product, const std::string& file) : product_(product), file_(file) {}

  void Run() { Walk(product_.product, Resolve(product_.product), 0); }

 private:
  // A reference by the number of its name; none for a coordinate system.
  using Number = uint32_t;
  static constexpr Number kNoReference = UINT32_MAX;

  struct Visit {
    bool open = false;
    bool checked = false;
    std::vector<Number> children;
  };

  void Fail(const std::string& where, const std::string& reason) const {
    throw ToolError(file_ + ": " + where + ": " + reason);
  }

  // Through a flat index of the names, built on the first call: the ordered
  // map's string compares, and a node-based hash's cache misses at a
  // hundred thousand references, cost more than the rest of the check.
  Number Resolve(Instance& instance) {
    if (references_.empty()) {
      references_.reserve(product_.references.size());
      for (auto& [name, reference] : product_.references) {
        byName_.Insert(name);
        references_.push_back(&reference);
      }
      visits_.resize(references_.size());
    }
    size_t found = byName_.Find(instance.reference);
    if (found == TextIndex<char>::kNone) {
      Fail(instance.where + "/reference", "no reference \"" + instance.reference + "\" in /references");
    }
    instance.kind = references_[found]->kind;
    return static_cast<Number>(found);
  }

  // The first child whose identifier an earlier child of the same assembly
  // has, or none: a repeated identifier below one assembly is merged into
  // the first instance by the component, which would lose this one.
  static size_t FirstRepeatedId(const std::vector<Instance>& children) {
    constexpr size_t kCompareAll = 32;
    if (children.size() <= kCompareAll) {
      for (size_t i = 1; i < children.size(); ++i) {
        if (!children[i].id) continue;
        for (size_t j = 0; j < i; ++j) {
          if (children[j].id && *children[j].id == *children[i].id) return i;
        }
      }
      return children.size();
    }
    std::set<std::string_view> ids;
    for (size_t i = 0; i < children.size(); ++i) {
      if (children[i].id && !ids.insert(*children[i].id).second) return i;
    }
    return children.size();
  }

  void Walk(const Instance& instance, Number number, int depth) {
    if (++count_ > ProductReader::kMaxInstances) {
      Fail(instance.where, "the expanded product holds more than " +
                               std::to_string(ProductReader::kMaxInstances) + " instances");
    }
    if (instance.kind == InstanceKind::CoordinateSystem) return;
    if (depth > ProductReader::kMaxDepth) Fail(instance.where, ProductReader::TooDeep("assemblies"));
    Reference* reference = references_[number];
    Visit& visit = visits_[number];
    if (visit.open) Fail(instance.where, "assembly \"" + reference->name + "\" contains itself");
    visit.open = true;
    if (visit.checked) {
      for (size_t i = 0; i < reference->instances.size(); ++i) {
        Walk(reference->instances[i], visit.children[i], depth + 1);
      }
    } else {
      const size_t repeated = FirstRepeatedId(reference->instances);
      visit.children.reserve(reference->instances.size());
      for (size_t i = 0; i < reference->instances.size(); ++i) {
        Instance& child = reference->instances[i];
        if (i == repeated) {
          Fail(child.where + "/id", "instance id \"" + *child.id + "\" is used twice in this assembly");
        }
        Number resolved = child.kind != InstanceKind::CoordinateSystem ? Resolve(child) : kNoReference;
        visit.children.push_back(resolved);
        Walk(child, resolved, depth + 1);
      }
      visit.checked = true;
    }
    visit.open = false;
  }

  ProductDescription& product_;
  const std::string& file_;
  // By the number of the reference's name.
  TextIndex<char> byName_;
  std::vector<Reference*> references_;
  std::vector<Visit> visits_;
  long count_ = 0;
};

// Follows the JSON pointer of the value being read, so that a value the
// parser refuses past the syntax (a number too large for a double, such as
// 1e400) is named by its place like every other input error.
class PointerTracker : public nlohmann::json_sax<json> {
 public:
  bool null() override { return Value(); }
  bool boolean(bool) override { return Value(); }
  bool number_integer(number_integer_t) override { return Value(); }
  bool number_unsigned(number_unsigned_t) override { return Value(); }
  bool number_float(number_float_t, const string_t&) override { return Value(); }
  bool string(string_t&) override { return Value(); }
  bool binary(binary_t&) override { return Value(); }
  bool start_object(std::size_t) override {
    levels_.push_back({false, 0, ""});
    return true;
  }
  bool key(string_t& key) override {
    levels_.back().key = key;
    return true;
  }
  bool end_object() override {
    levels_.pop_back();
    return Value();
  }
  bool start_array(std::size_t) override {
    levels_.push_back({true, 0, ""});
    return true;
  }
  bool end_array() override {
    levels_.pop_back();
    return Value();
  }
  bool parse_error(std::size_t, const std::string& token, const nlohmann::detail::exception&) override {
    for (const Level& l : levels_) where_ += "/" + (l.array ? std::to_string(l.index) : PointerToken(l.key));
    token_ = token;
    return false;
  }

  // The pointer of the refused value ("/" for the whole document) and its text.
  std::string Where() const { return where_.empty() ? "/" : where_; }
  const std::string& Token() const { return token_; }

 private:
  struct Level {
    bool array;
    size_t index;
    std::string key;
  };
  bool Value() {
    if (!levels_.empty() && levels_.back().array) ++levels_.back().index;
    return true;
  }
  std::vector<Level> levels_;
  std::string where_;
  std::string token_;
};

}  // namespace

std::string ProductReader::TooDeep(const std::string& what) {
  return what + " nested more than " + std::to_string(kMaxDepth) + " levels deep";
}

ProductDescription ProductReader::ReadFile(const std::string& path) {
  ReadingInput input(path);
  ReadProgress reading(input.Descriptor(), input.Name());
  std::string text = ReadToEnd(input.Descriptor(), input.Name());
  reading.Stop();
  PhaseProgress parsing(input.Name(), "checking the product", "checked the product");
  return ReadText(text, input.Name());
}

ProductDescription ProductReader::ReadText(const std::string& text, const std::string& fileName) {
  ProductDescription product;
  if (ReadProductStreaming(text, fileName, product)) return product;
  return ReadTextThroughTree(text, fileName);
}

bool ProductReader::ReadStreaming(const std::string& text, const std::string& fileName, ProductDescription& product) {
  return ReadProductStreaming(text, fileName, product);
}

ProductDescription ProductReader::ReadTextThroughTree(const std::string& text, const std::string& fileName) {
  json document;
  try {
    document = json::parse(text);
  } catch (const json::parse_error& e) {
    // An E-BOM file given where a product belongs: say what it is and what reads it.
    const size_t first = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (first != std::string::npos && text[first] == '<' && text.find("<E-BOM", first) != std::string::npos) {
      throw ToolError(fileName + ": this is an E-BOM file, not a JSON product; to read it use ebom show (or inspect, "
                                 "bom, validate)");
    }
    std::string what = e.what();
    // Drop the library's "[json.exception.parse_error.101] " prefix.
    auto close = what.find("] ");
    throw ToolError(fileName + ": not valid JSON: " + (close == std::string::npos ? what : what.substr(close + 2)));
  } catch (const json::out_of_range&) {
    // Well-formed, but a number has no double: name its place.
    PointerTracker tracker;
    json::sax_parse(text, &tracker);
    throw ToolError(fileName + ": " + tracker.Where() + ": the number " + tracker.Token() +
                    " is out of range (beyond about 1.8e308)");
  }
  Value root(document, "", fileName);
  root.ExpectObject({"$schema", "product", "references", "documents", "issuedDocuments", "techObjects"});

  ProductDescription product;
  product.product = ReadInstance(root.Required("product"), true);
  Value references = root.Required("references");
  if (!references.Json().is_object()) references.Fail("expected an object");
  for (const auto& item : references.Json().items()) {
    references.Member(item.key()).CheckXmlText(item.key(), "the reference name");
    product.references.emplace(item.key(), ReadReference(references.Member(item.key()), item.key()));
  }
  for (const Value& d : root.Items("documents")) product.documents.push_back(ReadDocumentNode(d, 0));
  for (const Value& d : root.Items("issuedDocuments")) {
    d.ExpectObject({"path", "issuedFrom", "identifier", "name", "attributes"});
    IssuedDocument issued;
    issued.where = d.Where();
    issued.path = d.RequiredText("path");
    issued.issuedFrom = d.OptionalString("issuedFrom");
    issued.identifier = d.OptionalString("identifier");
    issued.name = d.OptionalString("name");
    issued.attributes = ReadDocumentAttributes(d, "attributes");
    product.issuedDocuments.push_back(std::move(issued));
  }
  if (root.Has("techObjects")) {
    Value tech = root.Member("techObjects");
    tech.ExpectObject({"coordinateSystemConstraints", "appObjects"});
    for (const Value& c : tech.Items("coordinateSystemConstraints")) product.constraints.push_back(ReadConstraint(c));
    for (const Value& o : tech.Items("appObjects")) product.appObjects.push_back(ReadAppObject(o));
    // Identifiers are unique among the technological objects of a file; the
    // component refuses the second one.
    std::map<std::string, std::string> first;
    auto unique = [&](const std::string& id, const std::string& where) {
      auto [at, added] = first.emplace(id, where);
      if (!added) {
        throw ToolError(fileName + ": " + where + ": the technological object \"" + id +
                        "\" is given twice (first at " + at->second + ")");
      }
    };
    for (const CoordinateSystemConstraint& c : product.constraints) unique(c.id, c.where + "/id");
    for (const AppObject& o : product.appObjects) unique(o.identifier, o.where + "/identifier");
  }
  CheckTree(product, fileName);
  return product;
}

namespace {

// The component sets a tree entry's source key on the document it finds by
// the entry's key; an entry whose identifier is given empty is filed under no
// key it could find, and the export would write a second document for the
// source. Refused, naming the identifier.
void CheckSourcesFindable(const std::vector<DocumentNode>& nodes, const std::string& fileName) {
  for (const DocumentNode& node : nodes) {
    if (node.source && node.identifier && node.identifier->empty()) {
      throw ToolError(fileName + ": " + node.where +
                      "/identifier: an empty identifier with a source: the source key would go to a second "
                      "document; leave the identifier out or give it a text");
    }
    CheckSourcesFindable(node.documents, fileName);
  }
}

}  // namespace

void ProductReader::CheckTree(ProductDescription& product, const std::string& fileName) {
  CheckSourcesFindable(product.documents, fileName);
  TreeCheck(product, fileName).Run();
}

}  // namespace ebomkit
