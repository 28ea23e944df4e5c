#include "ebomkit/EbomValidator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_set>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include "VEKCheckedInput.h"
#include "VEKLoadDiagnostic.h"
#include "VEKUnicodeString.h"
#include "VEKXMLParser.h"
#include "checking/LayoutComparator.h"
#include "ebomkit/JsonWriter.h"
#include "ebomkit/LevelPath.h"
#include "ebomkit/Progress.h"
#include "ebomkit/ReadingInput.h"
#include "ebomkit/TextIndex.h"

namespace ebomkit {
namespace {

// The namespaces of the export file and of the separate technological-object
// file; the schema is applied in either, and in none.
constexpr char16_t kExportNamespace[] = u"http://www.corvane.com/G7/Schema/E-BOM";
constexpr char16_t kTechObjectNamespace[] = u"http://www.corvane.com/Schema/G7R4/E-BOM";
constexpr char kSchemaNamespaceText[] = "http://www.corvane.com/G7/Schema/E-BOM";

// Elements deeper than this show in a path as their first and last levels
// only: a path per finding must not grow with a hostile nesting depth. The
// same levels as a shortened instance path keeps.
constexpr size_t kPathHead = LevelPath::kHeadLevels;
constexpr size_t kPathTail = LevelPath::kTailLevels;
// The longest position text kept for a message; longer ones are not numbers
// the writer makes anyway.
constexpr size_t kValueTextCap = 256;
// The deepest nesting checked. The parser's namespace processing costs time
// in proportion to the depth for every element, so a hostile nesting of a
// million levels would take hours; no product nests a tenth as deep.
constexpr size_t kMaxDepth = 4096;

std::string Utf8(std::u16string_view text) { return VEKUtf16ToUtf8(std::u16string(text)); }
std::string Utf8(const XMLCh* text) { return text ? VEKUtf16ToUtf8(std::u16string(text)) : std::string(); }
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

enum class Kind {
  kUnknown, kEbom, kExposition, kPointsTo, kIssuedFrom, kRep, kShape, kDocument, kDocLink, kStructure, kRoot,
  kReference, kAttribute, kChild, kRefLink, kPosition, kTechObjects, kAppObject, kPtdLink, kPointedObject, kData,
  kOwner, kValue,
};

// The twelve value elements in the order of the matrix entries.
constexpr const char16_t* kValueNames[12] = {u"V1", u"V2", u"V3", u"V4", u"V5", u"V6",
                                             u"V7", u"V8", u"V9", u"T1", u"T2", u"T3"};

struct KindOf {
  Kind kind;
  int valueIndex;  // 0..11 for a value element
};

bool Is(const XMLCh* name, std::u16string_view text) { return std::u16string_view(name) == text; }

// Called for every element: a switch on the first letter, not a hash.
KindOf Classify(const XMLCh* name) {
  const KindOf unknown{Kind::kUnknown, -1};
  switch (name[0]) {
    case u'V':
    case u'T':
      if (name[1] >= u'1' && name[1] <= u'9' && name[2] == 0) {
        int digit = name[1] - u'1';
        if (name[0] == u'V') return {Kind::kValue, digit};
        if (digit < 3) return {Kind::kValue, 9 + digit};
        return unknown;
      }
      return Is(name, u"TechObjects") ? KindOf{Kind::kTechObjects, -1} : unknown;
    case u'C': return Is(name, u"Child") ? KindOf{Kind::kChild, -1} : unknown;
    case u'P':
      if (Is(name, u"Position")) return {Kind::kPosition, -1};
      if (Is(name, u"PointsTo")) return {Kind::kPointsTo, -1};
      if (Is(name, u"PtdLink")) return {Kind::kPtdLink, -1};
      if (Is(name, u"PointedObject")) return {Kind::kPointedObject, -1};
      return unknown;
    case u'R':
      if (Is(name, u"RefLink")) return {Kind::kRefLink, -1};
      if (Is(name, u"Reference")) return {Kind::kReference, -1};
      if (Is(name, u"Rep")) return {Kind::kRep, -1};
      if (Is(name, u"Root")) return {Kind::kRoot, -1};
      return unknown;
    case u'A':
      if (Is(name, u"Attribute")) return {Kind::kAttribute, -1};
      if (Is(name, u"AppObject")) return {Kind::kAppObject, -1};
      return unknown;
    case u'D':
      if (Is(name, u"Document")) return {Kind::kDocument, -1};
      if (Is(name, u"DocLink")) return {Kind::kDocLink, -1};
      if (Is(name, u"Data")) return {Kind::kData, -1};
      return unknown;
    case u'S':
      if (Is(name, u"Shape")) return {Kind::kShape, -1};
      if (Is(name, u"Structure")) return {Kind::kStructure, -1};
      return unknown;
    case u'E':
      if (Is(name, u"E-BOM")) return {Kind::kEbom, -1};
      if (Is(name, u"Exposition")) return {Kind::kExposition, -1};
      return unknown;
    case u'I': return Is(name, u"IssuedFrom") ? KindOf{Kind::kIssuedFrom, -1} : unknown;
    case u'O': return Is(name, u"Owner") ? KindOf{Kind::kOwner, -1} : unknown;
    default: return unknown;
  }
}

bool IsXmlSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// A decimal number as XML Schema writes one (an optional sign, digits with an
// optional fraction, no exponent), within the range of a double. The value
// serves the rotation checks only, so up to 18 significant digits it is
// computed directly (within a unit in the last place); longer texts go
// through from_chars.
bool ReadDecimal(const std::u16string& text, double& value) {
  static const double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                   1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
  {
    // The writer's numbers (a sign, digits and a point, at most 18 digits,
    // no white space) in one loop, to the same value as the rule below.
    const char16_t* p = text.data();
    const char16_t* const e = p + text.size();
    const bool negative = p < e && *p == u'-';
    if (p < e && (*p == u'-' || *p == u'+')) ++p;
    unsigned long long mantissa = 0;
    size_t digits = 0, after = 0;
    bool point = false, plain = true;
    for (; p < e && plain; ++p) {
      const unsigned d = static_cast<unsigned>(*p) - u'0';
      if (d <= 9) {
        mantissa = mantissa * 10 + d;
        ++digits;
        after += point;
      } else {
        plain = *p == u'.' && !point;
        point = true;
      }
    }
    if (plain && digits > 0 && digits <= 18) {
      double v = static_cast<double>(mantissa) / kPowers[after];
      value = negative ? -v : v;
      return true;
    }
  }
  size_t begin = 0, end = text.size();
  while (begin < end && IsXmlSpace(text[begin])) ++begin;
  while (end > begin && IsXmlSpace(text[end - 1])) --end;
  if (end - begin > kValueTextCap) return false;  // no number the writer makes
  char digits[kValueTextCap + 2];
  size_t used = 0;
  size_t i = begin;
  bool negative = false;
  if (i < end && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    if (negative) digits[used++] = '-';
    ++i;
  }
  size_t before = 0, after = 0, significant = 0;
  unsigned long long mantissa = 0;
  bool point = false;
  for (; i < end; ++i) {
    char16_t c = text[i];
    if (c >= u'0' && c <= u'9') {
      (point ? after : before)++;
      digits[used++] = static_cast<char>(c);
      if (mantissa != 0 || c != u'0') ++significant;
      if (significant <= 18) mantissa = mantissa * 10 + static_cast<unsigned>(c - u'0');
    } else if (c == u'.' && !point) {
      point = true;
      digits[used++] = '.';
    } else {
      return false;
    }
  }
  if (before + after == 0) return false;
  if (significant <= 18 && after <= 18) {
    double v = static_cast<double>(mantissa) / kPowers[after];
    value = negative ? -v : v;
    return true;
  }
  // The zeros that end a fraction (the writer's fixed fifteen decimals on a
  // large number) add nothing: without them a value whose digits fit 2^53
  // divides exactly by a power of ten that is exact too, which is the
  // correctly rounded value from_chars would give.
  static const double kLargePowers[] = {1e19, 1e20, 1e21, 1e22};
  size_t kept = used, keptAfter = after;
  while (keptAfter > 0 && digits[kept - 1] == '0') --kept, --keptAfter;
  unsigned long long trimmed = 0;
  size_t keptSignificant = 0;
  for (size_t k = 0; k < kept && keptSignificant <= 18; ++k) {
    char c = digits[k];
    if (c < '0' || c > '9') continue;
    if (trimmed != 0 || c != '0') ++keptSignificant;
    trimmed = trimmed * 10 + static_cast<unsigned>(c - '0');
  }
  if (keptSignificant <= 18 && trimmed < (1ull << 53) && keptAfter <= 22) {
    double v = static_cast<double>(trimmed) / (keptAfter <= 18 ? kPowers[keptAfter] : kLargePowers[keptAfter - 19]);
    value = negative ? -v : v;
    return true;
  }
  double parsed = 0;
  auto r = std::from_chars(digits, digits + used, parsed, std::chars_format::fixed);
  if (r.ec != std::errc() || r.ptr != digits + used || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

// Follows a text piece by piece, all of it however long, and tells whether
// it is an xs:decimal: an optional sign, digits with an optional point (at
// least one digit), white space around. The position values' schema type,
// checked here instead of by the parser (see LoadGrammars), for the texts
// longer than the part the checker keeps; ReadDecimal decides the others.
class DecimalForm {
 public:
  void Reset() {
    state_ = kLead;
    digits_ = false;
  }
  void Feed(const XMLCh* chars, size_t length) {
    for (size_t i = 0; i < length && state_ != kBad; ++i) Step(chars[i]);
  }
  bool Decimal() const { return digits_ && state_ != kBad; }

 private:
  enum State { kLead, kSign, kWhole, kFraction, kTrail, kBad };
  void Step(char16_t c) {
    const bool digit = c >= u'0' && c <= u'9';
    switch (state_) {
      case kLead:
        if (IsXmlSpace(c)) return;
        if (c == u'+' || c == u'-') {
          state_ = kSign;
          return;
        }
        [[fallthrough]];
      case kSign:
        digits_ = digit;
        state_ = digit ? kWhole : c == u'.' ? kFraction : kBad;
        return;
      case kWhole:
        if (digit) return;
        if (c == u'.') {
          state_ = kFraction;
          return;
        }
        break;
      case kFraction:
        if (digit) {
          digits_ = true;
          return;
        }
        break;
      case kTrail:
        break;
      case kBad:
        return;
    }
    state_ = IsXmlSpace(c) ? kTrail : kBad;
  }
  State state_ = kLead;
  bool digits_ = false;
};

// The bytes that reach the parser, for the layout comparison.
class LayoutFeed : public VEKInputObserver {
 public:
  explicit LayoutFeed(LayoutComparator& layout) : layout_(layout) {}
  void Bytes(const char* bytes, size_t count) override { layout_.Feed(bytes, count); }

 private:
  LayoutComparator& layout_;
};

// --- the schema's shape, for the pass without the schema ---

// Thrown in the pass without the schema (see Validate) when the file is not
// certainly valid: the pass with the schema decides it.
struct NotCertain {};

// The E-BOM schema (docs/E-BOM.xsd) restated as the few facts that decide
// whether a file is valid: per element type, the attributes it takes and
// needs and the children it takes in order. Files the writer made are valid
// and their schema pass costs more than everything else of the check, so a
// file is first read without the schema and with this shape: when every
// element fits it, the schema would have found nothing, and the report of
// that pass is the report. Anything the shape does not know for certain
// (an element or attribute it does not list, a namespace declaration below
// the root, text in element content, a byte that the writer would not have
// written, such as a CDATA section) makes the pass with the schema decide.
// The shape may be stricter than the schema, never looser: a change of the
// schema is a change here (the validator's tests hold the two together).
class SchemaShape {
 public:
  // An element's start (name and attributes as the parser reports them);
  // false when it does not certainly fit.
  bool Start(Kind kind, int valueIndex, xercesc::AttributeList& attributes) {
    const int symbol = Symbol(kind, valueIndex);
    const Type* type = nullptr;
    if (open_.empty()) {
      if (kind != Kind::kEbom) return false;
      type = &kTypes[kEbomType];
    } else {
      Frame& parent = open_.back();
      if (parent.type->content != Content::kElements || !Advance(parent, symbol)) return false;
      type = TypeOf(kind, *parent.type);
      if (!type) return false;
    }
    if (!Attributes(*type, attributes, open_.empty())) return false;
    open_.push_back({type, 0, 0});
    return true;
  }

  // An element's end: false when a child it needs is missing.
  bool End() {
    if (open_.empty()) return false;
    const Frame& f = open_.back();
    bool complete = true;
    if (f.type->content == Content::kElements) {
      complete = f.count >= f.type->particles[f.particle].min;
      for (int p = f.particle + 1; p < f.type->particleCount; ++p) complete &= f.type->particles[p].min == 0;
    }
    open_.pop_back();
    return complete;
  }

  // Text in the element open now.
  bool Text(const XMLCh* chars, size_t length) const {
    if (open_.empty() || length == 0) return true;
    switch (open_.back().type->content) {
      case Content::kText: return true;
      case Content::kEmpty: return false;
      case Content::kElements: break;
    }
    for (size_t i = 0; i < length; ++i) {
      if (!IsXmlSpace(chars[i])) return false;
    }
    return true;
  }

 private:
  enum class Content { kElements, kEmpty, kText };
  // A group of the content model: any of its elements, min to max times.
  struct Particle {
    int symbols[4];
    int symbolCount;
    unsigned min, max;
  };
  static constexpr unsigned kMany = ~0u;
  struct Type {
    const char* name;
    Content content;
    Particle particles[12];
    int particleCount;
    const char16_t* required[4];
    const char16_t* optional[3];
  };
  struct Frame {
    const Type* type;
    int particle;    // the group the next child may belong to
    unsigned count;  // children so far in that group
  };

  static constexpr int Symbol(Kind kind, int valueIndex) {
    return kind == Kind::kValue ? 100 + valueIndex : static_cast<int>(kind);
  }
  static constexpr int S(Kind kind) { return static_cast<int>(kind); }
  static constexpr int V(int i) { return 100 + i; }

  enum TypeIndex {
    kEbomType, kDocumentType, kPointsToType, kIssuedFromType, kDocumentLinkType, kAttributeType, kExpositionType,
    kStructureType, kRootType, kChildType, kPositionType, kValueType, kRefLinkType, kReferenceType, kRepType,
    kShapeType, kTechObjectsType, kAppObjectType, kPtdLinkType, kObjectLinkType, kDataType, kTypeCount
  };
  static const Type kTypes[kTypeCount];

  // The type of a child element: Exposition, Attribute and Data are the
  // same wherever they stand; DocLink is a document's link under PointsTo
  // and IssuedFrom, an object's under PtdLink.
  static const Type* TypeOf(Kind kind, const Type& parent) {
    switch (kind) {
      case Kind::kDocument: return &kTypes[kDocumentType];
      case Kind::kPointsTo: return &kTypes[kPointsToType];
      case Kind::kIssuedFrom: return &kTypes[kIssuedFromType];
      case Kind::kDocLink:
        return &kTypes[&parent == &kTypes[kPtdLinkType] ? kObjectLinkType : kDocumentLinkType];
      case Kind::kAttribute: return &kTypes[kAttributeType];
      case Kind::kExposition: return &kTypes[kExpositionType];
      case Kind::kStructure: return &kTypes[kStructureType];
      case Kind::kRoot: return &kTypes[kRootType];
      case Kind::kChild: return &kTypes[kChildType];
      case Kind::kPosition: return &kTypes[kPositionType];
      case Kind::kValue: return &kTypes[kValueType];
      case Kind::kRefLink: return &kTypes[kRefLinkType];
      case Kind::kReference: return &kTypes[kReferenceType];
      case Kind::kRep: return &kTypes[kRepType];
      case Kind::kShape: return &kTypes[kShapeType];
      case Kind::kTechObjects: return &kTypes[kTechObjectsType];
      case Kind::kAppObject: return &kTypes[kAppObjectType];
      case Kind::kPtdLink: return &kTypes[kPtdLinkType];
      case Kind::kOwner:
      case Kind::kPointedObject: return &kTypes[kObjectLinkType];
      case Kind::kData: return &kTypes[kDataType];
      case Kind::kEbom:
      case Kind::kUnknown: break;
    }
    return nullptr;
  }

  // Takes the next child into the parent's content model: in the group the
  // parent is in while the group has room, else in a later group once the
  // groups passed have their minimum. The schema's models are deterministic,
  // so this first fit is the only one.
  static bool Advance(Frame& f, int symbol) {
    for (; f.particle < f.type->particleCount; ++f.particle, f.count = 0) {
      const Particle& p = f.type->particles[f.particle];
      bool member = false;
      for (int i = 0; i < p.symbolCount; ++i) member |= p.symbols[i] == symbol;
      if (member && f.count < p.max) {
        ++f.count;
        return true;
      }
      if (f.count < p.min) return false;
    }
    return false;
  }

  static bool Same(const char16_t* a, const XMLCh* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
  }
  static bool Listed(const char16_t* const* names, size_t count, const XMLCh* name) {
    for (size_t i = 0; i < count && names[i]; ++i) {
      if (Same(names[i], name)) return true;
    }
    return false;
  }

  // Every attribute declared, every required one there, the fixed Version
  // "0.2". The root also carries its namespace declarations and the
  // attributes of the old instance namespaces, which the schema skips: only
  // the usual xmlns:xsi bound to one of those two, and xsi: attributes with it.
  static bool Attributes(const Type& type, xercesc::AttributeList& attributes, bool root) {
    size_t required = 0;
    bool xsiDeclared = false, xsiUsed = false;
    for (XMLSize_t i = 0; i < attributes.getLength(); ++i) {
      const XMLCh* name = attributes.getName(i);
      if (Listed(type.required, 4, name)) {
        ++required;
      } else if (Listed(type.optional, 3, name)) {
      } else if (root) {
        std::u16string_view n(name);
        if (n == u"xmlns") {
        } else if (n == u"xmlns:xsi") {
          std::u16string_view v(attributes.getValue(i));
          if (v != u"http://www.w3.org/2000/10/XMLSchema-instance" && v != u"http://www.w3.org/1999/XMLSchema-instance")
            return false;
          xsiDeclared = true;
        } else if (n.size() > 4 && n.substr(0, 4) == u"xsi:") {
          xsiUsed = true;
        } else {
          return false;
        }
      } else {
        return false;
      }
      if (Same(u"Version", name) && !Same(u"0.2", attributes.getValue(i))) return false;
    }
    size_t needed = 0;
    while (needed < 4 && type.required[needed]) ++needed;
    return required == needed && (xsiDeclared || !xsiUsed);
  }

  std::vector<Frame> open_;
};

// docs/E-BOM.xsd, type by type.
const SchemaShape::Type SchemaShape::kTypes[kTypeCount] = {
    {"E-BOM", Content::kElements,
     {{{S(Kind::kDocument), S(Kind::kTechObjects), S(Kind::kExposition)}, 3, 0, kMany}}, 1, {u"Version"}, {}},
    {"DocumentType", Content::kElements,
     {{{S(Kind::kPointsTo), S(Kind::kIssuedFrom), S(Kind::kExposition)}, 3, 0, kMany}}, 1,
     {u"Type", u"Identifier", u"Name", u"FilePath"}, {u"SourceUuid"}},
    {"PointsToType", Content::kElements, {{{S(Kind::kDocLink)}, 1, 1, 1}}, 1, {}, {}},
    {"IssuedFromType", Content::kElements,
     {{{S(Kind::kDocLink)}, 1, 1, 1}, {{S(Kind::kAttribute)}, 1, 0, kMany}}, 2, {}, {}},
    {"DocumentLinkType", Content::kEmpty, {}, 0, {u"Id", u"Type"}, {}},
    {"AttributeType", Content::kEmpty, {}, 0, {u"Name", u"Value", u"Type"}, {}},
    {"ExpositionType", Content::kElements, {{{S(Kind::kStructure)}, 1, 1, 1}}, 1, {u"Version"}, {}},
    {"StructureType", Content::kElements,
     {{{S(Kind::kRoot)}, 1, 0, 1}, {{S(Kind::kReference)}, 1, 0, kMany}}, 2, {}, {}},
    {"RootType", Content::kElements,
     {{{S(Kind::kRep), S(Kind::kAttribute)}, 2, 0, kMany}, {{S(Kind::kChild)}, 1, 0, kMany}}, 2,
     {u"Identifier", u"Name"}, {}},
    {"ChildType", Content::kElements,
     {{{S(Kind::kPosition)}, 1, 0, 1}, {{S(Kind::kRefLink)}, 1, 0, 1}, {{S(Kind::kChild)}, 1, 0, kMany}}, 3,
     {u"Identifier", u"Name"}, {}},
    {"PositionType", Content::kElements,
     {{{V(0)}, 1, 1, 1}, {{V(1)}, 1, 1, 1}, {{V(2)}, 1, 1, 1}, {{V(3)}, 1, 1, 1}, {{V(4)}, 1, 1, 1},
      {{V(5)}, 1, 1, 1}, {{V(6)}, 1, 1, 1}, {{V(7)}, 1, 1, 1}, {{V(8)}, 1, 1, 1}, {{V(9)}, 1, 1, 1},
      {{V(10)}, 1, 1, 1}, {{V(11)}, 1, 1, 1}},
     12, {}, {}},
    {"xs:decimal", Content::kText, {}, 0, {}, {}},
    {"RefLinkType", Content::kEmpty, {}, 0, {u"Id"}, {}},
    {"ReferenceType", Content::kElements, {{{S(Kind::kRep), S(Kind::kAttribute)}, 2, 0, kMany}}, 1,
     {u"Identifier", u"Name"}, {}},
    {"RepType", Content::kElements, {{{S(Kind::kShape)}, 1, 1, 1}}, 1, {u"Identifier", u"Name"}, {}},
    {"ShapeType", Content::kEmpty, {}, 0, {u"Id", u"Type"}, {}},
    {"TechObjectsType", Content::kElements, {{{S(Kind::kAppObject)}, 1, 0, kMany}}, 1, {}, {}},
    {"AppObjectType", Content::kElements,
     {{{S(Kind::kData)}, 1, 1, 1},
      {{S(Kind::kOwner), S(Kind::kAttribute), S(Kind::kData), S(Kind::kPtdLink)}, 4, 0, kMany}},
     2, {u"Identifier", u"Name", u"Application"}, {u"SourceId", u"Alias"}},
    {"PtdLinkType", Content::kElements,
     {{{S(Kind::kDocLink), S(Kind::kPointedObject), S(Kind::kAttribute), S(Kind::kData)}, 4, 0, kMany}}, 1,
     {u"Name"}, {u"TimeStamp", u"SyncTS"}},
    {"ObjectLinkType", Content::kEmpty, {}, 0, {u"Id"}, {u"SourceId", u"RelativeId", u"Type"}},
    {"DataType", Content::kEmpty, {}, 0, {u"Application", u"Data"}, {}},
};

// --- the checks ---

// Thrown by the handler when the rest of the file is not worth checking (not
// an E-BOM file, or a version the module does not read).
struct StopCheck {};

// A problem found before it is known whether it stands (see Checker).
struct HeldError {
  std::string message;
  unsigned long long line;
  unsigned long long column;
  std::string path;
};

// The links whose targets may still come later in the file. Most links of a
// file wait for the end (every RefLink comes before the References), and
// many name the same target from the same kind of place: each link is kept
// as numbers, its target's identifier and its texts (the path in its compact
// form, see Checker::CompactPath, and where it stands) once each.
class OpenLinks {
 public:
  // steps: the sibling index of each level of the compact path, as
  // AppendSteps writes them; instance: the node of the instance the link
  // lies in (InstanceNodes), or kNoInstance.
  void Add(std::u16string_view id, unsigned long long line, unsigned long long column, std::string_view compactPath,
           std::string_view steps, std::string_view where, uint32_t instance) {
    const auto target = static_cast<uint32_t>(ids_.Insert(id).first);
    const uint32_t path = Text(compactPath);
    // Up to seven bytes of steps (most paths) in the link itself, their
    // count in the top byte; more in steps_, from where the number says.
    uint64_t kept = 0;
    if (steps.size() < 8) {
      for (size_t i = 0; i < steps.size(); ++i) kept |= uint64_t(static_cast<unsigned char>(steps[i])) << (8 * i);
      kept |= uint64_t(steps.size()) << 56;
    } else {
      kept = uint64_t(0xFF) << 56 | steps_.size();
      steps_.append(steps.data(), steps.size());
    }
    links_.push_back({target, path, Text(where), instance, line, column, kept});
  }

  // In the order of the file, the links whose target resolved() does not
  // find: unresolved(id, line, column, compactPath, steps, where, instance).
  // resolved() is asked once per target.
  template <class Resolved, class Unresolved>
  void ForEachUnresolved(Resolved resolved, Unresolved unresolved) const {
    std::vector<signed char> found(ids_.Size(), -1);
    for (size_t i = 0; i < links_.size(); ++i) {
      const Link& l = links_[i];
      signed char& f = found[l.id];
      if (f < 0) f = resolved(ids_.Text(l.id)) ? 1 : 0;
      if (f) continue;
      char inlineSteps[7];
      std::string_view steps;
      const unsigned count = static_cast<unsigned>(l.steps >> 56);
      if (count < 8) {
        for (unsigned k = 0; k < count; ++k) inlineSteps[k] = static_cast<char>(l.steps >> (8 * k));
        steps = std::string_view(inlineSteps, count);
      } else {
        const size_t begin = static_cast<size_t>(l.steps & ~(uint64_t(0xFF) << 56));
        steps = std::string_view(steps_).substr(begin);  // FromCompact reads one index per level, no more
      }
      unresolved(ids_.Text(l.id), l.line, l.column, texts_.Text(l.path), steps, texts_.Text(l.where), l.instance);
    }
  }

 private:
  struct Link {
    uint32_t id, path, where;  // numbers in ids_ and texts_
    uint32_t instance;
    unsigned long long line, column;
    uint64_t steps;  // the steps themselves, or where they begin in steps_ (see Add)
  };
  // Links come in runs from the same place: the last text is tried first.
  uint32_t Text(std::string_view text) {
    if (lastText_ < texts_.Size() && texts_.Text(lastText_) == text) return lastText_;
    return lastText_ = static_cast<uint32_t>(texts_.Insert(text).first);
  }
  TextIndex<char16_t> ids_;
  TextIndex<char> texts_;
  uint32_t lastText_ = 0;
  std::string steps_;
  std::vector<Link> links_;
};

// The texts of one kind met so far (identifiers, attribute names), each with
// the line where it first came.
class FirstLines {
 public:
  // Adds text first met at line, unless it was met before; returns the line
  // where it first came and whether it is new.
  std::pair<unsigned long long, bool> Add(std::u16string_view text, unsigned long long line) {
    auto [number, added] = texts_.Insert(text);
    if (added) lines_.push_back(line);
    return {lines_[number], added};
  }
  bool Contains(std::u16string_view text) const { return texts_.Contains(text); }

 private:
  TextIndex<char16_t> texts_;
  std::vector<unsigned long long> lines_;
};

// The instances that pending links lie in, each a node with its parent's
// number and its Identifier, so that a link whose target never comes can
// name its instance path at the end without a path text per link. The
// Identifiers of a file's instances are mostly distinct: kept one after the
// other, without an index.
class InstanceNodes {
 public:
  uint32_t Add(uint32_t parent, std::u16string_view identifier) {
    if (parents_.size() >= kNoInstanceNode) throw std::bad_alloc();  // numbers are held in 32 bits
    chars_.append(identifier.data(), identifier.size());
    ends_.push_back(chars_.size());
    parents_.push_back(parent);
    return static_cast<uint32_t>(parents_.size() - 1);
  }

  // The instance path of node; empty for none.
  std::string Text(uint32_t node) const {
    std::vector<uint32_t> chain;
    for (; node < parents_.size(); node = parents_[node]) chain.push_back(node);
    return Join(chain.size(), [&](size_t i) { return Name(chain[chain.size() - 1 - i]); });
  }

  // levels names, the i-th from nameAt(i), joined as LevelPath joins them;
  // the names that a shortened path leaves out are not converted.
  template <class NameAt>
  static std::string Join(size_t levels, NameAt nameAt) {
    LevelPath path('/');
    const bool whole = levels <= LevelPath::kWholeLevels;
    for (size_t i = 0; i < levels; ++i) {
      const bool kept = whole || i < LevelPath::kHeadLevels || i >= levels - LevelPath::kTailLevels;
      path.Push(kept ? Utf8(nameAt(i)) : std::string());
    }
    return path.Text();
  }

  static constexpr uint32_t kNoInstanceNode = UINT32_MAX;

 private:
  std::u16string_view Name(uint32_t node) const {
    const size_t begin = node == 0 ? 0 : ends_[node - 1];
    return std::u16string_view(chars_).substr(begin, ends_[node] - begin);
  }
  std::vector<uint32_t> parents_;
  std::vector<size_t> ends_;  // where each Identifier ends in chars_
  std::u16string chars_;
};

// The number of element names a parent counts its children by without a
// table: every kind the format knows, a value element by its index.
constexpr int kCountedNames = static_cast<int>(Kind::kValue) + 12;
constexpr uint32_t kNoInstance = InstanceNodes::kNoInstanceNode;

// The counts of a parent's children by name, for each child's sibling index:
// the names the format knows in place, others in a table made on first need.
class ChildCounts {
 public:
  uint32_t Next(Kind kind, int valueIndex, std::u16string_view unknownName) {
    if (kind != Kind::kUnknown)
      return ++known_[kind == Kind::kValue ? static_cast<int>(Kind::kValue) + valueIndex : static_cast<int>(kind)];
    if (!unknown_) unknown_ = std::make_unique<Unknown>();
    auto [number, added] = unknown_->names.Insert(unknownName);
    if (added) unknown_->counts.push_back(0);
    return ++unknown_->counts[number];
  }

 private:
  struct Unknown {
    TextIndex<char16_t> names;
    std::vector<uint32_t> counts;
  };
  uint32_t known_[kCountedNames] = {};
  std::unique_ptr<Unknown> unknown_;
};

struct OpenElement {
  Kind kind = Kind::kUnknown;
  int valueIndex = -1;
  uint32_t index = 0;     // 1-based among the parent's children of the same name
  bool instance = false;  // a Root under a Structure, or a Child under an instance: a component of the loader
  uint32_t instanceNode = kNoInstance;  // its node once a pending link needs it (InstanceNodes)
  ChildCounts children;
  std::u16string firstUndeclared;  // the first child the schema has no declaration for
  std::u16string unknownName;  // the name of an element the format does not know
  std::u16string identifier;   // of a Document, Root, Child, Reference or AppObject
  unsigned long long line = 0;
  unsigned long long column = 0;
  bool hasPart = false;                  // a Child's RefLink, a Structure's Root
  std::unique_ptr<FirstLines> childIds;  // Root, Child: the Identifiers of the Child elements in it
  std::unique_ptr<FirstLines> attributeNames;  // owners: the Names of their Attribute elements
};

const char16_t* KindName(Kind kind) {
  switch (kind) {
    case Kind::kEbom: return u"E-BOM";
    case Kind::kExposition: return u"Exposition";
    case Kind::kPointsTo: return u"PointsTo";
    case Kind::kIssuedFrom: return u"IssuedFrom";
    case Kind::kRep: return u"Rep";
    case Kind::kShape: return u"Shape";
    case Kind::kDocument: return u"Document";
    case Kind::kDocLink: return u"DocLink";
    case Kind::kStructure: return u"Structure";
    case Kind::kRoot: return u"Root";
    case Kind::kReference: return u"Reference";
    case Kind::kAttribute: return u"Attribute";
    case Kind::kChild: return u"Child";
    case Kind::kRefLink: return u"RefLink";
    case Kind::kPosition: return u"Position";
    case Kind::kTechObjects: return u"TechObjects";
    case Kind::kAppObject: return u"AppObject";
    case Kind::kPtdLink: return u"PtdLink";
    case Kind::kPointedObject: return u"PointedObject";
    case Kind::kData: return u"Data";
    case Kind::kOwner: return u"Owner";
    case Kind::kValue:
    case Kind::kUnknown: break;
  }
  return u"";
}

// The data-file property names (besides FilePath) that a Document may carry.
bool IsDataFileProperty(std::u16string_view name) {
  static const std::unordered_set<std::u16string_view> names = {
      u"FilePath", u"OriginalVolume", u"OriginalArea", u"QMXFilePath", u"Gx",   u"Gy",  u"Gz",
      u"TranslationTime", u"OriginalType", u"COGx", u"COGy", u"COGz"};
  return names.count(name) > 0;
}

// The document handler and error handler of the one pass. Schema errors
// wait for the parser's next event, which says what they are about; none is
// reported where the schema does not apply (a data file, an unknown
// namespace, no E-BOM root or version). Every other one is reported, also
// beside a finding that says more about the same fault.
class Checker : public xercesc::HandlerBase {
 public:
  Checker(ValidationReport& report, LayoutComparator& layout) : report_(report), layout_(layout) {}

  void setDocumentLocator(const xercesc::Locator* const locator) override { locator_ = locator; }

  void startDocument() override { layout_.StartDocument(); }

  void startElement(const XMLCh* const name, xercesc::AttributeList& attributes) override {
    if (stack_.size() >= kMaxDepth) {
      AddHere(FindingCode::kDepthLimit, {std::to_string(kMaxDepth)}, Line(), Column());
      throw StopCheck();
    }
    KindOf k = Classify(name);
    bool isRoot = stack_.empty();
    if (isRoot) CheckRoot(name, k.kind, attributes);
    if (shape_ && (uncertain_ || layout_.First() || mode_ != Mode::kEbom || !schemaApplied_ ||
                   !shape_->Start(k.kind, k.valueIndex, attributes)))
      throw NotCertain();
    if (layout_.Active()) {
      attributePairs_.clear();
      for (XMLSize_t i = 0; i < attributes.getLength(); ++i)
        attributePairs_.emplace_back(attributes.getName(i), attributes.getValue(i));
      layout_.StartElement(name, attributePairs_);
    }
    OpenElement open;
    open.kind = k.kind;
    open.valueIndex = k.valueIndex;
    if (k.kind == Kind::kUnknown) open.unknownName = name;
    if (!stack_.empty()) {
      OpenElement& parent = stack_.back();
      open.index = parent.children.Next(k.kind, k.valueIndex, name);
      open.instance = mode_ == Mode::kEbom && ((k.kind == Kind::kRoot && parent.kind == Kind::kStructure) ||
                                               (k.kind == Kind::kChild && parent.instance));
    }
    open.line = Line();
    open.column = Column();
    stack_.push_back(std::move(open));
    FlushRecent(name);
    if (mode_ == Mode::kDataFile) {
      if (!isRoot) CheckDataFileElement(name, attributes);
    } else if (mode_ == Mode::kEbom) {
      CheckElement(attributes);
    }
  }

  void endElement(const XMLCh* const name) override {
    if (shape_ && !shape_->End()) throw NotCertain();
    if (!stack_.empty() && !stack_.back().firstUndeclared.empty()) DropRestatedStray(stack_.back());
    FlushRecent(nullptr);
    if (stack_.empty()) return;
    OpenElement& top = stack_.back();
    if (mode_ == Mode::kEbom) {
      if (top.kind == Kind::kValue && InPosition(1)) EndValue(top);
      switch (top.kind) {
        case Kind::kPosition:
          if (positionOpen_) EndPosition();
          break;
        case Kind::kChild:
          if (!top.hasPart)
            AddHere(FindingCode::kChildWithoutReflink, {Utf8(top.identifier)}, top.line, top.column);
          break;
        case Kind::kStructure:
          if (!top.hasPart) AddHere(FindingCode::kStructureWithoutRoot, {}, top.line, top.column);
          break;
        default:
          break;
      }
    }
    layout_.EndElement(name, stack_.size() == 1);
    stack_.pop_back();
  }

  void characters(const XMLCh* const chars, const XMLSize_t length) override {
    if (shape_ && !shape_->Text(chars, length)) throw NotCertain();
    FlushRecent(nullptr);
    layout_.Characters(chars, length);
    if (collecting_) {
      const size_t kept = std::min<size_t>(length, kValueTextCap - valueText_.size());
      valueText_.append(chars, kept);
      if (kept < length) {
        if (!valueLong_) {
          valueLong_ = true;
          valueForm_.Feed(valueText_.data(), valueText_.size());
        }
        valueForm_.Feed(chars + kept, length - kept);
      }
    }
    if (mode_ == Mode::kDataFile && !dataFileTextSeen_) {
      for (XMLSize_t i = 0; i < length; ++i) {
        if (IsXmlSpace(chars[i])) continue;
        dataFileTextSeen_ = true;
        AddHere(FindingCode::kDataFileContent, {"text"}, Line(), Column());
        break;
      }
    }
  }

  void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length) override {
    if (shape_ && !shape_->Text(chars, length)) throw NotCertain();
    FlushRecent(nullptr);
    layout_.Characters(chars, length);
  }

  void processingInstruction(const XMLCh* const target, const XMLCh* const data) override {
    FlushRecent(nullptr);
    layout_.ProcessingInstruction(target, data, stack_.empty());
  }

  void warning(const xercesc::SAXParseException& e) override { shape_ ? void(uncertain_ = true) : SchemaError(e); }
  void error(const xercesc::SAXParseException& e) override { shape_ ? void(uncertain_ = true) : SchemaError(e); }
  // The input's checks and the parser's fatal error are weighed after the
  // parse (VEKCheckedInput::Conclude): whichever comes first in the file.
  void fatalError(const xercesc::SAXParseException&) override {
    FlushRecent(nullptr);
    fatal_ = true;
  }

  // The fault that ended the parse, as the reading entries see it.
  void Refused(const VEKLoadDiagnostic& d) {
    fatal_ = true;
    const std::string reason = VEKLoadDiagnostic::ReasonText(d.reason);
    switch (d.reason) {
      case VEKLoadDoctypeRefused:
        Add(FindingCode::kDoctypeRefused, {}, d.line, d.column, "");
        break;
      case VEKLoadNotWellFormed:
        AddHere(FindingCode::kXmlMalformed, {d.detail.empty() ? reason : d.detail}, d.line, d.column);
        break;
      case VEKLoadInvalidUtf8:
      case VEKLoadInvalidUtf16:
      case VEKLoadUnsupportedEncoding:
        Add(FindingCode::kXmlMalformed, {reason + (d.detail.empty() ? "" : ": " + d.detail)}, d.line, d.column, "");
        break;
      case VEKLoadOutOfMemory:
        Add(FindingCode::kCheckAborted, {"no memory left"}, d.line, d.column, "");
        break;
      case VEKLoadJsonProduct:
        Add(FindingCode::kInputRefused, {d.Describe() + "; a JSON product becomes an E-BOM file with ebom export"},
            d.line, d.column, "");
        break;
      default:
        Add(FindingCode::kInputRefused, {d.Describe()}, d.line, d.column, "");
        break;
    }
  }

  // An error that ended the check from outside the parse.
  void Failed(FindingCode code, const std::string& message) {
    fatal_ = true;
    Add(code, {message}, 0, 0, "");
  }

  // After the parse: the links whose targets never came, then the layout.
  void Finish(bool parsedToTheEnd) {
    FlushRecent(nullptr);
    if (parsedToTheEnd && !fatal_ && !rootSeen_) Add(FindingCode::kXmlMalformed, {"no root element"}, 0, 0, "");
    if (parsedToTheEnd && !fatal_ && mode_ == Mode::kEbom) {
      auto unresolved = [&](FindingCode code) {
        return [this, code](std::u16string_view id, unsigned long long line, unsigned long long column,
                            std::string_view path, std::string_view steps, std::string_view where, uint32_t instance) {
          if (!Count(code)) return;
          std::vector<std::string> args = {Utf8(id)};
          if (code == FindingCode::kDocumentLinkUnresolved) args.emplace_back(where);
          Push(code, args, line, column, FromCompact(path, steps), instanceNodes_.Text(instance));
        };
      };
      refLinks_.ForEachUnresolved(
          [&](std::u16string_view id) { return references_.Contains(id) || rootIds_.Contains(id); },
          unresolved(FindingCode::kReflinkUnresolved));
      docLinks_.ForEachUnresolved([&](std::u16string_view id) { return documents_.Contains(id); },
                                  unresolved(FindingCode::kDocumentLinkUnresolved));
      shapes_.ForEachUnresolved([&](std::u16string_view id) { return documentPaths_.Contains(id); },
                                unresolved(FindingCode::kShapeWithoutDocument));
      layout_.EndDocument();
    }
    // The layout concerns E-BOM files of the version the writer makes.
    const LayoutComparator::Difference* d = layout_.First();
    if (d && mode_ == Mode::kEbom)
      Add(FindingCode::kLayout, {d->expected, d->found}, d->line, d->column, "");
  }

  size_t Unlisted() const { return unlisted_; }

  // For the pass without the schema: the shape every element must fit.
  void FitTo(SchemaShape* shape) { shape_ = shape; }
  // After that pass: the whole file fitted the shape and the writer's
  // layout, with nothing the parser complained of.
  bool Certain() const {
    return shape_ && !uncertain_ && !fatal_ && rootSeen_ && mode_ == Mode::kEbom && schemaApplied_ && stack_.empty() &&
           !layout_.First();
  }

 private:
  enum class Mode { kBeforeRoot, kEbom, kDataFile };

  unsigned long long Line() const { return locator_ ? locator_->getLineNumber() : 0; }
  unsigned long long Column() const { return locator_ ? locator_->getColumnNumber() : 0; }

  // The element levels-from-top up the stack (0: the top), or null.
  OpenElement* Up(size_t levels) {
    return stack_.size() > levels ? &stack_[stack_.size() - 1 - levels] : nullptr;
  }
  bool InPosition(size_t levels) {
    OpenElement* e = Up(levels);
    return e && e->kind == Kind::kPosition;
  }

  // One step of an element path: "/Name[index]", the root's without an
  // index (a file has one), as XPath counts: 1-based among the siblings of
  // the same name.
  static void AppendName(std::string& path, const OpenElement& e) {
    path.push_back('/');
    if (e.kind == Kind::kValue) {
      path += e.valueIndex < 9 ? 'V' : 'T';
      path += static_cast<char>('1' + (e.valueIndex < 9 ? e.valueIndex : e.valueIndex - 9));
    } else if (e.kind == Kind::kUnknown) {
      path += Utf8(e.unknownName);
    } else {
      for (const char16_t* n = KindName(e.kind); *n; ++n) path.push_back(static_cast<char>(*n));  // ASCII
    }
    if (e.index == 0) return;
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, e.index).ptr;
    path.push_back('[');
    path.append(digits, end);
    path.push_back(']');
  }

  // The path as one byte per level (the kind, or the value index for a value
  // element), whose texts repeat from link to link and are kept once; the
  // sibling indices go to steps (AppendStep). The full text, steps empty,
  // when an element the format does not know is on the way or the stack is
  // deep.
  std::string CompactPath(std::string& steps) const {
    steps.clear();
    std::string compact;
    bool plain = stack_.size() <= kPathHead + kPathTail;
    for (size_t i = 0; plain && i < stack_.size(); ++i) {
      const OpenElement& e = stack_[i];
      if (e.kind == Kind::kUnknown) plain = false;
      compact.push_back(static_cast<char>(e.kind == Kind::kValue ? 64 + e.valueIndex : static_cast<int>(e.kind)));
      AppendStep(steps, e.index);
    }
    if (plain) return compact;
    steps.clear();
    return "/" + Path();
  }

  // An index in seven bits a byte, the high bit set on all but the last.
  static void AppendStep(std::string& steps, uint32_t index) {
    for (; index >= 0x80; index >>= 7) steps.push_back(static_cast<char>(0x80 | (index & 0x7F)));
    steps.push_back(static_cast<char>(index));
  }

  static std::string FromCompact(std::string_view compact, std::string_view steps) {
    if (!compact.empty() && compact[0] == '/') return std::string(compact.substr(1));
    std::string path;
    size_t at = 0;
    for (char c : compact) {
      OpenElement e;
      if (c >= 64) {
        e.kind = Kind::kValue;
        e.valueIndex = c - 64;
      } else {
        e.kind = static_cast<Kind>(c);
      }
      for (unsigned shift = 0; at < steps.size() && shift < 32; shift += 7) {
        const auto byte = static_cast<unsigned char>(steps[at++]);
        e.index |= static_cast<uint32_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) break;
      }
      AppendName(path, e);
    }
    return path;
  }

