#include "exporting/ProductStream.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <string_view>

#include <simdjson.h>

#include "VEKUnicodeString.h"
#include "ebomkit/ProductReader.h"
#include "ebomkit/ToolError.h"
#include "exporting/JsonPointer.h"

namespace ebomkit {
namespace {

namespace od = simdjson::ondemand;

// Thrown inside the streaming read where the tree reader has to take over.
struct LeaveToTree {};

[[noreturn]] void Leave() { throw LeaveToTree(); }

template <class T>
T Get(simdjson::simdjson_result<T>&& result) {
  T value;
  if (std::move(result).get(value) != simdjson::SUCCESS) Leave();
  return value;
}

// A text that an XML file can hold (the tree reader's check): printable
// ASCII at once, any other through the same conversion and test.
void RequireXmlText(std::string_view text) {
  for (char c : text) {
    if (c < 0x20 || c > 0x7E) {
      if (VEKFindNonXmlChar(VEKUtf8ToUtf16(std::string(text))) != std::u16string::npos) Leave();
      return;
    }
  }
}

// The numbers as the tree reader has them: a token without fraction or
// exponent is an integer (-0 among them, which is 0) that converts to a
// double; any other is read with correct rounding. Whatever the tree reader
// would read otherwise (an integer beyond 64 bits, a value beyond a
// double's range either way) is left to it.
struct Number {
  bool integer = false;
  long long whole = 0;  // when integer and it fits
  double value = 0;
};

// The token of a scalar without the white space that follows it. What
// follows a value inside an object or an array is a comma or its end: the
// parser does not look when it steps over a value read in place, and would
// take a colon there for the end of a key and skip on without checking.
std::string_view Token(od::value& v) {
  std::string_view token = v.raw_json_token();
  const char next = token.data()[token.size()];  // in the padding at the end
  if (next != ',' && next != '}' && next != ']') Leave();
  while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' ||
                            token.back() == '\r')) {
    token.remove_suffix(1);
  }
  return token;
}