  std::string Path() const {
    std::string path;
    path.reserve(128);
    if (stack_.size() <= kPathHead + kPathTail) {
      for (const OpenElement& e : stack_) AppendName(path, e);
    } else {
      for (size_t i = 0; i < kPathHead; ++i) AppendName(path, stack_[i]);
      path += "/...(" + std::to_string(stack_.size() - kPathHead - kPathTail) + " levels)";
      for (size_t i = stack_.size() - kPathTail; i < stack_.size(); ++i) AppendName(path, stack_[i]);
    }
    return path;
  }

  // The instance path of the open elements: the Identifiers of the Root and
  // Child elements that are components, as the tool's commands write an
  // instance path (LevelPath); empty outside the structure.
  std::string InstancePath() const {
    size_t first = 0;
    while (first < stack_.size() && !stack_[first].instance) ++first;
    size_t levels = 0;
    while (first + levels < stack_.size() && stack_[first + levels].instance) ++levels;
    return InstanceNodes::Join(levels, [&](size_t i) { return std::u16string_view(stack_[first + i].identifier); });
  }

  // The node of the innermost open instance, made (with those of the
  // instances around it) on first need; kNoInstance outside the structure.
  uint32_t InstanceNodeHere() {
    size_t last = stack_.size();
    while (last > 0 && !stack_[last - 1].instance) --last;
    if (last == 0) return kNoInstance;
    size_t first = last - 1;
    while (first > 0 && stack_[first - 1].instance && stack_[first].instanceNode == kNoInstance) --first;
    for (size_t i = first; i < last; ++i) {
      OpenElement& e = stack_[i];
      if (e.instanceNode != kNoInstance) continue;
      const uint32_t parent = i > 0 && stack_[i - 1].instance ? stack_[i - 1].instanceNode : kNoInstance;
      e.instanceNode = instanceNodes_.Add(parent, e.identifier);
    }
    return stack_[last - 1].instanceNode;
  }

  // Counts a finding; true when it is also listed.
  bool Count(FindingCode code) {
    switch (InfoOf(code).severity) {
      case Severity::kError: ++report_.errors; break;
      case Severity::kWarning: ++report_.warnings; break;
      case Severity::kInfo: ++report_.infos; break;
    }
    if (report_.findings.size() < kMaxListedFindings) return true;
    ++unlisted_;
    return false;
  }
  void Push(FindingCode code, const std::vector<std::string>& args, unsigned long long line,
            unsigned long long column, std::string path, std::string instancePath) {
    const FindingCodeInfo& info = InfoOf(code);
    report_.findings.push_back({code, info.code, info.severity, FormatMessage(code, args), line, column,
                                std::move(path), std::move(instancePath)});
  }
  // A finding with a path of its own, or none, outside any instance.
  void Add(FindingCode code, const std::vector<std::string>& args, unsigned long long line,
           unsigned long long column, const std::string& path) {
    if (Count(code)) Push(code, args, line, column, path, std::string());
  }
  // A finding about the element open now, in the instance open now.
  void AddHere(FindingCode code, const std::vector<std::string>& args, unsigned long long line,
               unsigned long long column) {
    if (Count(code)) Push(code, args, line, column, Path(), InstancePath());
  }

  void SchemaError(const xercesc::SAXParseException& e) {
    if (mode_ == Mode::kDataFile || !schemaApplied_) return;
    // Before the root's start, about the root: CheckRoot decides.
    recentHeld_.push_back({Utf8(e.getMessage()), e.getLineNumber(), e.getColumnNumber(), Path()});
  }