// Scans a JSON number, -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, in
// one pass: false when the token is not one, integer set when it has
// neither fraction nor exponent.
bool ScanJsonNumber(std::string_view t, bool& integer) {
  size_t i = 0;
  auto digits = [&] {
    size_t from = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i > from;
  };
  if (i < t.size() && t[i] == '-') ++i;
  if (i < t.size() && t[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  integer = true;
  if (i < t.size() && t[i] == '.') {
    ++i;
    integer = false;
    if (!digits()) return false;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    integer = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == t.size();
}

// The value is read from its token in place (the parser skips it after).
Number ReadNumber(od::value v) {
  std::string_view token = Token(v);
  Number n;
  if (!ScanJsonNumber(token, n.integer)) Leave();
  const char* first = token.data();
  const char* last = first + token.size();
  if (n.integer) {
    const bool negative = token.front() == '-';
    // Up to 18 digits fit a long long either way: summed directly.
    if (token.size() - negative <= 18) {
      long long whole = 0;
      for (const char* c = first + negative; c != last; ++c) whole = whole * 10 + (*c - '0');
      n.whole = negative ? -whole : whole;
      n.value = static_cast<double>(n.whole);
    } else if (negative) {
      auto [end, ec] = std::from_chars(first, last, n.whole);
      if (ec != std::errc() || end != last) Leave();
      n.value = static_cast<double>(n.whole);
    } else {
      unsigned long long u = 0;
      auto [end, ec] = std::from_chars(first, last, u);
      if (ec != std::errc() || end != last) Leave();
      n.value = static_cast<double>(u);
      n.whole = u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())
                    ? std::numeric_limits<long long>::max()
                    : static_cast<long long>(u);
    }
    return n;
  }
  auto [end, ec] = std::from_chars(first, last, n.value);
  if (ec != std::errc() || end != last || !std::isfinite(n.value)) Leave();
  return n;
}

// A string's text: one without escapes straight from the input (its UTF-8
// and its lack of raw control characters checked with the whole input),
// any other through the parser's unescaping.
std::string_view StringOf(od::value v) {
  std::string_view token = Token(v);
  if (token.size() >= 2 && token.front() == '"' && token.back() == '"' &&
      token.find('\\', 1) == std::string_view::npos) {
    return token.substr(1, token.size() - 2);
  }
  return Get(v.get_string());
}

// A member's key: one without escapes straight from the input, up to its
// closing quote (stage one has checked the string whole), any other
// through the parser's unescaping.
std::string_view KeyOf(od::field& f) {
  const char* start = f.key().raw();
  const char* c = start;
  while (*c != '"' && *c != '\\') ++c;
  if (*c == '"') return std::string_view(start, static_cast<size_t>(c - start));
  return Get(f.unescaped_key());
}

// Deepest nesting read through here; a deeper value goes to the tree
// reader, which reads any depth without recursing.
constexpr int kMostNesting = 256;

// Every value read through, so that the syntax of a value the product
// ignores is checked as the tree reader checks it.
void ReadThrough(od::value v, int depth = 0) {
  if (depth > kMostNesting) Leave();
  switch (Get(v.type())) {
    case od::json_type::object:
      for (auto member : Get(v.get_object())) {
        od::field f = Get(std::move(member));
        Get(f.unescaped_key());
        ReadThrough(f.value(), depth + 1);
      }
      break;
    case od::json_type::array:
      for (auto item : Get(v.get_array())) ReadThrough(Get(std::move(item)), depth + 1);
      break;
    case od::json_type::string:
      StringOf(v);
      break;
    case od::json_type::number:
      ReadNumber(v);
      break;
    case od::json_type::boolean:
      Get(v.get_bool());
      break;
    case od::json_type::null:
      if (!Get(v.is_null())) Leave();
      break;
  }
}

class Reader {
 public:
  explicit Reader(ProductDescription& product) : product_(product) {}

  void Read(od::document& document) {
    enum { kSchema, kProduct, kReferences, kDocuments, kIssued, kTech };
    static constexpr std::array<std::string_view, 6> names = {"$schema", "product", "references",
                                                            "documents", "issuedDocuments", "techObjects"};
    unsigned seen = Members(Get(document.get_object()), names, [&](size_t member, od::value v) {
      switch (member) {
        case kSchema: ReadThrough(v); break;
        case kProduct: product_.product = ReadInstance(v, true); break;
        case kReferences: ReadReferences(v); break;
        case kDocuments:
          Items(v, [&](od::value d) { product_.documents.push_back(ReadDocumentNode(d, 0)); });
          break;
        case kIssued: Items(v, [&](od::value d) { product_.issuedDocuments.push_back(ReadIssued(d)); }); break;
        case kTech: ReadTech(v); break;
      }
    });
    if (!(seen & (1u << kProduct)) || !(seen & (1u << kReferences))) Leave();
    // Past the root only its end: anything else is trailing content.
    const char* rest = nullptr;
    if (document.current_location().get(rest) != simdjson::OUT_OF_BOUNDS) Leave();
  }

 private:
  // The pointer of the value being read grows by one step for its lifetime.
  class Step {
   public:
    Step(Reader& reader, std::string_view token) : path_(reader.path_), size_(path_.size()) {
      path_ += '/';
      path_ += token;
    }
    Step(Reader& reader, size_t index) : path_(reader.path_), size_(path_.size()) {
      char digits[24];
      auto r = std::to_chars(digits, digits + sizeof digits, index);
      path_ += '/';
      path_.append(digits, r.ptr);
    }
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;
    ~Step() { path_.resize(size_); }

   private:
    std::string& path_;
    size_t size_;
  };

  // Calls read(member, value) for each member of the object v in order; a
  // member not among names, or one given twice, is left to the tree reader
  // (which refuses the one and keeps the last of the other). The bit mask
  // of the members given.
  template <size_t N, class Read>
  unsigned Members(od::object object, const std::array<std::string_view, N>& names, Read&& read) {
    static_assert(N <= 32, "one bit per member");
    unsigned seen = 0;
    for (auto member : object) {
      od::field f = Get(std::move(member));
      std::string_view key = KeyOf(f);
      size_t i = 0;
      while (i < N && names[i] != key) ++i;
      if (i == N || (seen & (1u << i))) Leave();
      seen |= 1u << i;
      Step step(*this, key);
      read(i, f.value());
    }
    return seen;
  }

  template <size_t N, class Read>
  unsigned Members(od::value v, const std::array<std::string_view, N>& names, Read&& read) {
    return Members(Get(v.get_object()), names, std::forward<Read>(read));
  }

  template <class Read>
  size_t Items(od::value v, Read&& read) {
    size_t index = 0;
    for (auto item : Get(v.get_array())) {
      Step step(*this, index++);
      read(Get(std::move(item)));
    }
    return index;
  }

  static std::string Text(od::value v) {
    std::string_view text = StringOf(v);
    RequireXmlText(text);
    return std::string(text);
  }

  static std::string NonEmpty(od::value v) {
    std::string text = Text(v);
    if (text.empty()) Leave();
    return text;
  }

  static double Finite(od::value v) { return ReadNumber(v).value; }

  static int Integer(od::value v) {
    Number n = ReadNumber(v);
    if (!n.integer || n.whole < std::numeric_limits<int>::min() || n.whole > std::numeric_limits<int>::max()) Leave();
    return static_cast<int>(n.whole);
  }

  static ebom::Position Position(od::value v) {
    ebom::Position p{};
    size_t count = 0;
    for (auto item : Get(v.get_array())) {
      od::value number = Get(std::move(item));
      if (count == p.size()) Leave();
      p[count++] = Finite(number);
    }
    if (count != p.size()) Leave();
    return p;
  }

  static bool Given(unsigned seen, int member) { return (seen & (1u << member)) != 0; }

  Instance ReadInstance(od::value v, bool top) {
    enum { kReference, kId, kName, kKind, kPosition };
    static constexpr std::array<std::string_view, 3> topNames = {"reference", "id", "name"};
    static constexpr std::array<std::string_view, 5> names = {"reference", "id", "name", "kind", "position"};
    Instance instance;
    instance.where = path_;
    std::string kind = "instance";
    auto read = [&](size_t member, od::value m) {
      switch (member) {
        case kReference: instance.reference = Text(m); break;
        case kId: instance.id = Text(m); break;
        case kName: instance.name = Text(m); break;
        case kKind: kind = Text(m); break;
        case kPosition: instance.position = Position(m); break;
      }
    };
    unsigned seen = top ? Members(v, topNames, read) : Members(v, names, read);
    if (kind == "coordinateSystem") {
      if (Given(seen, kReference) || !instance.id || instance.id->empty() || !instance.name ||
          instance.name->empty() || !instance.position) {
        Leave();
      }
      instance.kind = InstanceKind::CoordinateSystem;
      return instance;
    }
    if (kind != "instance" || !Given(seen, kReference) || instance.reference.empty()) Leave();
    return instance;
  }

  void ReadReferences(od::value v) {
    for (auto member : Get(v.get_object())) {
      od::field f = Get(std::move(member));
      std::string_view key = KeyOf(f);
      RequireXmlText(key);
      std::string name(key);
      Step step(*this, PointerToken(key));
      Reference reference = ReadReference(f.value(), name);
      // A name given twice: the tree reader keeps the last.
      if (!product_.references.emplace(std::move(name), std::move(reference)).second) Leave();
    }
  }

  std::vector<DocumentAttribute> ReadDocumentAttributes(od::value v) {
    enum { kName, kValue };
    static constexpr std::array<std::string_view, 2> names = {"name", "value"};
    std::vector<DocumentAttribute> out;
    Items(v, [&](od::value a) {
      DocumentAttribute attribute;
      attribute.where = path_;
      unsigned seen = Members(a, names, [&](size_t member, od::value m) {
        (member == kName ? attribute.name : attribute.value) = NonEmpty(m);
      });
      if (seen != 3u) Leave();
      out.push_back(std::move(attribute));
    });
    return out;
  }

  // The entries read into a list reused from one to the next and then moved
  // into one of their exact size: the records stay for the whole export,
  // and a list grown in place would leave the buffers it outgrew between
  // them.
  template <class T>
  static std::vector<T> Exact(std::vector<T>& scratch) {
    std::vector<T> out(std::make_move_iterator(scratch.begin()), std::make_move_iterator(scratch.end()));
    scratch.clear();
    return out;
  }

  std::vector<TypedAttribute> ReadTypedAttributes(od::value v) {
    enum { kName, kValue, kType };
    static constexpr std::array<std::string_view, 3> names = {"name", "value", "type"};
    std::vector<TypedAttribute>& out = attributes_;
    out.clear();
    Items(v, [&](od::value a) {
      TypedAttribute attribute;
      attribute.where = path_;
      unsigned seen = Members(a, names, [&](size_t member, od::value m) {
        switch (member) {
          case kName: attribute.name = NonEmpty(m); break;
          case kValue: attribute.value = NonEmpty(m); break;
          case kType: attribute.type = Text(m); break;
        }
      });
      if (!Given(seen, kName) || !Given(seen, kValue)) Leave();
      out.push_back(std::move(attribute));
    });
    return Exact(out);
  }

  // A name given twice among attributes that the component keys by name.
  template <class Attribute>
  static void RequireDistinctNames(const std::vector<Attribute>& attributes) {
    if (attributes.size() < 2) return;
    // A few compared pairwise, without the nodes of a map.
    constexpr size_t kCompareAll = 16;
    if (attributes.size() <= kCompareAll) {
      for (size_t i = 1; i < attributes.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
          if (attributes[j].name == attributes[i].name) Leave();
        }
      }
      return;
    }
    std::map<std::string_view, bool> names;
    for (const Attribute& a : attributes) {
      if (!names.emplace(a.name, true).second) Leave();
    }
  }

  Reference ReadReference(od::value v, const std::string& name) {
    enum { kKind, kDocument, kIssuedFrom, kDocumentAttributes, kAttributes, kRepresentations, kInstances };
    static constexpr std::array<std::string_view, 7> names = {
        "kind", "document", "issuedFrom", "documentAttributes", "attributes", "representations", "instances"};
    Reference reference;
    reference.name = name;
    reference.where = path_;
    std::string kind;
    unsigned seen = Members(v, names, [&](size_t member, od::value m) {
      switch (member) {
        case kKind: kind = Text(m); break;
        case kDocument: reference.document = NonEmpty(m); break;
        case kIssuedFrom: reference.issuedFrom = Text(m); break;
        case kDocumentAttributes: reference.documentAttributes = ReadDocumentAttributes(m); break;
        case kAttributes: reference.attributes = ReadTypedAttributes(m); break;
        case kRepresentations:
          Items(m, [&](od::value r) { reference.representations.push_back(ReadRepresentation(r)); });
          break;
        case kInstances:
          instances_.clear();
          Items(m, [&](od::value i) { instances_.push_back(ReadInstance(i, false)); });
          reference.instances = Exact(instances_);
          break;
      }
    });
    if (kind == "assembly") {
      reference.kind = InstanceKind::Assembly;
    } else if (kind == "part") {
      reference.kind = InstanceKind::Part;
      if (Given(seen, kInstances)) Leave();
    } else {
      Leave();
    }
    if (reference.issuedFrom && !reference.document) Leave();
    if (!reference.documentAttributes.empty() && !reference.issuedFrom) Leave();
    RequireDistinctNames(reference.documentAttributes);
    RequireDistinctNames(reference.attributes);
    return reference;
  }

  RepresentationFile ReadRepresentation(od::value v) {
    enum { kPath, kIssuedFrom, kDocumentAttributes };
    static constexpr std::array<std::string_view, 3> names = {"path", "issuedFrom", "documentAttributes"};
    RepresentationFile file;
    file.where = path_;
    unsigned seen = Members(v, names, [&](size_t member, od::value m) {
      switch (member) {
        case kPath: file.path = NonEmpty(m); break;
        case kIssuedFrom: file.issuedFrom = Text(m); break;
        case kDocumentAttributes: file.documentAttributes = ReadDocumentAttributes(m); break;
      }
    });
    if (!Given(seen, kPath)) Leave();
    if (!file.documentAttributes.empty() && !file.issuedFrom) Leave();
    RequireDistinctNames(file.documentAttributes);
    return file;
  }

  DocumentNode ReadDocumentNode(od::value v, int depth) {
    if (depth > ProductReader::kMaxDepth) Leave();
    enum { kKind, kPath, kIdentifier, kName, kType, kSource, kDocuments };
    static constexpr std::array<std::string_view, 7> names = {"kind", "path",   "identifier", "name",
                                                            "type", "source", "documents"};
    DocumentNode node;
    node.where = path_;
    std::string kind;
    unsigned seen = Members(v, names, [&](size_t member, od::value m) {
      switch (member) {
        case kKind: kind = Text(m); break;
        case kPath: node.path = NonEmpty(m); break;
        case kIdentifier: node.identifier = Text(m); break;
        case kName: node.name = Text(m); break;
        case kType: node.type = Text(m); break;
        case kSource: node.source = ReadSource(m); break;
        case kDocuments:
          Items(m, [&](od::value d) { node.documents.push_back(ReadDocumentNode(d, depth + 1)); });
          break;
      }
    });
    if (kind != "assembly" && kind != "part") Leave();
    node.assembly = kind == "assembly";
    if (!Given(seen, kPath) || (!node.assembly && Given(seen, kDocuments))) Leave();
    return node;
  }

  DocumentSource ReadSource(od::value v) {
    enum { kPath, kFirst, kSecond };
    static constexpr std::array<std::string_view, 3> names = {"path", "firstQualifier", "secondQualifier"};
    DocumentSource source;
    unsigned seen = Members(v, names, [&](size_t member, od::value m) {
      switch (member) {
        case kPath: source.path = NonEmpty(m); break;
        case kFirst: source.firstQualifier = Text(m); break;
        case kSecond: source.secondQualifier = Text(m); break;
      }
    });
    if (!Given(seen, kPath)) Leave();
    return source;
  }

  IssuedDocument ReadIssued(od::value v) {
    enum { kPath, kIssuedFrom, kIdentifier, kName, kAttributes };
    static constexpr std::array<std::string_view, 5> names = {"path", "issuedFrom", "identifier", "name",
                                                            "attributes"};
    IssuedDocument issued;
    issued.where = path_;
    unsigned seen = Members(v, names, [&](size_t member, od::value m) {
      switch (member) {
        case kPath: issued.path = NonEmpty(m); break;
        case kIssuedFrom: issued.issuedFrom = Text(m); break;
        case kIdentifier: issued.identifier = Text(m); break;
        case kName: issued.name = Text(m); break;
        case kAttributes: issued.attributes = ReadDocumentAttributes(m); break;
      }
    });
    if (!Given(seen, kPath)) Leave();
    if (!issued.attributes.empty() && !issued.issuedFrom) Leave();
    RequireDistinctNames(issued.attributes);
    return issued;
  }

  void ReadTech(od::value v) {
    static constexpr std::array<std::string_view, 2> names = {"coordinateSystemConstraints", "appObjects"};
    Members(v, names, [&](size_t member, od::value m) {
      if (member == 0) {
        Items(m, [&](od::value c) { product_.constraints.push_back(ReadConstraint(c)); });
      } else {
        Items(m, [&](od::value o) { product_.appObjects.push_back(ReadAppObject(o)); });
      }
    });
    // Identifiers are unique among the technological objects of a file.
    std::map<std::string_view, bool> ids;
    for (const CoordinateSystemConstraint& c : product_.constraints) {
      if (!ids.emplace(c.id, true).second) Leave();
    }
    for (const AppObject& o : product_.appObjects) {
      if (!ids.emplace(o.identifier, true).second) Leave();
    }
  }

  LinkEnd ReadLinkEnd(od::value v) {
    static constexpr std::array<std::string_view, 2> names = {"name", "data"};
    LinkEnd end;
    unsigned seen =
        Members(v, names, [&](size_t member, od::value m) { (member == 0 ? end.name : end.data) = Text(m); });
    if (seen != 3u) Leave();
    return end;
  }

  CoordinateSystemConstraint ReadConstraint(od::value v) {
    enum { kId, kName, kFirstLink, kSecondLink, kOffset, kFirstOrientation, kSecondOrientation };
    static constexpr std::array<std::string_view, 7> names = {
        "id", "name", "firstLink", "secondLink", "offset", "firstOrientation", "secondOrientation"};
    CoordinateSystemConstraint c;
    c.where = path_;
    c.firstOrientation = 1;
    c.secondOrientation = 1;
    unsigned seen = Members(v, names, [&](size_t member, od::value m) {
      switch (member) {
        case kId: c.id = NonEmpty(m); break;
        case kName: c.name = Text(m); break;
        case kFirstLink: c.firstLink = ReadLinkEnd(m); break;
        case kSecondLink: c.secondLink = ReadLinkEnd(m); break;
        case kOffset: c.offset = Finite(m); break;
        case kFirstOrientation: c.firstOrientation = Integer(m); break;
        case kSecondOrientation: c.secondOrientation = Integer(m); break;
      }
    });
    const unsigned required = (1u << kId) | (1u << kName) | (1u << kFirstLink) | (1u << kSecondLink);
    if ((seen & required) != required) Leave();
    return c;
  }

  ObjectLink ReadObjectLink(od::value v) {
    enum { kId, kSourceId, kRelativeId, kType };
    static constexpr std::array<std::string_view, 4> names = {"id", "sourceId", "relativeId", "type"};
    ObjectLink link;
    link.where = path_;
    unsigned seen = Members(v, names, [&](size_t member, od::value m) {
      switch (member) {
        case kId: link.id = Text(m); break;
        case kSourceId: link.sourceId = Text(m); break;
        case kRelativeId: link.relativeId = Text(m); break;
        case kType: link.type = Text(m); break;
      }
    });
    if (!Given(seen, kId)) Leave();
    return link;
  }

  // A list that a load keeps one entry of holds at most one.
  void AtMostOneLink(od::value v, std::vector<ObjectLink>& out) {
    Items(v, [&](od::value l) {
      if (!out.empty()) Leave();
      out.push_back(ReadObjectLink(l));
    });
  }

  std::vector<ApplicationData> ReadData(od::value v, bool atMostOne) {
    static constexpr std::array<std::string_view, 2> names = {"application", "data"};
    std::vector<ApplicationData> out;
    Items(v, [&](od::value d) {
      if (atMostOne && !out.empty()) Leave();
      ApplicationData data;
      data.where = path_;
      unsigned seen = Members(d, names, [&](size_t member, od::value m) {
        (member == 0 ? data.application : data.data) = Text(m);
      });
      if (seen != 3u) Leave();
      out.push_back(std::move(data));
    });
    return out;
  }

  AppObject ReadAppObject(od::value v) {
    enum { kIdentifier, kName, kApplication, kSourceId, kAlias, kOwners, kAttributes, kData, kPtdLinks };
    static constexpr std::array<std::string_view, 9> names = {"identifier", "name",   "application",
                                                            "sourceId",   "alias",  "owners",
                                                            "attributes", "data",   "ptdLinks"};
    AppObject object;
    object.where = path_;
    unsigned seen = Members(v, names, [&](size_t member, od::value m) {
      switch (member) {
        case kIdentifier: object.identifier = NonEmpty(m); break;
        case kName: object.name = Text(m); break;
        case kApplication: object.application = Text(m); break;
        case kSourceId: object.sourceId = Text(m); break;
        case kAlias: object.alias = Text(m); break;
        case kOwners: AtMostOneLink(m, object.owners); break;
        case kAttributes: object.attributes = ReadTypedAttributes(m); break;
        case kData: object.data = ReadData(m, false); break;
        case kPtdLinks: Items(m, [&](od::value l) { object.ptdLinks.push_back(ReadPtdLink(l)); }); break;
      }
    });
    const unsigned required = (1u << kIdentifier) | (1u << kName) | (1u << kApplication);
    if ((seen & required) != required) Leave();
    return object;
  }

  PtdLink ReadPtdLink(od::value v) {
    enum { kName, kTimeStamp, kSyncTimeStamp, kDocLinks, kPointedObjects, kAttributes, kData };
    static constexpr std::array<std::string_view, 7> names = {
        "name", "timeStamp", "syncTimeStamp", "docLinks", "pointedObjects", "attributes", "data"};
    PtdLink link;
    link.where = path_;
    unsigned seen = Members(v, names, [&](size_t member, od::value m) {
      switch (member) {
        case kName: link.name = Text(m); break;
        case kTimeStamp: link.timeStamp = Text(m); break;
        case kSyncTimeStamp: link.syncTimeStamp = Text(m); break;
        case kDocLinks: AtMostOneLink(m, link.docLinks); break;
        case kPointedObjects: AtMostOneLink(m, link.pointedObjects); break;
        case kAttributes: link.attributes = ReadTypedAttributes(m); break;
        case kData: link.data = ReadData(m, true); break;
      }
    });
    if (!Given(seen, kName)) Leave();
    return link;
  }

  ProductDescription& product_;
  std::string path_;
  std::vector<Instance> instances_;
  std::vector<TypedAttribute> attributes_;
};

}  // namespace

bool ReadProductStreaming(const std::string& text, const std::string& fileName, ProductDescription& product) {
  // One byte order mark leads the text at most, as the tree reader takes it.
  size_t skip = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  if (text.compare(skip, 3, "\xEF\xBB\xBF") == 0) return false;
  // The parser reads a few bytes past the end: the text's own spare capacity
  // serves when it has enough, a padded copy otherwise.
  simdjson::padded_string copy;
  simdjson::padded_string_view view;
  if (text.capacity() - text.size() >= simdjson::SIMDJSON_PADDING) {
    view = simdjson::padded_string_view(text.data() + skip, text.size() - skip, text.capacity() - skip);
  } else {
    copy = simdjson::padded_string(text.data() + skip, text.size() - skip);
    view = copy;
  }
  od::parser parser;
  try {
    od::document document = Get(parser.iterate(view));
    Reader(product).Read(document);
    ProductReader::CheckTree(product, fileName);
  } catch (const LeaveToTree&) {
    product = ProductDescription();
    return false;
  } catch (const ToolError&) {
    product = ProductDescription();
    return false;
  }
  return true;
}

}  // namespace ebomkit