  // Schema errors raised since the last event. When the event is an
  // element's start, they are about that element (an attribute it lacks or
  // should not have, or the element itself): its name leads the message.
  void FlushRecent(const XMLCh* startedName) {
    if (!recentHeld_.empty()) FlushHeld(startedName);
  }
  void FlushHeld(const XMLCh* startedName) {
    if (startedName) {
      // An element the schema does not declare has no attributes declared
      // either: the one error says it, and its parent learns which child it
      // was, so as not to say it again at its end (DropRestatedStray).
      auto undeclared = std::find_if(recentHeld_.begin(), recentHeld_.end(),
                                     [](const HeldError& h) { return StartsWith(h.message, kUndeclaredElement); });
      if (undeclared != recentHeld_.end()) {
        recentHeld_.erase(recentHeld_.begin(), undeclared);
        recentHeld_.resize(1);
        if (stack_.size() >= 2) {
          std::u16string& first = stack_[stack_.size() - 2].firstUndeclared;
          if (first.empty()) first = startedName;
        }
      }
    }
    for (HeldError& h : recentHeld_) {
      if (startedName) {
        h.message = Utf8(startedName) + ": " + h.message;
        h.path = Path();
      }
      if (Count(FindingCode::kSchema))
        Push(FindingCode::kSchema, {h.message}, h.line, h.column, std::move(h.path), InstancePath());
    }
    recentHeld_.clear();
  }

  // The parser's message about a child it has no declaration for, at the
  // child's start; and about the content of the parent, at the parent's
  // end, which names that child again when it is the first that does not fit.
  static constexpr std::string_view kUndeclaredElement = "no declaration found for element '";
  static bool StartsWith(const std::string& text, std::string_view start) {
    return text.compare(0, start.size(), start) == 0;
  }

  // The error at the end of e that restates the undeclared child reported at
  // its start is no second fault: it goes.
  void DropRestatedStray(const OpenElement& e) {
    const std::string restated = "element '" + Utf8(e.firstUndeclared) + "' is not allowed for content model";
    recentHeld_.erase(std::remove_if(recentHeld_.begin(), recentHeld_.end(),
                                     [&](const HeldError& h) { return StartsWith(h.message, restated); }),
                      recentHeld_.end());
  }

  // The root decides how the rest is read; throws StopCheck when the reader
  // would read nothing of the file.
  void CheckRoot(const XMLCh* name, Kind kind, xercesc::AttributeList& attributes) {
    rootSeen_ = true;
    if (kind != Kind::kEbom) {
      recentHeld_.clear();
      Add(FindingCode::kNotEbom, {Utf8(name)}, Line(), Column(), "/" + Utf8(name));
      throw StopCheck();
    }
    const XMLCh* version = attributes.getValue(u"Version");
    std::u16string_view v = version ? std::u16string_view(version) : std::u16string_view();
    if (version && v == u"0.1") {
      mode_ = Mode::kDataFile;
      recentHeld_.clear();
      layout_.Stop();  // data files have a layout of their own
      Add(FindingCode::kDataFile, {}, Line(), Column(), "/E-BOM");
      for (XMLSize_t i = 0; i < attributes.getLength(); ++i) {
        std::u16string_view a(attributes.getName(i));
        if (a != u"Version" && a != u"GeneratedBy" && a != u"xmlns" && a != u"xmlns:xsi")
          Add(FindingCode::kDataFileContent, {"attribute " + Quoted(Utf8(a)) + " of E-BOM"}, Line(), Column(),
              "/E-BOM");
      }
      return;
    }
    if (!version || v != u"0.2") {
      recentHeld_.clear();
      Add(FindingCode::kVersionUnsupported, {version ? Quoted(Utf8(version)) : std::string("(none given)")}, Line(),
          Column(), "/E-BOM");
      throw StopCheck();
    }
    const XMLCh* ns = attributes.getValue(u"xmlns");
    std::u16string_view n = ns ? std::u16string_view(ns) : std::u16string_view();
    if (!n.empty() && n != kExportNamespace && n != kTechObjectNamespace) {
      recentHeld_.clear();
      Add(FindingCode::kNamespaceUnknown, {Utf8(n)}, Line(), Column(), "/E-BOM");
      // The module's own checks still apply: the reader ignores namespaces.
      mode_ = Mode::kEbom;
      schemaApplied_ = false;
      return;
    }
    mode_ = Mode::kEbom;
  }

  void CheckDataFileElement(const XMLCh* name, xercesc::AttributeList& attributes) {
    size_t depth = stack_.size();  // 2: a child of the root
    if (depth == 2 && stack_.back().kind == Kind::kDocument) {
      if (!attributes.getValue(u"FilePath")) AddHere(FindingCode::kDataFileNoPath, {}, Line(), Column());
      for (XMLSize_t i = 0; i < attributes.getLength(); ++i) {
        std::u16string_view a(attributes.getName(i));
        if (!IsDataFileProperty(a))
          AddHere(FindingCode::kDataFileContent, {"attribute " + Quoted(Utf8(a)) + " of Document"}, Line(), Column());
      }
    } else if (depth == 2) {
      AddHere(FindingCode::kDataFileContent, {"element " + Quoted(Utf8(name))}, Line(), Column());
    } else if (depth == 3 && stack_[1].kind == Kind::kDocument) {
      AddHere(FindingCode::kDataFileContent, {"element " + Quoted(Utf8(name)) + " inside a Document"}, Line(),
          Column());
    }
  }

  static std::u16string Attribute(xercesc::AttributeList& attributes, const char16_t* name, bool* present = nullptr) {
    const XMLCh* v = attributes.getValue(name);
    if (present) *present = v != nullptr;
    return v ? std::u16string(v) : std::u16string();
  }

  // Whom an Attribute element belongs to, as the reader sees it: its Root,
  // Reference, IssuedFrom (the document's) or AppObject, also through a
  // PtdLink.
  OpenElement* AttributeOwner() {
    OpenElement* parent = Up(1);
    if (!parent) return nullptr;
    switch (parent->kind) {
      case Kind::kRoot:
      case Kind::kReference:
      case Kind::kIssuedFrom:
      case Kind::kAppObject:
        return parent;
      case Kind::kPtdLink: {
        OpenElement* object = Up(2);
        return object && object->kind == Kind::kAppObject ? object : nullptr;
      }
      default:
        return nullptr;
    }
  }

  std::string Describe(const OpenElement& e) {
    if (e.kind == Kind::kIssuedFrom) {
      for (size_t i = stack_.size(); i-- > 0;) {
        if (stack_[i].kind == Kind::kDocument) return "IssuedFrom of Document " + Quoted(Utf8(stack_[i].identifier));
      }
      return "IssuedFrom";
    }
    return Utf8(KindName(e.kind)) + " " + Quoted(Utf8(e.identifier));
  }

  // The checks at an element's start, for an E-BOM file of Version 0.2.
  void CheckElement(xercesc::AttributeList& attributes) {
    OpenElement& e = stack_.back();
    OpenElement* parent = Up(1);
    switch (e.kind) {
      case Kind::kDocument: {
        bool present = false;
        e.identifier = Attribute(attributes, u"Identifier", &present);
        if (present) {
          auto [first, added] = documents_.Add(e.identifier, e.line);
          if (!added)
            AddHere(FindingCode::kDuplicateDocument, {Utf8(e.identifier), std::to_string(first)}, e.line, e.column);
        }
        if (const XMLCh* filePath = attributes.getValue(u"FilePath")) documentPaths_.Insert(filePath);
        break;
      }
      case Kind::kDocLink:
        if (parent && (parent->kind == Kind::kPointsTo || parent->kind == Kind::kIssuedFrom)) {
          const XMLCh* id = attributes.getValue(u"Id");
          if (id && !documents_.Contains(id)) {
            OpenElement* document = Up(2);
            std::string where = Utf8(KindName(parent->kind));
            if (document && document->kind == Kind::kDocument)
              where += " of Document " + Quoted(Utf8(document->identifier));
            const std::string compact = CompactPath(steps_);
            docLinks_.Add(id, e.line, e.column, compact, steps_, where, kNoInstance);
          }
        }
        break;
      case Kind::kRoot:
        if (parent && parent->kind == Kind::kStructure) parent->hasPart = true;
        e.identifier = Attribute(attributes, u"Identifier");
        rootIds_.Insert(e.identifier);
        break;
      case Kind::kReference: {
        bool present = false;
        e.identifier = Attribute(attributes, u"Identifier", &present);
        if (present) {
          auto [first, added] = references_.Add(e.identifier, e.line);
          if (!added)
            AddHere(FindingCode::kDuplicateReference, {Utf8(e.identifier), std::to_string(first)}, e.line,
                e.column);
        }
        break;
      }
      case Kind::kChild: {
        bool present = false;
        e.identifier = Attribute(attributes, u"Identifier", &present);
        if (present && parent && (parent->kind == Kind::kRoot || parent->kind == Kind::kChild)) {
          if (!parent->childIds) parent->childIds = std::make_unique<FirstLines>();
          auto [first, added] = parent->childIds->Add(e.identifier, e.line);
          if (!added)
            AddHere(FindingCode::kDuplicateChild, {Utf8(e.identifier), Describe(*parent), std::to_string(first)},
                e.line, e.column);
        }
        break;
      }
      case Kind::kRefLink:
        if (parent && parent->kind == Kind::kChild) {
          parent->hasPart = true;
          const XMLCh* id = attributes.getValue(u"Id");
          if (id && !references_.Contains(id) && !rootIds_.Contains(id)) {
            const std::string compact = CompactPath(steps_);
            refLinks_.Add(id, e.line, e.column, compact, steps_, "", InstanceNodeHere());
          }
        }
        break;
      case Kind::kShape: {
        const XMLCh* id = attributes.getValue(u"Id");
        if (id && !documentPaths_.Contains(id)) {
          const std::string compact = CompactPath(steps_);
          shapes_.Add(id, e.line, e.column, compact, steps_, "", InstanceNodeHere());
        }
        break;
      }
      case Kind::kAttribute: {
        OpenElement* owner = AttributeOwner();
        const XMLCh* name = attributes.getValue(u"Name");
        if (owner && name) {
          if (!owner->attributeNames) owner->attributeNames = std::make_unique<FirstLines>();
          auto [first, added] = owner->attributeNames->Add(name, e.line);
          if (!added)
            AddHere(FindingCode::kDuplicateAttribute, {Utf8(name), Describe(*owner), std::to_string(first)},
                e.line, e.column);
        }
        break;
      }
      case Kind::kAppObject:
        e.identifier = Attribute(attributes, u"Identifier");
        break;
      case Kind::kPosition:
        positionOpen_ = true;
        positionSeen_ = 0;
        positionValid_ = 0;
        if (parent && parent->kind == Kind::kChild) {
          positionOwner_.assign(parent->identifier);
        } else {
          positionOwner_.clear();
        }
        break;
      case Kind::kValue:
        if (InPosition(1)) {
          collecting_ = true;
          valueText_.clear();
          valueLong_ = false;
          valueForm_.Reset();
        }
        break;
      default:
        break;
    }
  }

  void EndValue(const OpenElement& value) {
    collecting_ = false;
    int i = value.valueIndex;
    positionSeen_ |= 1u << i;
    double v = 0;
    const bool read = ReadDecimal(valueText_, v);
    // A text kept whole is an xs:decimal exactly when it reads, since
    // ReadDecimal follows that type (and no decimal of this length is
    // beyond a double); a longer one by its form.
    const bool decimal = valueLong_ ? valueForm_.Decimal() : read;
    if (decimal && read) {
      positionValues_[i] = v;
      positionValid_ |= 1u << i;
      return;
    }
    std::string shown = Utf8(valueText_);
    if (valueLong_) shown += "...";
    // The schema's own complaint, beside what the reader makes of the value.
    if (!decimal && schemaApplied_)
      AddHere(FindingCode::kSchema, {Utf8(kValueNames[i]) + ": the value " + Quoted(shown) + " is not an xs:decimal"},
          Line(), Column());
    AddHere(FindingCode::kPositionValueInvalid, {Utf8(kValueNames[i]), shown, Utf8(positionOwner_)}, Line(), Column());
  }

  void EndPosition() {
    positionOpen_ = false;
    const OpenElement& position = stack_.back();
    // The schema's complaint about the sequence stands beside these: they
    // name the value and what the reader puts in its place, the identity's
    // entry.
    for (int i = 0; i < 12; ++i) {
      if (positionSeen_ & (1u << i)) continue;
      AddHere(FindingCode::kPositionValueMissing,
          {Utf8(positionOwner_), Utf8(kValueNames[i]), i == 0 || i == 4 || i == 8 ? "1" : "0"}, position.line,
          position.column);
    }
    if (positionValid_ == 0xFFF) CheckRotation(position);
  }

  void CheckRotation(const OpenElement& position) {
    const double* m = positionValues_;
    auto column = [&](int j, int r) { return m[r * 3 + j]; };
    auto dot = [&](int a, int b) {
      return column(a, 0) * column(b, 0) + column(a, 1) * column(b, 1) + column(a, 2) * column(b, 2);
    };
    constexpr double kTolerance = 1e-6;
    std::string problems;
    auto note = [&](const std::string& p) { problems += (problems.empty() ? "" : "; ") + p; };
    for (int j = 0; j < 3; ++j) {
      double length = std::sqrt(dot(j, j));
      if (std::fabs(length - 1) > kTolerance)
        note("column " + std::to_string(j + 1) + " has length " + NumberText(length));
    }
    for (int a = 0; a < 3; ++a) {
      for (int b = a + 1; b < 3; ++b) {
        double d = dot(a, b);
        if (std::fabs(d) > kTolerance)
          note("columns " + std::to_string(a + 1) + " and " + std::to_string(b + 1) +
               " are not orthogonal (dot product " + NumberText(d) + ")");
      }
    }
    if (!problems.empty())
      AddHere(FindingCode::kRotationNotOrthonormal, {Utf8(positionOwner_), problems}, position.line, position.column);
    double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                 m[2] * (m[3] * m[7] - m[4] * m[6]);
    if (det < 0)
      AddHere(FindingCode::kRotationMirrored, {Utf8(positionOwner_), NumberText(det)}, position.line, position.column);
  }

  ValidationReport& report_;
  LayoutComparator& layout_;
  const xercesc::Locator* locator_ = nullptr;

  SchemaShape* shape_ = nullptr;
  bool uncertain_ = false;  // the parser reported a problem in the pass without the schema

  Mode mode_ = Mode::kBeforeRoot;
  bool schemaApplied_ = true;
  bool rootSeen_ = false;
  bool fatal_ = false;
  bool dataFileTextSeen_ = false;
  size_t unlisted_ = 0;

  std::vector<OpenElement> stack_;
  std::vector<std::pair<const XMLCh*, const XMLCh*>> attributePairs_;

  std::vector<HeldError> recentHeld_;

  bool positionOpen_ = false;
  unsigned positionSeen_ = 0;
  unsigned positionValid_ = 0;
  double positionValues_[12] = {};
  std::u16string positionOwner_;  // the Identifier of the Child holding the Position
  bool collecting_ = false;
  std::u16string valueText_;  // the first kValueTextCap units
  bool valueLong_ = false;    // the text is longer
  DecimalForm valueForm_;     // of the whole text, when it is longer

  FirstLines documents_;
  TextIndex<char16_t> documentPaths_;
  FirstLines references_;
  TextIndex<char16_t> rootIds_;
  OpenLinks refLinks_;
  OpenLinks docLinks_;
  OpenLinks shapes_;
  std::string steps_;  // CompactPath's scratch
  InstanceNodes instanceNodes_;
};

// Collects the first complaint about the built-in schema itself.
class GrammarErrors : public xercesc::HandlerBase {
 public:
  void error(const xercesc::SAXParseException& e) override { Note(e); }
  void fatalError(const xercesc::SAXParseException& e) override { Note(e); }
  void Note(const xercesc::SAXParseException& e) {
    if (first.empty()) first = Utf8(e.getMessage());
  }
  std::string first;
};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Loads the built-in schema into parser for each namespace an E-BOM file may
// carry. Empty, or what went wrong.
std::string LoadGrammars(xercesc::SAXParser& parser) {
  // The position values' type (xs:decimal) is checked by the checker itself
  // (ReadDecimal, DecimalForm; reported as SCHEMA beside
  // POSITION_VALUE_INVALID) in both passes alike; the parser's check of the
  // same type would cost a quarter of the whole pass.
  const std::string schema = Replaced(EbomSchemaText(), "type=\"xs:decimal\"", "type=\"xs:string\"");
  const std::string target = std::string("targetNamespace=\"") + kSchemaNamespaceText + "\"";
  const std::string defaultNs = std::string("xmlns=\"") + kSchemaNamespaceText + "\"";
  const std::string tech = Utf8(kTechObjectNamespace);
  const std::string variants[] = {
      schema,
      Replaced(Replaced(schema, target, "targetNamespace=\"" + tech + "\""), defaultNs, "xmlns=\"" + tech + "\""),
      Replaced(Replaced(schema, target, ""), defaultNs, "xmlns=\"\""),
  };
  GrammarErrors errors;
  parser.setErrorHandler(&errors);
  for (const std::string& text : variants) {
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), u"E-BOM.xsd");
    if (!parser.loadGrammar(source, xercesc::Grammar::SchemaGrammarType, true) || !errors.first.empty())
      return "the built-in schema cannot be loaded" + (errors.first.empty() ? "" : ": " + errors.first);
  }
  parser.setErrorHandler(nullptr);
  return std::string();
}

}  // namespace

namespace {

// One pass over an input that open() makes ready; with a shape, the pass
// without the schema. False when that pass leaves the file to the pass with
// the schema (the report is then incomplete).
template <class Open>
bool Pass(xercesc::SAXParser& parser, Open& open, SchemaShape* shape, ValidationReport& report) {
  try {
    LayoutComparator layout;
    Checker checker(report, layout);
    checker.FitTo(shape);
    // Opened and checked as every reading entry of the module does: regular
    // files only, the bytes checked as they pass (encoding, NUL, DOCTYPE,
    // attributes per element, JSON).
    VEKLoadDiagnostic diagnostic;
    VEKCheckedInput input(diagnostic);
    if (!open(input)) {
      if (shape) return false;
      checker.Failed(FindingCode::kFileUnreadable,
                     diagnostic.detail.empty() ? VEKLoadDiagnostic::ReasonText(diagnostic.reason) : diagnostic.detail);
      return true;
    }
    LayoutFeed feed(layout);
    input.ObserveBytes(&feed);
    parser.setDoSchema(!shape);
    parser.setValidationScheme(shape ? xercesc::SAXParser::Val_Never : xercesc::SAXParser::Val_Always);
    parser.setDocumentHandler(&checker);
    parser.setErrorHandler(&input.ErrorsTo(&checker));
    bool stopped = false;
    try {
      parser.parse(input.Source());
    } catch (const NotCertain&) {
      return false;
    } catch (const StopCheck&) {
      stopped = true;
    } catch (const xercesc::SAXException& e) {
      input.Threw(e.getMessage());
    } catch (const xercesc::XMLException& e) {
      input.Threw(e.getMessage());
    } catch (const xercesc::OutOfMemoryException&) {
      input.Threw(nullptr);
    }
    bool parsedToTheEnd = input.Conclude(false) && !stopped;
    if (shape && (!parsedToTheEnd || diagnostic.Failed() || !checker.Certain())) return false;
    if (!stopped && diagnostic.Failed()) checker.Refused(diagnostic);
    checker.Finish(parsedToTheEnd);
    std::stable_sort(report.findings.begin(), report.findings.end(), [](const Finding& a, const Finding& b) {
      return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    if (checker.Unlisted() > 0) {
      ++report.infos;
      report.findings.push_back({FindingCode::kFindingsTruncated, InfoOf(FindingCode::kFindingsTruncated).code,
                                 Severity::kInfo,
                                 FormatMessage(FindingCode::kFindingsTruncated, {std::to_string(checker.Unlisted())}),
                                 0, 0, "", ""});
    }
  } catch (const std::bad_alloc&) {
    if (shape) return false;
    ++report.errors;
    report.findings.push_back({FindingCode::kCheckAborted, InfoOf(FindingCode::kCheckAborted).code, Severity::kError,
                               FormatMessage(FindingCode::kCheckAborted, {"no memory left"}), 0, 0, "", ""});
  }
  return true;
}

// The check of an input that open() makes ready in input, each time it is
// called when reread is true. A file the writer made is certainly valid
// when it fits the schema's shape (SchemaShape): one pass without the
// schema then gives the whole report. Any other file, and an input that
// cannot be read twice, gets the pass with the schema.
template <class Open>
ValidationReport Validate(const std::string& name, Open open, bool reread) {
  ValidationReport report;
  report.file = name;
  try {
    // Creating the parser initialises the library, which the input needs.
    std::unique_ptr<xercesc::SAXParser> parser = VEKXMLParser::CreateSchemaSAXParser();
    std::string problem = parser ? LoadGrammars(*parser) : "no XML parser is available";
    if (!problem.empty()) {
      LayoutComparator layout;
      Checker(report, layout).Failed(FindingCode::kCheckAborted, problem);
      return report;
    }
    if (reread) {
      SchemaShape shape;
      if (Pass(*parser, open, &shape, report)) return report;
      report = ValidationReport();
      report.file = name;
    }
    Pass(*parser, open, nullptr, report);
  } catch (const std::bad_alloc&) {
    ++report.errors;
    report.findings.push_back({FindingCode::kCheckAborted, InfoOf(FindingCode::kCheckAborted).code, Severity::kError,
                               FormatMessage(FindingCode::kCheckAborted, {"no memory left"}), 0, 0, "", ""});
  }
  return report;
}

}  // namespace

ValidationReport EbomValidator::ValidateFile(const std::string& path, bool progress) {
  // Opened by its bytes, as every command opens a file named to it, and
  // checked from that one descriptor (read again from its start by the
  // second pass); a report names it as the messages do.
  VEKLoadDiagnostic diagnostic;
  const int fd = VEKOpenInputBytes(path, VEKRegularFilesOnly, diagnostic);
  if (fd < 0) {
    ValidationReport report;
    report.file = ShownPath(path);
    LayoutComparator layout;
    Checker(report, layout)
        .Failed(FindingCode::kFileUnreadable,
                diagnostic.detail.empty() ? VEKLoadDiagnostic::ReasonText(diagnostic.reason) : diagnostic.detail);
    return report;
  }
  ValidationReport report = ValidateDescriptor(fd, ShownPath(path), progress);
  ::close(fd);
  return report;
}

ValidationReport EbomValidator::ValidateDescriptor(int fd, const std::string& name, bool progress) {
  // A regular file given as standard input can be read again from where it
  // started; a pipe cannot.
  struct stat st;
  const off_t start = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::lseek(fd, 0, SEEK_CUR) : -1;
  std::optional<ReadProgress> shown;  // over both passes: the second starts again from the beginning
  if (progress) shown.emplace(fd, name, "checked");
  return Validate(
      name,
      [&](VEKCheckedInput& input) {
        if (start >= 0 && ::lseek(fd, start, SEEK_SET) != start) return false;
        return input.UseDescriptor(fd, VEKUtf8ToUtf16(name));
      },
      start >= 0);
}

}  // namespace ebomkit
