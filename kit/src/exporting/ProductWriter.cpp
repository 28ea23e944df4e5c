/*
 * Reads an E-BOM XML file back into the product description that would export it, and writes that
 * description as JSON. A SAX pass first turns the elements into flat records that refer to one
 * another by index. A second stage then decides which Document comes from the document tree, the
 * product structure or an issued link, and which identifiers were generated. Both stages append
 * whatever the product cannot express to one shared list and carry on with the nearest reading.
 * The list is sorted by line at the end, and the command refuses the file when it is not empty,
 * unless the nearest product was asked for.
 */
#include "ebomkit/ProductWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "VEKCheckedInput.h"
#include "VEKFileServices.h"
#include "VEKUnicodeString.h"
#include "VEKXMLParser.h"
#include "ebomkit/JsonWriter.h"
#include "ebomkit/OutputFiles.h"
#include "ebomkit/ProductReader.h"
#include "reading/TextConversion.h"

namespace ebomkit {
namespace {

// ---------------------------------------------------------------------------
// What the export derives from a path, as its file path utilities do: the
// file name after the last backslash (else slash), its extension (looking
// past a numeric version: part.stp.3 has the extension stp), the name
// without extension, the source key and the level of a representation.

bool IsDecimalInteger(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const size_t first = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  // At least one digit must follow the optional sign and nothing may come after the digits, so "3"
  // and " +12" pass while "", "-" and "3a" do not.
  return i > first && i == s.size();
}

// A backslash anywhere decides, even when slashes come after it: "/x\y/part.stp" gives
// "y/part.stp". A path that ends in its separator gives an empty name.
std::string FileNameOf(const std::string& path) {
  size_t p = path.rfind('\\');
  if (p == std::string::npos) p = path.rfind('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

// The extension of fileName and where it begins (npos when there is none).
std::string ExtensionAt(const std::string& fileName, size_t& position) {
  position = std::string::npos;
  if (fileName.size() < 2) return {};
  size_t p = fileName.rfind('.');
  if (p == std::string::npos) return {};
  std::string tail = fileName.substr(p + 1);
  // For "part.stp.3" p is 8 and the tail "3" is a number, so the dot before it, at 4, starts the
  // extension: "stp" at position 5. The test p > 0 keeps p - 1 from wrapping round when the only
  // dot is the first character. Without an earlier dot, as in "part.3", the number itself is the
  // extension.
  if (IsDecimalInteger(tail) && p > 0) {
    size_t earlier = fileName.rfind('.', p - 1);
    if (earlier != std::string::npos) {
      std::string extension = fileName.substr(earlier + 1, p - earlier - 1);
      // In "part..3" nothing stands between the two dots, so position stays npos and PartsOf
      // treats the name as one without an extension.
      if (!extension.empty()) position = earlier + 1;
      return extension;
    }
  }
  // A name that ends in its dot, such as "part.", also keeps npos. Callers must test position
  // rather than look for a dot.
  if (!tail.empty()) position = p + 1;
  return tail;
}

struct PathParts {
  std::string stem;       // the default name of a document
  std::string type;       // the extension without version: a shape's type
  bool hasExtension = false;
  std::string sourceKey;  // the default "SourceUuid"
};

// Splits a path into the values the export derives from it. "/d/part.stp.3" has the suffix "stp.3"
// from position 5, which gives the type "stp", the stem "part" and the source key "part.stp".
// "/d/part" has no extension, so the whole name is the stem and the key is "part.", with the dot
// kept.
PathParts PartsOf(const std::string& path) {
  PathParts parts;
  std::string fileName = FileNameOf(path);
  size_t q = std::string::npos;
  std::string extension = ExtensionAt(fileName, q);
  if (q == std::string::npos) {
    parts.stem = fileName;
    parts.sourceKey = fileName + ".";
    return parts;
  }
  parts.hasExtension = true;
  std::string suffix = fileName.substr(q);  // with its version
  size_t lastDot = suffix.rfind('.');
  parts.type = lastDot == std::string::npos ? suffix : suffix.substr(0, lastDot);
  parts.stem = fileName.substr(0, q > 0 ? q - 1 : 0);
  std::string keyed = suffix;
  if (lastDot != std::string::npos && lastDot > 0) keyed = suffix.substr(0, lastDot);
  parts.sourceKey = parts.stem + "." + keyed;
  return parts;
}

// Works on the type without its version, so "a.stp.3" is DETAILED like "a.stp". The comparison is
// exact in case: "a.STP" falls through to ORIGINAL_DATA. A name without an extension gives an
// empty level, which the Shape check then expects as the Name of the Rep.
std::string LevelOf(const PathParts& parts) {
  if (!parts.hasExtension) return {};
  const std::string& e = parts.type;
  if (e == "qmx" || e == "slp") return "LIGHT";
  if (e == "PLXB" || e == "igs" || e == "VEKPart" || e == "VEKShape" || e == "stp" || e == "step") return "DETAILED";
  return "ORIGINAL_DATA";
}

// True when the component, given path, files and writes path itself: the
// host's resolution leaves it as it is (absolute, no "." or ".." segment),
// and the separator switch has no backslash to change.
bool WrittenAsGiven(const std::string& path) {
  if (path.empty()) return false;
  VEKUnicodeString* real = nullptr;
  // The order of the tests matters: the resolved string is looked at after the call has succeeded
  // and given a pointer. The comparison is made in UTF-16 units, so a path that resolves to
  // anything but itself, unit for unit, counts as changed.
  bool same = SUCCEEDED(VEKGetRealPath(VEKUnicodeString(path.c_str()), &real, 0)) && real &&
              real->Units() == VEKUtf8ToUtf16(path);
  // The resolved string belongs to this function, and this line is reached whether or not the
  // comparison held; deleting a null pointer does nothing.
  delete real;
  if (same && VEKGetEnv("TXI_PARTIAL_DBCS_XML") && path.find('\\') != std::string::npos) same = false;
  return same;
}

// "%.15f" of the double that text reads as equals text: the writer's form of
// a position value. "%f" (six decimals) for an offset.
bool ReadFixed(const std::string& text, int decimals, double& value) {
  const char* end = text.data() + text.size();
  // Reads the text and prints the number again, since only an exact round trip shows the writer's
  // form. With 15 decimals "0.500000000000000" passes, while "0.5", "5e-1" and
  // "+0.500000000000000" fail. value may already be set when the result is false: "0.5" leaves 0.5
  // there, and Close keeps it as the nearest position.
  auto read = std::from_chars(text.data(), end, value);
  if (read.ec != std::errc() || read.ptr != end || !std::isfinite(value)) return false;
  // The largest double has 309 digits before the point; with a sign, the point and 15 decimals
  // that makes 326 characters, well within the buffer.
  char buffer[512];
  auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (written.ec != std::errc()) return false;
  return text == std::string(buffer, written.ptr);
}

// Accepts an int only in the form that std::to_string gives, so "007", "+7" and "-0" are refused
// although they are numbers. Text that does not fit an int fails in from_chars.
bool ReadDecimalInt(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  auto read = std::from_chars(text.data(), end, value);
  return read.ec == std::errc() && read.ptr == end && std::to_string(value) == text;
}

// The Reference with this identifier marks its instances as coordinate systems. Such a holder gets
// no entry among the product's references, and TopReference does not let the top product take the
// name.
constexpr const char* kCoordSysReference = "CoordSysReference";
// A constraint object must carry this application itself and also in the data entry of both of its
// links; see AsConstraint.
constexpr const char* kCoordSysApplication = "VEKTarnexCoorSys";

// ---------------------------------------------------------------------------
// The file's elements as flat records.

struct LinkRecord {
  std::string id;
  std::string type;
  long line = 0;
};

// The members stand in the order name, value, type, while the elements are read as Name, Type,
// Value. The brace initialisers that fill this record therefore pass v[0], v[2], v[1]; swapping
// them would compile and exchange value and type unnoticed.
struct AttributeRecord {
  std::string name;
  std::string value;
  std::string type;
  long line = 0;
};

// One Document element. Its place in the documents vector matters as much as its content, because
// PartitionDocuments tells the origin of a document from the order in which documents follow one
// another.
struct DocumentRecord {
  long line = 0;
  std::string type, identifier, name, filePath, sourceUuid;
  std::vector<LinkRecord> pointsTo;
  bool issued = false;  // holds an "IssuedFrom"
  LinkRecord issuedFrom;
  std::vector<AttributeRecord> attributes;  // of the "IssuedFrom"
  // When false, PartitionDocuments skips its checks for this document, as the cause is already
  // listed. That also skips CheckIssuedFrom, so sourceKnown stays false and Assemble writes the
  // document without its source link.
  bool faithful = true;                     // nothing of it was left out while reading
  bool sourceKnown = false;                 // its "IssuedFrom" names a document of the file
};

struct RepRecord {
  std::string path;
  long line = 0;
};

// The Root or a Reference: what a reference's data puts on it.
struct HolderRecord {
  long line = 0;
  std::string identifier, name;
  std::vector<RepRecord> reps;
  std::vector<AttributeRecord> attributes;
  // Equals reps.size() for a holder without attributes. Together with afterAttributes it lets
  // ReferenceDocuments tell the document's Rep from representation files, which come after the
  // attributes.
  size_t leadingReps = 0;  // Reps before the first Attribute
  bool afterAttributes = false;
};

// One placed instance, the Root or a Child. parent and children are indices into the instances
// vector, so records must not be reordered or removed once a Child exists. The Root has depth 0
// and parent -1. position stays all zero until values are read into it.
struct InstanceRecord {
  long line = 0;
  std::string id, name, ref;
  bool hasRef = false;
  bool hasPosition = false;
  ebom::Position position{};
  int parent = -1;
  int depth = 0;
  std::vector<int> children;
};

// One technological object as the calls that write it, with the order of its
// children checked against the order in which the driver calls.
struct TechRecord {
  AppObject object;
  long line = 0;
  // Set when the first child is the version entry. That entry is kept neither in the object's data
  // nor in sequence, because the export adds it by itself.
  bool versionFirst = false;
  bool callOrder = true;  // owners, attributes, data, then PtdLinks
  int stage = 0;          // 0 owners, 1 attributes, 2 data, 3 PtdLinks
  // Runs parallel to object.ptdLinks: the highest stage that each link has reached, in the link's
  // own numbering (0 document link, 1 pointed object, 2 attributes, 3 data).
  std::vector<int> linkStages;
  // the children as they come, for the shape of a constraint
  std::vector<char> sequence;  // 'O', 'A', 'D', 'P'
};

// What an element is, judged by its name and its place. The same name can stand for several kinds:
// "Attribute" is one of four, depending on its parent. Below an element of kind Skip everything is
// Skip as well and is not listed again, so an unknown subtree gives one entry, not one for each
// element in it.
enum class Kind {
  Skip,
  Ebom,
  Document,
  PointsTo,
  PointsToLink,
  IssuedFrom,
  IssuedFromLink,
  IssuedFromAttribute,
  Exposition,
  Structure,
  Root,
  Child,
  Position,
  Value,
  RefLink,
  Reference,
  Rep,
  Shape,
  HolderAttribute,
  TechObjects,
  AppObject,
  ObjectData,
  Owner,
  ObjectAttribute,
  PtdLink,
  PtdDocLink,
  PointedObject,
  PtdAttribute,
  PtdData,
};

// An open element on the parse stack. index means a different vector for each kind: documents for
// a Document, holders for a Root or Reference, instances for a Child, tech for an AppObject.
// children is raised before a child is classified, so the first child sees 1.
struct Frame {
  Kind kind = Kind::Skip;
  std::string element;
  long line = 0;
  int index = -1;       // the record of the element
  int children = 0;     // element children so far
  std::string text;     // of a value element
  bool textSeen = false;
};

// The order is that of the numbers in a position: V1 to V9 fill places 0 to 8 and T1 to T3 places
// 9 to 11. Classify and Close both count on it.
const char* const kValueNames[12] = {"V1", "V2", "V3", "V4", "V5", "V6", "V7", "V8", "V9", "T1", "T2", "T3"};

// Thrown out of the parse for a file nested deeper than any product.
struct TooDeep {
  // Carries the line by itself because the exception leaves the parser before any entry is listed.
  // ProductWriter::Read catches it and adds the name of the input.
  long line;
  std::string what;
};

// Receives the parser's events and keeps a stack of open elements. startElement classifies an
// element by its parent and lets Open store its record; endElement pops it and lets Close check
// what can be known only at the end, such as missing children. Records that one element starts and
// a later one completes are found through the stack or as the last of their vector, so the events
// must come in document order.
class FileReader : public xercesc::HandlerBase {
 public:
  // Elements around the deepest value of a product's deepest instance:
  // E-BOM, Document, Exposition, Structure, Root, 256 Child levels, Position
  // and its value, with room to spare.
  static constexpr size_t kMaxElementDepth = 400;

  // lost is the list of the result under construction, held by reference, so the result must
  // outlive the reader.
  explicit FileReader(std::vector<NotCarried>& lost) : lost_(lost) {}

  std::vector<DocumentRecord> documents;
  std::vector<HolderRecord> holders;  // [0] the Root, then the References
  std::vector<InstanceRecord> instances;  // [0] the Root, then every Child in document order
  std::vector<TechRecord> tech;
  // The index of a Document that names no file: nothing can make it.
  static constexpr int kLeftOut = -2;
  bool haveExposition = false;
  bool haveRoot = false;
  int expositionDocument = -1;  // the Document holding the Exposition, -1 for the root, kLeftOut
  long expositionLine = 0;
  bool expositionLast = true;  // the last child of its parent
  int deepest = 0;

  // The locator belongs to the parser and is asked for the line at each start tag. Without one,
  // lines are reported as 0.
  void setDocumentLocator(const xercesc::Locator* const locator) override { locator_ = locator; }

  void startElement(const XMLCh* const tag, xercesc::AttributeList& attributes) override {
    long line = locator_ ? static_cast<long>(locator_->getLineNumber()) : 0;
    std::string name = Utf8(tag);
    // No product file nests deeper than this; a deeper file is refused here,
    // before its records grow with it.
    if (deepest > ProductReader::kMaxDepth) throw TooDeep{line, ProductReader::TooDeep("assemblies")};
    if (stack_.size() > kMaxElementDepth) {
      throw TooDeep{line, "elements nested more than " + std::to_string(kMaxElementDepth) + " levels deep"};
    }
    // Points into stack_, so it must not be used after the push_back at the end, which may move
    // the frames.
    Frame* parent = stack_.empty() ? nullptr : &stack_.back();
    if (parent) {
      ++parent->children;
      if (parent->kind == Kind::Value) Lose(line, parent->element, "holds an element \"" + name + "\"");
    }
    Frame frame;
    frame.kind = Kind::Skip;
    frame.element = name;
    frame.line = line;
    // Whatever its name, the outermost element is taken as the E-BOM root here;
    // ProductWriter::Read checks the root after the parse.
    if (!parent) {
      frame.kind = Kind::Ebom;
      RootAttributes(attributes, line);
    } else if (parent->kind != Kind::Skip) {
      frame.kind = Classify(*parent, name);
      if (frame.kind == Kind::Skip) {
        Lose(line, name, "the export writes no \"" + name + "\" inside \"" + parent->element + "\"");
      } else {
        // Open may still change the kind to Skip, as it does for a second Exposition, so the frame
        // is pushed after it has run.
        Open(frame, *parent, attributes);
      }
    }
    stack_.push_back(std::move(frame));
  }

  void characters(const XMLCh* const chars, const XMLSize_t length) override {
    if (stack_.empty()) return;
    Frame& f = stack_.back();
    if (f.kind == Kind::Value) {
      // The parser may deliver the text of one element in several pieces, so it is collected here
      // and read as a number when the element closes.
      AppendUtf8(f.text, chars, length);
      return;
    }
    // textSeen limits the entry to one per element, however many pieces of text follow. White
    // space between elements passes without notice.
    if (f.kind == Kind::Skip || f.textSeen) return;
    for (XMLSize_t i = 0; i < length; ++i) {
      char16_t c = chars[i];
      if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') {
        f.textSeen = true;
        Lose(f.line, f.element, "holds text, which the export never writes there");
        return;
      }
    }
  }

  void endElement(const XMLCh* const) override {
    // The frame leaves the stack before Close runs, so in Close the top of the stack is the
    // parent, just as it is in Open, where the new frame is not yet pushed.
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    Close(frame);
  }

 private:
  // A null text gives an empty string, so a value that is missing and one that is empty look the
  // same here; the given flags of Attributes keep them apart.
  static std::string Utf8(const XMLCh* text) {
    std::string out;
    if (text) AppendUtf8(out, text, std::char_traits<char16_t>::length(text));
    return out;
  }

  void Lose(long line, const std::string& element, const std::string& reason) {
    lost_.push_back({line, element, reason});
  }

  // Reads the attributes of an element that the export writes with exactly
  // the names in required (always) and optional (when given): values[i] for
  // required and optional names in order, given[i] whether it was there.
  // Another attribute, or a missing required one, is listed.
  bool Attributes(xercesc::AttributeList& list, long line, const std::string& element,
                  std::initializer_list<const char*> required, std::initializer_list<const char*> optional,
                  std::vector<std::string>& values, std::vector<bool>& given) {
    // Required names come first, then the optional ones, and values and given follow that order.
    // For an AppObject with three required names, v[3] is therefore SourceId and v[4] Alias.
    // Adding a required name shifts the index of each optional one.
    std::vector<const char*> names(required);
    names.insert(names.end(), optional.begin(), optional.end());
    values.assign(names.size(), std::string());
    given.assign(names.size(), false);
    bool whole = true;
    for (XMLSize_t i = 0; i < list.getLength(); ++i) {
      std::string attribute = Utf8(list.getName(i));
      auto at = std::find_if(names.begin(), names.end(), [&](const char* n) { return attribute == n; });
      if (at == names.end()) {
        Lose(line, element, "has an attribute \"" + attribute + "\" that the export never writes");
        whole = false;
        continue;
      }
      size_t k = static_cast<size_t>(at - names.begin());
      values[k] = Utf8(list.getValue(i));
      given[k] = true;
    }
    // Looks at the required names alone: a missing optional attribute is shown by its flag and is
    // no loss. A missing required one leaves an empty string, with which the caller goes on. The
    // result tells whether the set of names was right, not whether the values are.
    for (size_t k = 0; k < required.size(); ++k) {
      if (given[k]) continue;
      Lose(line, element, std::string("has no attribute \"") + names[k] + "\", which the export always writes");
      whole = false;
    }
    return whole;
  }

  void RootAttributes(xercesc::AttributeList& list, long line) {
    std::vector<std::string> v;
    std::vector<bool> g;
    Attributes(list, line, "E-BOM", {"Version", "xmlns", "xmlns:xsi", "xsi:schemaLocation"}, {}, v, g);
    // Both arrays must keep the order of the names passed to Attributes. The loop skips an
    // attribute that is absent, since Attributes has already listed it.
    const char* expected[4] = {"0.2", "http://www.corvane.com/G7/Schema/E-BOM",
                               "http://www.w3.org/2000/10/XMLSchema-instance",
                               "http://www.corvane.com/G7/Schema/E-BOM.xsd"};
    const char* names[4] = {"Version", "xmlns", "xmlns:xsi", "xsi:schemaLocation"};
    for (int i = 0; i < 4; ++i) {
      if (g[i] && v[i] != expected[i]) {
        Lose(line, "E-BOM", std::string("its ") + names[i] + " \"" + v[i] + "\" is not the export's \"" +
                                expected[i] + "\"");
      }
    }
  }

  // Decides the kind from the parent's kind, the name and often the place. parent.children already
  // counts this element, so a test for 1 means "the first child". An element with a known name in
  // the wrong place becomes Skip and is listed as foreign by startElement, which drops its whole
  // subtree.
  Kind Classify(const Frame& parent, const std::string& name) const {
    switch (parent.kind) {
      case Kind::Ebom:
        if (name == "Document") return Kind::Document;
        if (name == "TechObjects") return Kind::TechObjects;
        if (name == "Exposition") return Kind::Exposition;
        break;
      case Kind::Document:
        if (name == "Exposition") return Kind::Exposition;
        if (parent.index == kLeftOut) break;  // its links go with it
        if (name == "PointsTo") return Kind::PointsTo;
        if (name == "IssuedFrom") return Kind::IssuedFrom;
        break;
      case Kind::PointsTo:
        if (name == "DocLink" && parent.children == 1) return Kind::PointsToLink;
        break;
      case Kind::IssuedFrom:
        if (name == "DocLink" && parent.children == 1) return Kind::IssuedFromLink;
        if (name == "Attribute" && parent.children > 1) return Kind::IssuedFromAttribute;
        break;
      case Kind::Exposition:
        if (name == "Structure" && parent.children == 1) return Kind::Structure;
        break;
      case Kind::Structure:
        if (name == "Root" && parent.children == 1) return Kind::Root;
        if (name == "Reference" && parent.children > 1) return Kind::Reference;
        break;
      case Kind::Root:
        if (name == "Rep") return Kind::Rep;
        if (name == "Attribute") return Kind::HolderAttribute;
        if (name == "Child") return Kind::Child;
        break;
      case Kind::Child:
        // Position must be the first child and RefLink the second, while nested Child elements are
        // accepted at any place. When a nested Child comes too early, Close reports the Position
        // or RefLink that is then missing.
        if (name == "Position" && parent.children == 1) return Kind::Position;
        if (name == "RefLink" && parent.children == 2) return Kind::RefLink;
        if (name == "Child") return Kind::Child;
        break;
      case Kind::Position:
        // The bound of 12 keeps the index inside the table. The name must match its place: when V3
        // is left out, V4 arrives as the third child, is compared with "V3" and is skipped, and so
        // are the values after it.
        if (parent.children <= 12 && name == kValueNames[parent.children - 1]) return Kind::Value;
        break;
      case Kind::Reference:
        if (name == "Rep") return Kind::Rep;
        if (name == "Attribute") return Kind::HolderAttribute;
        break;
      case Kind::Rep:
        if (name == "Shape" && parent.children == 1) return Kind::Shape;
        break;
      case Kind::TechObjects:
        if (name == "AppObject") return Kind::AppObject;
        break;
      case Kind::AppObject:
        if (name == "Data") return Kind::ObjectData;
        if (name == "Owner") return Kind::Owner;
        if (name == "Attribute") return Kind::ObjectAttribute;
        if (name == "PtdLink") return Kind::PtdLink;
        break;
      case Kind::PtdLink:
        if (name == "DocLink") return Kind::PtdDocLink;
        if (name == "PointedObject") return Kind::PointedObject;
        if (name == "Attribute") return Kind::PtdAttribute;
        if (name == "Data") return Kind::PtdData;
        break;
      default:
        break;
    }
    return Kind::Skip;
  }

  // In Open and Close alike the element itself is not on the stack, so 1 is its parent and 2 its
  // grandparent.
  Frame& Above(int levels = 1) { return stack_[stack_.size() - static_cast<size_t>(levels)]; }

  void RootChild(const Frame& frame, int rank) {
    // Documents (rank 0), then TechObjects (1), then an Exposition (2).
    if (rank < rootRank_) {
      Lose(frame.line, frame.element,
           rank == 0 ? "after the technological objects or the product structure: the product's export writes "
                       "every Document before them"
                     : "after the product structure: the product's export writes it before");
    }
    // The highest rank so far is kept, so each Document after the first TechObjects is listed, not
    // just the first of them. Elements of equal rank may follow one another.
    rootRank_ = std::max(rootRank_, rank);
  }

  HolderRecord& Holder() {
    // Walks outward to the nearest Root or Reference: the parent of a Rep or Attribute, the
    // grandparent of a Shape.
    for (size_t i = stack_.size(); i-- > 0;) {
      if (stack_[i].kind == Kind::Root || stack_[i].kind == Kind::Reference) {
        return holders[static_cast<size_t>(stack_[i].index)];
      }
    }
    return holders.front();  // not reached: a Rep or Attribute is classified only below one
  }

  void Open(Frame& frame, Frame& parent, xercesc::AttributeList& list) {
    std::vector<std::string> v;
    std::vector<bool> g;
    const long line = frame.line;
    const std::string& e = frame.element;
    switch (frame.kind) {
      case Kind::Document: {
        RootChild(frame, 0);
        DocumentRecord d;
        d.line = line;
        // A missing or foreign attribute makes the document unfaithful, and later stages then
        // leave its checks out, so that one cause is not reported several times.
        d.faithful = Attributes(list, line, e, {"Type", "Identifier", "Name", "FilePath", "SourceUuid"}, {}, v, g);
        d.type = v[0], d.identifier = v[1], d.name = v[2], d.filePath = v[3], d.sourceUuid = v[4];
        // Listed once: the rest reads the document as the export would have
        // written it.
        if (!g[4]) d.sourceUuid = PartsOf(d.filePath).sourceKey;
        if (d.filePath.empty()) {
          // Nothing can make it: it is left out (and listed) as a whole.
          if (g[3]) Lose(line, e, "names no file");
          // The marker takes the place of an index. Classify tests it before it accepts links, so
          // no link is looked up under it, but an Exposition inside the document is still read.
          frame.index = kLeftOut;
          break;
        }
        frame.index = static_cast<int>(documents.size());
        documents.push_back(std::move(d));
        break;
      }
      case Kind::PointsTo:
      case Kind::IssuedFrom:
      case Kind::Structure:
      case Kind::Position:
      case Kind::Value:
      case Kind::TechObjects:
        Attributes(list, line, e, {}, {}, v, g);
        // All the kinds of this group take no attributes, so anything found has been listed above;
        // the rest handles what the order of a document's links says.
        if (frame.kind == Kind::IssuedFrom) {
          DocumentRecord& d = documents[static_cast<size_t>(parent.index)];
          if (d.issued || !d.pointsTo.empty()) {
            Lose(line, e, "a second link of its document: the export gives a document one \"IssuedFrom\" and no "
                          "\"PointsTo\" beside it");
            d.faithful = false;
          }
          d.issued = true;
          // Gives the link a line even if no DocLink follows. CheckIssuedFrom then meets an empty
          // id, which names no document, and can report where.
          d.issuedFrom.line = line;
        }
        if (frame.kind == Kind::PointsTo && documents[static_cast<size_t>(parent.index)].issued) {
          Lose(line, e, "beside an \"IssuedFrom\": the export gives a linked document no \"PointsTo\"");
          documents[static_cast<size_t>(parent.index)].faithful = false;
        }
        if (frame.kind == Kind::TechObjects) {
          RootChild(frame, 1);
          if (techObjectsSeen_) Lose(line, e, "a second \"TechObjects\": the export writes one");
          techObjectsSeen_ = true;
        }
        break;
      case Kind::PointsToLink:
      case Kind::IssuedFromLink: {
        Attributes(list, line, e, {"Id", "Type"}, {}, v, g);
        // The parent is the PointsTo or IssuedFrom, so the Document is two levels up. Its index is
        // valid because Classify lets no link through below a Document that was left out.
        DocumentRecord& d = documents[static_cast<size_t>(Above(2).index)];
        LinkRecord link{v[0], v[1], line};
        if (frame.kind == Kind::PointsToLink) {
          d.pointsTo.push_back(link);
        } else {
          d.issuedFrom = link;
        }
        break;
      }
      case Kind::IssuedFromAttribute: {
        DocumentRecord& d = documents[static_cast<size_t>(Above(2).index)];
        if (!Attributes(list, line, e, {"Name", "Type", "Value"}, {}, v, g)) d.faithful = false;
        if (v[1] != "String") {
          Lose(line, e, "its Type \"" + v[1] + "\" is not the \"String\" of every document attribute");
        }
        d.attributes.push_back({v[0], v[2], v[1], line});
        break;
      }
      case Kind::Exposition:
        Attributes(list, line, e, {"Version"}, {}, v, g);
        if (g[0] && v[0] != "0.2") Lose(line, e, "its Version \"" + v[0] + "\" is not \"0.2\"");
        if (haveExposition) {
          Lose(line, e, "a second product structure: a product has one");
          // The second structure must not add to the records of the first one; as Skip, its
          // subtree is passed over without further entries.
          frame.kind = Kind::Skip;
          break;
        }
        haveExposition = true;
        expositionLine = line;
        if (parent.kind == Kind::Document) {
          expositionDocument = parent.index;
        } else {
          RootChild(frame, 2);
        }
        exposition_ = true;
        break;
      case Kind::Root:
      case Kind::Reference: {
        Attributes(list, line, e, {"Identifier", "Name"}, {}, v, g);
        HolderRecord h;
        h.line = line;
        h.identifier = v[0];
        h.name = v[1];
        if (frame.kind == Kind::Root) {
          haveRoot = true;
          // Index 0 is reserved for the Root in both vectors, and the rest of the code relies on
          // it. A Root is accepted just as the first child of the structure, so nothing has been
          // stored before it whose index this insertion would shift.
          holders.insert(holders.begin(), std::move(h));
          frame.index = 0;
          InstanceRecord root;
          root.line = line;
          root.id = v[0];
          root.name = v[1];
          instances.insert(instances.begin(), std::move(root));
        } else {
          if (!haveRoot) {
            holders.insert(holders.begin(), HolderRecord());
            instances.insert(instances.begin(), InstanceRecord());
            haveRoot = true;
          }
          frame.index = static_cast<int>(holders.size());
          holders.push_back(std::move(h));
        }
        break;
      }
      case Kind::Child: {
        Attributes(list, line, e, {"Identifier", "Name"}, {}, v, g);
        InstanceRecord c;
        c.line = line;
        c.id = v[0];
        c.name = v[1];
        // parent.index of a Child is an index into instances. For the Root it is one into holders,
        // hence the explicit 0, the Root's place among the instances.
        c.parent = parent.kind == Kind::Root ? 0 : parent.index;
        c.depth = instances[static_cast<size_t>(c.parent)].depth + 1;
        deepest = std::max(deepest, c.depth);
        // The index is the size before the push_back below. Children are stored when their start
        // tag is read, so a parent stands before its children and the vector follows the order in
        // which the component numbered the instances.
        frame.index = static_cast<int>(instances.size());
        instances[static_cast<size_t>(c.parent)].children.push_back(frame.index);
        instances.push_back(std::move(c));
        if (parent.kind == Kind::Root) {
          rootChildren_ = true;
        }
        break;
      }
      case Kind::RefLink: {
        Attributes(list, line, e, {"Id"}, {}, v, g);
        InstanceRecord& c = instances[static_cast<size_t>(parent.index)];
        c.ref = v[0];
        c.hasRef = g[0];
        break;
      }
      case Kind::Rep: {
        Attributes(list, line, e, {"Identifier", "Name"}, {}, v, g);
        HolderRecord& h = Holder();
        if (parent.kind == Kind::Root && rootChildren_) {
          Lose(line, e, "after the instances: the export puts a reference's data before them");
        }
        // Reps are counted as leading until the first Attribute is seen. For Rep, Attribute, Rep
        // the count stays 1 while reps grows to 2.
        if (!h.attributes.empty()) h.afterAttributes = true;
        if (!h.afterAttributes) ++h.leadingReps;
        // The path is filled in by the Shape, which comes as the first child of this Rep.
        // Identifier and Name wait in members until then, because they can be checked only against
        // that path.
        h.reps.push_back({"", line});
        repIdentifier_ = v[0];
        repName_ = v[1];
        shapeSeen_ = false;
        break;
      }
      case Kind::Shape: {
        Attributes(list, line, e, {"Id", "Type"}, {}, v, g);
        shapeSeen_ = true;
        HolderRecord& h = Holder();
        RepRecord& rep = h.reps.back();
        rep.path = v[0];
        if (v[0].empty()) {
          Lose(line, e, "names no file");
          // A Rep that names no file is removed again, and the count of leading Reps with it, so
          // that leadingReps still matches reps.
          h.reps.pop_back();
          if (!h.afterAttributes) --h.leadingReps;
          break;
        }
        PathParts parts = PartsOf(v[0]);
        // All three values follow from the path. For "/d/part.stp.3" the Identifier must be
        // "Rep_id_/d/part.stp.3", the Name "DETAILED" and the Shape's Type "stp". A difference is
        // listed, but the path is kept.
        if (repIdentifier_ != "Rep_id_" + v[0] || repName_ != LevelOf(parts) || v[1] != parts.type) {
          Lose(rep.line, "Rep", "is not what the export writes for the file \"" + v[0] +
                                    "\" (Identifier \"Rep_id_" + v[0] + "\", Name \"" + LevelOf(parts) +
                                    "\", Shape Type \"" + parts.type + "\")");
        }
        break;
      }
      case Kind::HolderAttribute: {
        Attributes(list, line, e, {"Name", "Type", "Value"}, {}, v, g);
        HolderRecord& h = Holder();
        if (parent.kind == Kind::Root && rootChildren_) {
          Lose(line, e, "after the instances: the export puts a reference's data before them");
        }
        // True when a Rep has come after the attributes had begun. In Rep, Attribute, Rep,
        // Attribute the last element is listed: leadingReps is 1 and reps holds 2.
        if (h.afterAttributes && !h.reps.empty() && h.reps.size() > h.leadingReps) {
          Lose(line, e, "after a representation: the export writes a reference's attributes before its "
                        "representation files");
        }
        h.attributes.push_back({v[0], v[2], v[1], line});
        break;
      }
      case Kind::AppObject: {
        Attributes(list, line, e, {"Identifier", "Name", "Application"}, {"SourceId", "Alias"}, v, g);
        TechRecord t;
        t.line = line;
        t.object.identifier = v[0];
        t.object.name = v[1];
        t.object.application = v[2];
        if (g[3]) t.object.sourceId = v[3];
        if (g[4]) t.object.alias = v[4];
        frame.index = static_cast<int>(tech.size());
        tech.push_back(std::move(t));
        break;
      }
      case Kind::ObjectData:
      case Kind::PtdData: {
        Attributes(list, line, e, {"Application", "Data"}, {}, v, g);
        TechRecord& t = tech.back();
        ApplicationData d;
        d.application = v[0];
        d.data = v[1];
        if (frame.kind == Kind::ObjectData) {
          // Just the first child with exactly this pair is taken as the version entry. The same
          // pair further down is ordinary data and is kept with the object.
          if (parent.children == 1 && v[0] == "VEKTarnexVersion" && v[1] == "0.2") {
            t.versionFirst = true;
            break;
          }
          t.sequence.push_back('D');
          Stage(t, 2);
          t.object.data.push_back(d);
        } else {
          PtdLink& l = t.object.ptdLinks.back();
          // A second entry is listed but stored all the same; TechObjects later cuts the list down
          // to its last entry. Owners, document links and pointed objects are treated alike.
          if (!l.data.empty()) Lose(line, e, "a second data entry of a PtdLink: a load keeps only the last");
          LinkStage(t, 3);
          l.data.push_back(d);
        }
        break;
      }
      case Kind::Owner:
      case Kind::PtdDocLink:
      case Kind::PointedObject: {
        Attributes(list, line, e, {"Id"}, {"SourceId", "RelativeId", "Type"}, v, g);
        ObjectLink link;
        link.id = v[0];
        if (g[1]) link.sourceId = v[1];
        if (g[2]) link.relativeId = v[2];
        if (g[3]) link.type = v[3];
        TechRecord& t = tech.back();
        if (frame.kind == Kind::Owner) {
          if (!t.object.owners.empty()) Lose(line, e, "a second owner: a load keeps only the last");
          t.sequence.push_back('O');
          Stage(t, 0);
          t.object.owners.push_back(link);
        } else {
          PtdLink& l = t.object.ptdLinks.back();
          bool doc = frame.kind == Kind::PtdDocLink;
          std::vector<ObjectLink>& into = doc ? l.docLinks : l.pointedObjects;
          if (!into.empty()) Lose(line, e, std::string("a second ") + (doc ? "document link" : "pointed object") +
                                               " of a PtdLink: a load keeps only the last");
          LinkStage(t, doc ? 0 : 1);
          into.push_back(link);
        }
        break;
      }
      case Kind::ObjectAttribute:
      case Kind::PtdAttribute: {
        Attributes(list, line, e, {"Name", "Type", "Value"}, {}, v, g);
        TypedAttribute a;
        a.name = v[0];
        a.type = v[1];
        a.value = v[2];
        TechRecord& t = tech.back();
        if (frame.kind == Kind::ObjectAttribute) {
          t.sequence.push_back('A');
          Stage(t, 1);
          t.object.attributes.push_back(a);
        } else {
          LinkStage(t, 2);
          t.object.ptdLinks.back().attributes.push_back(a);
        }
        break;
      }
      case Kind::PtdLink: {
        Attributes(list, line, e, {"Name"}, {"TimeStamp", "SyncTS"}, v, g);
        TechRecord& t = tech.back();
        PtdLink l;
        l.name = v[0];
        if (g[1]) l.timeStamp = v[1];
        if (g[2]) l.syncTimeStamp = v[2];
        t.sequence.push_back('P');
        Stage(t, 3);
        t.object.ptdLinks.push_back(std::move(l));
        // Gives the new link its own stage. LinkStage works on the last entry, so this must grow
        // together with ptdLinks.
        t.linkStages.push_back(0);
        break;
      }
      default:
        break;
    }
  }

  // The driver calls an object's owners, attributes, data and PtdLinks in
  // this order, and a PtdLink's document link, pointed object, attributes and
  // data.
  static void Stage(TechRecord& t, int stage) {
    // Equal stages may repeat, a lower one after a higher one may not. Attribute, Owner goes from
    // 1 to 0 and clears callOrder; nothing sets it again.
    if (stage < t.stage) t.callOrder = false;
    t.stage = std::max(t.stage, stage);
  }
  static void LinkStage(TechRecord& t, int stage) {
    int& at = t.linkStages.back();
    if (stage < at) t.callOrder = false;
    at = std::max(at, stage);
  }

  void Close(Frame& frame) {
    switch (frame.kind) {
      case Kind::Value: {
        // The value belongs to the Position on top of the stack and to the Child below it.
        // children counts this value already, so the place in the array is one less: T1, the tenth
        // child, goes to index 9.
        Frame& position = stack_.back();
        InstanceRecord& c = instances[static_cast<size_t>(Above(2).index)];
        size_t i = static_cast<size_t>(position.children - 1);
        double value = 0;
        if (!ReadFixed(frame.text, 15, value)) {
          Lose(frame.line, frame.element, "its value \"" + frame.text.substr(0, 40) +
                                              "\" is not a number in the export's form (15 decimals)");
        }
        // Stored even when the text was listed as not in the export's form, so a value such as
        // "2.5" still reaches the nearest product.
        c.position[i] = value;
        break;
      }
      case Kind::Position: {
        InstanceRecord& c = instances[static_cast<size_t>(stack_.back().index)];
        // Misnamed elements count as children too, so this reports a wrong number of elements; a
        // wrong name has its own entry from startElement.
        if (frame.children != 12) Lose(frame.line, "Position", "does not hold the twelve values V1 to T3");
        c.hasPosition = true;
        break;
      }
      case Kind::Child: {
        InstanceRecord& c = instances[static_cast<size_t>(frame.index)];
        if (!c.hasPosition) Lose(frame.line, "Child", "has no Position, which the export always writes");
        if (!c.hasRef) Lose(frame.line, "Child", "has no RefLink, which the export always writes");
        break;
      }
      case Kind::Rep:
        if (!shapeSeen_) Lose(frame.line, "Rep", "has no Shape, which the export always writes");
        break;
      case Kind::Exposition:
        exposition_ = false;
        break;
      case Kind::Structure:
        if (frame.children == 0) Lose(frame.line, "Structure", "holds no Root");
        break;
      case Kind::TechObjects:
        if (frame.children == 0) Lose(frame.line, "TechObjects", "is empty: the export writes it with an object");
        break;
      case Kind::AppObject: {
        TechRecord& t = tech[static_cast<size_t>(frame.index)];
        // Can be judged only at the end of the object, since an object without children has no
        // version entry either.
        if (!t.versionFirst) {
          Lose(frame.line, "AppObject", "does not begin with the version entry (\"VEKTarnexVersion\", \"0.2\") "
                                        "that the export writes first");
        }
        break;
      }
      default:
        break;
    }
    // Whatever closes in the same parent after the Exposition shows that the Exposition was not
    // last. Skipped elements do not count, as they have their own entry. The test on exposition_
    // is needed under a Document, where the Exposition is the other possible child.
    if (!stack_.empty() && frame.kind != Kind::Skip) {
      Frame& parent = stack_.back();
      if (parent.kind == Kind::Document && frame.kind != Kind::Exposition && parent.index == expositionDocument &&
          haveExposition && !exposition_) {
        expositionLast = false;
      }
      if (parent.kind == Kind::Ebom && frame.kind != Kind::Exposition && haveExposition && expositionDocument == -1) {
        expositionLast = false;
      }
    }
  }

  std::vector<NotCarried>& lost_;
  const xercesc::Locator* locator_ = nullptr;
  std::vector<Frame> stack_;
  int rootRank_ = 0;
  bool techObjectsSeen_ = false;
  bool exposition_ = false;  // inside the Exposition
  bool rootChildren_ = false;
  // Values of the Rep that is open, kept for the check its Shape makes. They are overwritten by
  // the next Rep.
  std::string repIdentifier_, repName_;
  bool shapeSeen_ = false;
};

// ---------------------------------------------------------------------------
// From the records to the product.

struct Touch {
  // Each path gives one touch, owned by the first holder that names it. representation is an index
  // into that holder's reps.
  std::string path;
  int holder;           // whose document or representation
  int representation;   // -1: the holder's document
};

// Works out which product would make the export write the recorded elements in this order. The
// steps share their results through the members, most of them vectors that run parallel to the
// documents, holders or instances of the reader. It moves objects out of the reader's records and
// may run once.
class Inverter {
 public:
  Inverter(FileReader& file, std::vector<NotCarried>& lost) : f_(file), lost_(lost) {}

  // The order is fixed by what each step leaves behind. FindDocument needs IndexDocuments; the
  // first instances from References serve Occurrences and Touches; Touches also needs to know
  // which Rep is a holder's document. The roles need the touches, the top name needs the size of
  // the tree, the identifiers need the top name and the slots. Assemble uses all of these.
  ProductDescription Run() {
    IndexDocuments();
    References();
    Occurrences();
    ReferenceDocuments();
    Touches();
    PartitionDocuments();
    TopReference();
    Identifiers();
    Assemble();
    TechObjects();
    return std::move(product_);
  }

 private:
  void Lose(long line, const std::string& element, const std::string& reason) {
    lost_.push_back({line, element, reason});
  }

  // Gives the first Document with this identifier, or -1. An empty id finds nothing, even if a
  // Document has an empty Identifier.
  int FindDocument(const std::string& id) const {
    if (id.empty()) return -1;
    auto at = documentIndex_.find(id);
    return at == documentIndex_.end() ? -1 : at->second;
  }

  void IndexDocuments() {
    for (size_t i = 0; i < f_.documents.size(); ++i) {
      const DocumentRecord& d = f_.documents[i];
      duplicate_.push_back(false);
      // emplace keeps the first entry, so lookups find the earlier Document. The flag keeps the
      // later one out of the tree and the issued documents. Several Documents with an empty
      // Identifier are not flagged, since nothing looks them up.
      if (!documentIndex_.emplace(d.identifier, static_cast<int>(i)).second && !d.identifier.empty()) {
        duplicate_.back() = true;  // nothing can make it: left out
        Lose(d.line, "Document", "its Identifier \"" + d.identifier +
                                     "\" is that of an earlier Document: the export finds the earlier one instead");
      }
    }
  }

  // The References by name, and the order in which their first instances
  // come; holder 0 is the Root.
  void References() {
    for (size_t h = 1; h < f_.holders.size(); ++h) {
      const HolderRecord& r = f_.holders[h];
      if (r.name != r.identifier) {
        Lose(r.line, "Reference", "its Name \"" + r.name + "\" is not its Identifier \"" + r.identifier + "\"");
      }
      if (r.identifier.empty()) {
        Lose(r.line, "Reference", "has an empty Identifier");
        continue;
      }
      // The first Reference of an identifier wins. A later one keeps its holder index but is found
      // by no instance, so it is also listed below as unused and is not written.
      if (!holderOf_.emplace(r.identifier, static_cast<int>(h)).second) {
        Lose(r.line, "Reference", "its Identifier \"" + r.identifier + "\" is that of an earlier Reference");
      }
    }
    canonical_.assign(f_.holders.size(), -1);
    occurrences_.assign(f_.holders.size(), 0);
    canonical_[0] = 0;
    occurrences_[0] = 1;
    instanceHolder_.assign(f_.instances.size(), -1);
    instanceHolder_[0] = 0;
    std::vector<int> order;
    for (size_t i = 1; i < f_.instances.size(); ++i) {
      InstanceRecord& c = f_.instances[i];
      auto at = holderOf_.find(c.ref);
      if (at == holderOf_.end()) {
        // A Child without a RefLink was listed when it closed, so only a link to an unknown name
        // is new here. Either way the instance gets no holder and Assemble leaves it out.
        if (c.hasRef) Lose(c.line, "Child", "its RefLink names no Reference \"" + c.ref + "\"");
        dropped_.insert(static_cast<int>(i));
        continue;
      }
      int h = at->second;
      instanceHolder_[i] = h;
      if (canonical_[static_cast<size_t>(h)] < 0) {
        canonical_[static_cast<size_t>(h)] = static_cast<int>(i);
        order.push_back(h);
      }
      ++occurrences_[static_cast<size_t>(h)];
    }
    for (size_t k = 0; k < order.size(); ++k) {
      // Holder k + 1 should be the k-th Reference to be used first. With an order of 2, 1 the
      // first comparison already fails, and a single entry covers the whole disorder.
      if (order[k] != static_cast<int>(k + 1)) {
        const HolderRecord& r = f_.holders[k + 1];
        Lose(r.line, "Reference", "the References are not in the order of their first instances, as the export "
                                  "writes them");
        break;
      }
    }
    for (size_t h = 1; h < f_.holders.size(); ++h) {
      if (canonical_[h] < 0) {
        Lose(f_.holders[h].line, "Reference", "\"" + f_.holders[h].identifier + "\" is used by no instance");
      }
    }
    // Assemble goes through this list, so References that no instance uses do not reach the
    // product.
    useOrder_ = order;
  }

  // The Root at index 0 and the -1 of an instance without holder are both no coordinate system, so
  // callers need not test for them first.
  bool IsCoordinateSystem(int holder) const {
    return holder > 0 && f_.holders[static_cast<size_t>(holder)].identifier == kCoordSysReference;
  }

  // Every later instance of a reference holds what its first one holds
  // (identifiers that the component generated aside); slot_[child] is the
  // child of the first instance in the same place.
  void Occurrences() {
    slot_.assign(f_.instances.size(), -1);
    varying_.assign(f_.instances.size(), false);
    for (size_t i = 0; i < f_.instances.size(); ++i) {
      int h = instanceHolder_[i];
      if (h < 0) continue;
      const InstanceRecord& c = f_.instances[i];
      if (IsCoordinateSystem(h) && !c.children.empty()) {
        Lose(c.line, "Child", "a coordinate system that holds instances: the export gives it none");
      }
      // Compares one level of children at a time. Deeper levels need no recursion: a grandchild's
      // parent is itself an instance of some reference and is compared with that reference's first
      // instance in its own turn.
      int first = canonical_[static_cast<size_t>(h)];
      if (first == static_cast<int>(i)) {
        for (int child : c.children) slot_[static_cast<size_t>(child)] = child;
        continue;
      }
      const InstanceRecord& model = f_.instances[static_cast<size_t>(first)];
      // With different numbers of children the places do not correspond. The children of the later
      // instance keep slot -1, and Identifiers passes over them.
      if (model.children.size() != c.children.size()) {
        Differs(c, model, "holds " + std::to_string(c.children.size()) + " instances, not " +
                              std::to_string(model.children.size()));
        continue;
      }
      for (size_t k = 0; k < c.children.size(); ++k) {
        int a = c.children[k];
        int b = model.children[k];
        const InstanceRecord& x = f_.instances[static_cast<size_t>(a)];
        const InstanceRecord& y = f_.instances[static_cast<size_t>(b)];
        slot_[static_cast<size_t>(a)] = b;
        // Positions are compared bit by bit, so 0.0 and -0.0 differ, as they do in the text of the
        // file.
        if (x.ref != y.ref || x.name != y.name || std::memcmp(x.position.data(), y.position.data(),
                                                               sizeof x.position) != 0) {
          Differs(x, y, "differs in its reference, name or position");
        } else if (x.id != y.id) {
          // Marked on the first instance's child, which stands for the place. A difference in the
          // identifier alone is no loss; Identifiers uses it as proof that the identifier was
          // generated.
          varying_[static_cast<size_t>(b)] = true;
        }
      }
    }
  }

  void Differs(const InstanceRecord& c, const InstanceRecord& model, const std::string& how) {
    Lose(c.line, "Child", "\"" + c.id + "\" " + how + ", unlike the first instance of its reference at line " +
                              std::to_string(model.line) + ": a product gives every instance of a reference the same");
  }

  // A holder's document: the Rep made with the holder, before its
  // attributes. Without attributes between, a first Rep whose Document is of
  // type "Unknown" is a representation file (had it been the document of an
  // earlier entry, either reading gives the same file).
  void ReferenceDocuments() {
    document_.assign(f_.holders.size(), -1);
    for (size_t h = 0; h < f_.holders.size(); ++h) {
      const HolderRecord& r = f_.holders[h];
      if (r.reps.empty() || IsCoordinateSystem(static_cast<int>(h))) continue;
      // With attributes the order of the elements settles it: a Rep before them is the document,
      // and without one the holder has no document.
      if (!r.attributes.empty()) {
        if (r.leadingReps > 1) {
          Lose(r.reps[1].line, "Rep", "before the attributes: the export writes only the document's Rep there");
        }
        if (r.leadingReps >= 1) document_[h] = 0;
        continue;
      }
      // Without attributes the type of the Document decides. A path for which the file has no
      // Document counts as the holder's document too.
      int d = FindDocument(r.reps[0].path);
      if (d < 0 || f_.documents[static_cast<size_t>(d)].type != "Unknown") document_[h] = 0;
    }
    for (size_t h = 1; h < f_.holders.size(); ++h) {
      if (!IsCoordinateSystem(static_cast<int>(h))) continue;
      const HolderRecord& r = f_.holders[h];
      if (!r.reps.empty() || !r.attributes.empty()) {
        Lose(r.line, "Reference", "CoordSysReference holds data: the export gives coordinate systems none");
      }
    }
  }

  // Decided by the children of the holder's first instance. An assembly without instances looks
  // like a part here; Assemble and MadeByStructure consult the Type of its document for that case.
  bool HolderIsAssembly(int h) const {
    int first = canonical_[static_cast<size_t>(h)];
    return first >= 0 && !f_.instances[static_cast<size_t>(first)].children.empty();
  }

  // The files the product structure hands to the component, in order, each
  // the first time: a reference's document, then its representation files.
  void Touches() {
    std::unordered_set<std::string> seen;
    // The Root's files come first, then those of the References by first use, which is the order
    // the documents of the structure must follow in the file.
    std::vector<int> holders{0};
    holders.insert(holders.end(), useOrder_.begin(), useOrder_.end());
    for (int h : holders) {
      if (IsCoordinateSystem(h)) continue;
      const HolderRecord& r = f_.holders[static_cast<size_t>(h)];
      for (size_t k = 0; k < r.reps.size(); ++k) {
        const std::string& path = r.reps[k].path;
        if (!WrittenAsGiven(path)) {
          Lose(r.reps[k].line, "Rep", "the file \"" + path +
                                          "\" is not a resolved path: the export would write it otherwise");
        }
        // Just the first mention of a path makes a Document. A file shared by two references thus
        // gives one touch, which belongs to the holder used first.
        if (seen.insert(path).second) {
          touches_.push_back({path, h, document_[static_cast<size_t>(h)] == static_cast<int>(k) ? -1
                                                                                                 : static_cast<int>(k)});
        }
      }
    }
  }

  // The document that a structure touch would make, as the export makes it.
  bool MadeByStructure(size_t index, const Touch& t, std::string* why) const {
    const DocumentRecord& d = f_.documents[index];
    PathParts parts = PartsOf(t.path);
    std::string type;
    if (t.representation >= 0) {
      type = "Unknown";
    } else if (HolderIsAssembly(t.holder)) {
      type = "Assembly";
    } else {
      // A holder without instances may be a part or an empty assembly, and the structure alone
      // does not say which. The Document's own word is accepted when it is "Assembly"; anything
      // else must be "Part".
      type = d.type == "Assembly" ? "Assembly" : "Part";
    }
    std::string problem;
    // The first difference found is the one reported. An empty problem means that the structure
    // would write exactly this Document.
    if (d.filePath != t.path) problem = "its FilePath is not \"" + t.path + "\"";
    else if (d.type != type) problem = "its Type is not \"" + type + "\"";
    else if (d.name != parts.stem) problem = "its Name is not \"" + parts.stem + "\"";
    else if (d.sourceUuid != parts.sourceKey) problem = "its SourceUuid is not \"" + parts.sourceKey + "\"";
    else if (!d.pointsTo.empty()) problem = "it has PointsTo links";
    if (why) *why = problem;
    return problem.empty();
  }

  // Tree documents come first, then those that the structure makes, then
  // the issued documents.
  void PartitionDocuments() {
    const size_t n = f_.documents.size();
    std::unordered_set<std::string> targets;
    for (const DocumentRecord& d : f_.documents) {
      for (const LinkRecord& l : d.pointsTo) targets.insert(l.id);
    }
    std::unordered_map<std::string, size_t> touched;  // path -> its touch
    for (size_t t = 0; t < touches_.size(); ++t) touched.emplace(touches_[t].path, t);
    // The documents up to the last that neither the product structure nor
    // an issued document can make are entries of the tree.
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
      const DocumentRecord& d = f_.documents[i];
      // A Document that has links, is linked to, or has a source key of its own can come from the
      // document tree alone. The others may have been made by the structure or as issued
      // documents.
      bool plain = d.pointsTo.empty() && !targets.count(d.identifier) &&
                   d.sourceUuid == PartsOf(d.filePath).sourceKey;
      auto touch = touched.find(d.identifier);
      bool structure = plain && touch != touched.end() && MadeByStructure(i, touches_[touch->second], nullptr);
      bool issued = plain && d.type == "Unknown" && touch == touched.end();
      // k ends just behind the last Document that needs the tree. If of four Documents just the
      // third has links to none but itself named as a target, k is 3: the two before it are tree
      // entries as well, because the tree is written first.
      if (!structure && !issued) k = i + 1;
    }
    // The documents that the product structure makes, from k on, are those
    // of its files that no tree entry before k made, in the order it hands
    // them over and one after another. With pos the place of each file's
    // Document in that order, k must lie above every pos that comes after a
    // larger one (the order), and above every place up to the largest pos
    // that no file takes (one after another).
    std::vector<char> present(n, 0);
    long largest = -1;
    long disorder = -1;
    // Suppose the files have their Documents at places 3, 5 and 4. Place 4 comes after the larger
    // 5, so disorder is 4; places 0 to 2 are taken by no file, so gap is 2. k rises to 5, the
    // Documents 0 to 4 count as tree entries, and place 5 alone is left to the structure.
    for (const Touch& t : touches_) {
      int pos = FindDocument(t.path);
      if (pos < 0) continue;
      if (largest > pos) disorder = std::max<long>(disorder, pos);
      largest = std::max<long>(largest, pos);
      present[static_cast<size_t>(pos)] = 1;
    }
    long gap = -1;
    for (long v = 0; v < largest; ++v) {
      if (!present[static_cast<size_t>(v)]) gap = v;
    }
    // Both marks start at -1, so without disorder or gap this adds nothing and k stays as found
    // above.
    k = std::max<size_t>(k, static_cast<size_t>(std::max(disorder, gap) + 1));
    std::unordered_set<std::string> tree;
    for (size_t i = 0; i < k; ++i) tree.insert(f_.documents[i].identifier);
    treeCount_ = k;
    role_.assign(n, Role::Issued);
    for (size_t i = 0; i < k; ++i) role_[i] = Role::Tree;
    size_t j = k;
    // From k on, touches and Documents are matched in step. A file that a tree entry already
    // covers is passed over, as no second Document is made for it. j moves on only with a match,
    // so Documents that match no touch keep the role Issued.
    for (size_t t = 0; t < touches_.size(); ++t) {
      const Touch& touch = touches_[t];
      if (tree.count(touch.path)) continue;
      std::string why;
      if (j < n && f_.documents[j].identifier == touch.path) {
        if (!MadeByStructure(j, touch, &why)) {
          Lose(f_.documents[j].line, "Document", why + ", as the export writes the document of \"" + touch.path +
                                                     "\"");
        }
        role_[j] = Role::Structure;
        madeBy_[j] = t;
        ++j;
        continue;
      }
      int d = FindDocument(touch.path);
      long line = d >= 0 ? f_.documents[static_cast<size_t>(d)].line : f_.holders[static_cast<size_t>(touch.holder)].line;
      Lose(line, d >= 0 ? "Document" : "Rep",
           "the export writes the Document of \"" + touch.path + "\" " +
               (d >= 0 ? "earlier, with the documents of the product structure" : "for this Rep; the file has none"));
    }
    for (size_t i = 0; i < n; ++i) {
      const DocumentRecord& d = f_.documents[i];
      // What was wrong with such a document is already in the list, and checks on its incomplete
      // values would only repeat it.
      if (!d.faithful) continue;
      if (!WrittenAsGiven(d.filePath)) {
        Lose(d.line, "Document", "its FilePath \"" + d.filePath +
                                     "\" is not a resolved path: the export would write it otherwise");
      }
      if (role_[i] == Role::Tree) {
        if (d.issued) Lose(d.line, "Document", "an entry of the document tree with an IssuedFrom link");
        if (d.type != "Assembly" && d.type != "Part" && d.type != "Unknown") {
          Lose(d.line, "Document", "its Type \"" + d.type + "\" is none of Assembly, Part and Unknown");
        }
      } else if (role_[i] == Role::Issued) {
        if (d.type != "Unknown") Lose(d.line, "Document", "an issued document of Type \"" + d.type + "\", not Unknown");
        if (!d.pointsTo.empty()) Lose(d.line, "Document", "an issued document with PointsTo links");
        if (d.sourceUuid != PartsOf(d.filePath).sourceKey) {
          Lose(d.line, "Document", "an issued document whose SourceUuid is not \"" + PartsOf(d.filePath).sourceKey +
                                       "\"");
        }
      }
      if (d.issued) CheckIssuedFrom(i);
    }
  }

  // The link's type is the source's Type when the source came first, else
  // the extension of its path; the source is a document of the export.
  void CheckIssuedFrom(size_t i) {
    DocumentRecord& d = f_.documents[i];
    const LinkRecord& l = d.issuedFrom;
    int source = FindDocument(l.id);
    // A source that stands earlier in the file gives its Type: a link from Document 2 to Document
    // 0 of Type "Part" must say "Part". A source at place 5, "/d/a.stp", is not yet known when
    // Document 2 is written, so the link must say "stp".
    std::string type = source >= 0 && static_cast<size_t>(source) < i ? f_.documents[static_cast<size_t>(source)].type
                                                                     : PartsOf(l.id).type;
    // This flag, not the Type, decides whether Assemble carries the link. A link with the wrong
    // Type is listed but kept; one without a known source is dropped together with its attributes.
    f_.documents[i].sourceKnown = source >= 0 && WrittenAsGiven(l.id);
    if (!f_.documents[i].sourceKnown) {
      Lose(l.line, "DocLink", "its source \"" + l.id + "\" is no document of the file");
    } else if (l.type != type) {
      Lose(l.line, "DocLink", "its Type \"" + l.type + "\" is not the \"" + type + "\" that the export writes");
    }
    std::unordered_set<std::string> names;
    for (const AttributeRecord& a : d.attributes) {
      if (a.name.empty() || a.value.empty()) Lose(a.line, "Attribute", "an empty name or value");
      if (!names.insert(a.name).second) Lose(a.line, "Attribute", "its name \"" + a.name + "\" is given twice");
    }
  }

  // Applies the same rule as CheckIssuedFrom, so what is left out here has been listed there:
  // attributes with an empty name or value, and each repetition of a name after the first.
  std::vector<DocumentAttribute> LinkAttributes(size_t i) const {
    std::vector<DocumentAttribute> out;
    std::unordered_set<std::string> names;
    for (const AttributeRecord& a : f_.documents[i].attributes) {
      if (a.name.empty() || a.value.empty() || !names.insert(a.name).second) continue;
      out.push_back({a.name, a.value, ""});
    }
    return out;
  }

  // The top product's reference name, which the file does not hold: the
  // Root's identifier without ".1" when that is free, so that a generated
  // identifier stays generated. Where no document tree names the document
  // that holds the product structure, the name must name that document.
  void TopReference() {
    const InstanceRecord& root = f_.instances[0];
    bool treeHolds = treeCount_ > 0;
    int holder = f_.expositionDocument;
    if (holder == FileReader::kLeftOut) {
      Lose(f_.expositionLine, "Exposition", "under a Document that names no file: the product structure is placed "
                                            "as if under the root");
      holder = -1;
    }
    int expected = -1;
    if (treeHolds) {
      // The first tree Document holds the structure. The lookup takes its path, not its
      // identifier, so when the two differ it may find nothing and the expected place is the E-BOM
      // root.
      expected = FindDocument(f_.documents[0].filePath);
      if (expected != holder) {
        Lose(f_.expositionLine, "Exposition",
             expected >= 0 ? "not under the Document \"" + f_.documents[static_cast<size_t>(expected)].identifier +
                                 "\", where the export places it"
                           : "not under the E-BOM root, where the export places it");
      }
    }
    if (!f_.expositionLast) {
      Lose(f_.expositionLine, "Exposition", "not the last element of its parent, where the export places it");
    }
    // A name may not clash with a Reference or with the coordinate system's name. Without a tree
    // it must also lead to the Document that holds the structure; under the root, where holder is
    // -1, it must therefore match no Document at all.
    auto usable = [&](const std::string& name) {
      if (name.empty() || name == kCoordSysReference || holderOf_.count(name)) return false;
      if (treeHolds) return true;
      int d = FindDocument(name);
      return d == holder;
    };
    std::vector<std::string> candidates;
    if (!treeHolds && holder >= 0) {
      candidates.push_back(f_.documents[static_cast<size_t>(holder)].identifier);
    } else {
      const std::string& id = root.id;
      // "gearbox.1" gives "gearbox". The identifier must be longer than the ending, so ".1" alone
      // yields no empty candidate.
      if (id.size() > 2 && id.compare(id.size() - 2, 2, ".1") == 0) candidates.push_back(id.substr(0, id.size() - 2));
      candidates.push_back(root.name);
      candidates.push_back("product");
    }
    for (const std::string& c : candidates) {
      if (usable(c)) {
        top_ = c;
        return;
      }
    }
    if (!treeHolds && holder >= 0) {
      Lose(f_.expositionLine, "Exposition", "under a Document that no document tree or top product can name");
    }
    // Tries "gearbox 2", "gearbox 3" and so on. When a Document holds the structure and there is
    // no tree, only that Document's identifier could pass, and it has failed above; the limit on n
    // then ends the loop.
    for (int n = 2;; ++n) {
      std::string c = (root.name.empty() ? std::string("product") : root.name) + " " + std::to_string(n);
      if (usable(c) || n > 1000000) {
        top_ = c;
        return;
      }
    }
  }

  // Which identifiers the component generated: the reference name, "." and
  // its counter, which counts every instance sent without one. An identifier
  // that differs between the instances of one reference was generated; one
  // of a reference used once is taken as generated when it is what the
  // counter gives, so that the counter stays where the export had it.
  void Identifiers() {
    generated_.assign(f_.instances.size(), false);
    long counter = 0;
    std::vector<size_t> guessed;  // slots taken for generated by their number alone
    const InstanceRecord& root = f_.instances[0];
    if (root.id.empty()) Lose(root.line, "Root", "has an empty Identifier, which the component replaces");
    if (root.name.empty()) Lose(root.line, "Root", "has an empty Name, which the component replaces");
    // With the top name "gearbox" a Root called "gearbox.1" took the first number, so the next
    // generated identifier ends in ".2". Any other Root identifier was given and leaves the
    // counter at 0.
    if (root.id == top_ + ".1") {
      generated_[0] = true;
      counter = 1;
    }
    for (size_t i = 1; i < f_.instances.size(); ++i) {
      const InstanceRecord& c = f_.instances[i];
      if (instanceHolder_[i] < 0 || slot_[i] < 0) continue;
      // Results are stored for the place in the first instance, so all instances of one reference
      // agree on them.
      size_t s = static_cast<size_t>(slot_[i]);
      int owner = instanceHolder_[static_cast<size_t>(c.parent)];
      bool cs = IsCoordinateSystem(instanceHolder_[i]);
      std::string expected = c.ref + "." + std::to_string(counter + 1);
      if (cs) {
        if (c.id.empty() || c.name.empty()) Lose(c.line, "Child", "a coordinate system needs an identifier and a name");
        if (varying_[s]) Lose(c.line, "Child", "a coordinate system whose identifier differs between instances");
        // Coordinate systems carry their own identifiers, so they neither take a number nor move
        // the counter.
        continue;
      }
      if (c.id.empty()) Lose(c.line, "Child", "has an empty Identifier, which the component replaces");
      if (c.name.empty()) Lose(c.line, "Child", "has an empty Name, which the component replaces");
      if (varying_[s]) {
        // A given identifier that only happened to be what the counter gave
        // was taken for a generated one: the latest of those are given after
        // all when this instance's number says the counter had not moved.
        size_t back = 0;
        // With the counter at 5 and two guesses open, "bolt.4" is compared with "bolt.6", "bolt.5"
        // and "bolt.4", and back ends at 2. The search cannot go back further than the guesses,
        // since numbers proved by a varying identifier stand.
        while (c.id != expected && back < guessed.size()) {
          ++back;
          expected = c.ref + "." + std::to_string(counter + 1 - static_cast<long>(back));
        }
        if (c.id == expected) {
          // Takes back the latest guesses one by one. In the example the counter falls from 5 to
          // 3, and this instance then takes number 4.
          for (; back > 0; --back, --counter) {
            generated_[guessed.back()] = false;
            guessed.pop_back();
          }
          // The number that fitted confirms the guesses that remain, so they may no longer be
          // taken back by a later instance.
          guessed.clear();
          generated_[s] = true;
          ++counter;
        } else {
          // The search above has changed expected, so it is set again for the message.
          expected = c.ref + "." + std::to_string(counter + 1);
          Lose(c.line, "Child", "its identifier \"" + c.id + "\" differs from the first instance's and is not the \"" +
                                    expected + "\" that the component would generate");
        }
      } else if (owner >= 0 && occurrences_[static_cast<size_t>(owner)] == 1 && c.id == expected) {
        generated_[s] = true;
        guessed.push_back(s);
        ++counter;
      }
    }
  }

  // Leaves out whatever the export would fill in by itself: a generated identifier, a name equal
  // to the reference, the identity position. A coordinate system has no such defaults here and
  // keeps all three.
  Instance InstanceOf(int i) const {
    const InstanceRecord& c = f_.instances[static_cast<size_t>(i)];
    Instance out;
    int h = instanceHolder_[static_cast<size_t>(i)];
    if (IsCoordinateSystem(h)) {
      out.kind = InstanceKind::CoordinateSystem;
      out.id = c.id;
      out.name = c.name;
      out.position = c.position;
      return out;
    }
    out.kind = HolderIsAssembly(h) ? InstanceKind::Assembly : InstanceKind::Part;
    out.reference = c.ref;
    if (!generated_[static_cast<size_t>(i)]) out.id = c.id;
    if (c.name != c.ref) out.name = c.name;
    static const ebom::Position identity{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    // Compared by bits, so an identity matrix with a -0.0 in it is written out and its sign is not
    // lost.
    if (std::memcmp(c.position.data(), identity.data(), sizeof identity) != 0) out.position = c.position;
    return out;
  }

  void Assemble() {
    const InstanceRecord& root = f_.instances[0];
    product_.product.reference = top_;
    if (!generated_[0]) product_.product.id = root.id;
    if (root.name != top_) product_.product.name = root.name;
    std::vector<int> holders{0};
    holders.insert(holders.end(), useOrder_.begin(), useOrder_.end());
    std::vector<int> structureDocument(f_.holders.size(), -1);
    std::vector<std::vector<int>> structureRep(f_.holders.size());
    // Collects the documents that the structure made for holders; those made for representation
    // files are looked up one by one further down.
    for (const auto& [doc, t] : madeBy_) {
      const Touch& touch = touches_[t];
      if (touch.representation < 0) {
        structureDocument[static_cast<size_t>(touch.holder)] = static_cast<int>(doc);
      }
    }
    for (int h : holders) {
      if (IsCoordinateSystem(h)) continue;
      const HolderRecord& r = f_.holders[static_cast<size_t>(h)];
      Reference ref;
      ref.name = h == 0 ? top_ : r.identifier;
      bool assembly = HolderIsAssembly(h);
      int made = structureDocument[static_cast<size_t>(h)];
      // An assembly without instances is known only by the Type of its document. This must come
      // before ref.kind is set, because the kind also decides whether instances are collected and
      // written.
      if (!assembly && made >= 0 && f_.documents[static_cast<size_t>(made)].type == "Assembly") assembly = true;
      ref.kind = assembly ? InstanceKind::Assembly : InstanceKind::Part;
      if (h == 0) product_.product.kind = ref.kind;
      int docRep = document_[static_cast<size_t>(h)];
      if (docRep >= 0) {
        ref.document = r.reps[0].path;
        // The source link goes on the reference when the structure made its document. A document
        // that came from the tree or was touched first by another holder leaves made at -1.
        if (made >= 0 && f_.documents[static_cast<size_t>(made)].sourceKnown) {
          ref.issuedFrom = f_.documents[static_cast<size_t>(made)].issuedFrom.id;
          ref.documentAttributes = LinkAttributes(static_cast<size_t>(made));
        }
      }
      std::unordered_set<std::string> names;
      for (const AttributeRecord& a : r.attributes) {
        if (a.name.empty() || a.value.empty()) {
          Lose(a.line, "Attribute", "\"" + a.name + "\" has an empty name or value, which the component refuses");
          continue;
        }
        // The first attribute of a name is kept and the later ones are listed.
        if (!names.insert(a.name).second) {
          Lose(a.line, "Attribute", "its name \"" + a.name + "\" is given twice; the component keeps one per name");
          continue;
        }
        TypedAttribute t;
        t.name = a.name;
        t.value = a.value;
        t.type = a.type;
        ref.attributes.push_back(t);
      }
      // Rep 0 is left out when it is the holder's document, since ref.document already holds it.
      for (size_t k = docRep >= 0 ? 1 : 0; k < r.reps.size(); ++k) {
        RepresentationFile file;
        file.path = r.reps[k].path;
        int d = FindDocument(file.path);
        if (d >= 0 && role_[static_cast<size_t>(d)] == Role::Structure &&
            f_.documents[static_cast<size_t>(d)].sourceKnown) {
          auto at = madeBy_.find(static_cast<size_t>(d));
          // When several references share a file, the link goes to the one that touched it first,
          // as that is where the export makes the Document.
          if (at != madeBy_.end() && touches_[at->second].holder == h) {
            file.issuedFrom = f_.documents[static_cast<size_t>(d)].issuedFrom.id;
            file.documentAttributes = LinkAttributes(static_cast<size_t>(d));
          }
        }
        ref.representations.push_back(std::move(file));
      }
      int first = canonical_[static_cast<size_t>(h)];
      if (assembly && first >= 0) {
        std::unordered_set<std::string> ids;
        // The first instance stands for the reference, so its children become the reference's
        // instances. Children without a known Reference are passed over, and of two with the same
        // identifier the first is kept.
        for (int child : f_.instances[static_cast<size_t>(first)].children) {
          if (dropped_.count(child)) continue;
          const InstanceRecord& c = f_.instances[static_cast<size_t>(child)];
          if (!ids.insert(c.id).second) {
            Lose(c.line, "Child", "its identifier \"" + c.id + "\" is used twice in one assembly");
            continue;
          }
          ref.instances.push_back(InstanceOf(child));
        }
      }
      product_.references[ref.name] = std::move(ref);
    }
    DocumentTree();
    for (size_t i = treeCount_; i < f_.documents.size(); ++i) {
      // Structure documents are already expressed by their references, and duplicates cannot be
      // made at all, so neither may appear among the issued documents.
      if (role_[i] != Role::Issued || duplicate_[i]) continue;
      const DocumentRecord& d = f_.documents[i];
      IssuedDocument issued;
      issued.path = d.filePath;
      if (d.identifier != d.filePath) issued.identifier = d.identifier;
      if (d.name != PartsOf(d.filePath).stem) issued.name = d.name;
      if (d.sourceKnown) {
        issued.issuedFrom = d.issuedFrom.id;
        issued.attributes = LinkAttributes(i);
      }
      product_.issuedDocuments.push_back(std::move(issued));
    }
  }

  // The source key that gives the document's "SourceUuid": its own path,
  // with the qualifiers of the rest after ";" (the file does not say where
  // the second qualifier ends and the first begins: after the last ":" when
  // there is one, else before the last character).
  std::optional<DocumentSource> SourceOf(const DocumentRecord& d) {
    std::string key = PartsOf(d.filePath).sourceKey;
    if (d.sourceUuid == key) return std::nullopt;
    std::string rest;
    std::string path = d.filePath;
    // At least two characters must follow the semicolon, one for each qualifier. "part.stp;ab:c"
    // for the path "/d/part.stp" leaves the rest "ab:c".
    if (d.sourceUuid.size() > key.size() + 2 && d.sourceUuid.compare(0, key.size() + 1, key + ";") == 0) {
      rest = d.sourceUuid.substr(key.size() + 1);
    } else {
      size_t semicolon = d.sourceUuid.find(';');
      std::string head = d.sourceUuid.substr(0, semicolon);
      // The key of another file must be a bare name that is its own source key. "other.stp"
      // passes; "other.stp.3" does not, because its key would be "other.stp". After a semicolon
      // two characters are needed here as well.
      if (head.find('/') != std::string::npos || head.find('\\') != std::string::npos ||
          PartsOf(head).sourceKey != head || (semicolon != std::string::npos && d.sourceUuid.size() < semicolon + 3)) {
        Lose(d.line, "Document", "its SourceUuid \"" + d.sourceUuid + "\" is no source key that the export makes");
        return std::nullopt;
      }
      path = head;
      if (semicolon == std::string::npos) return DocumentSource{path, std::nullopt, std::nullopt};
      rest = d.sourceUuid.substr(semicolon + 1);
    }
    size_t colon = rest.rfind(':');
    // In "ab:c" the cut is 3, which gives the first qualifier "c" and the second "ab:". Without a
    // colon "xy" is cut before its last character, into "y" and "x". A colon at the very end does
    // not count, as nothing would be left behind it. Neither part can be empty, since rest has at
    // least two characters.
    size_t cut = colon != std::string::npos && colon + 1 < rest.size() ? colon + 1 : rest.size() - 1;
    return DocumentSource{path, rest.substr(cut), rest.substr(0, cut)};
  }

  // Sets just the values that differ from what the path and the kind give. An assembly of Type
  // "Assembly" needs no type, while one of Type "Unknown" gets it written out.
  DocumentNode TreeNode(const DocumentRecord& d, bool assembly, const std::string& linkType) {
    DocumentNode node;
    node.assembly = assembly;
    node.path = d.filePath;
    if (d.identifier != d.filePath) node.identifier = d.identifier;
    if (d.name != PartsOf(d.filePath).stem) node.name = d.name;
    const char* word = assembly ? "Assembly" : "Part";
    if (linkType != word) node.type = linkType;
    node.source = SourceOf(d);
    if (node.source && d.identifier.empty()) {
      // The source key is set on the entry found again by its identifier,
      // and an empty one finds nothing: the export would make a second
      // document for it.
      Lose(d.line, "Document", "an entry of the document tree with an empty Identifier cannot take its SourceUuid \"" +
                                   d.sourceUuid + "\"");
      node.source.reset();
    }
    return node;
  }

  // The document tree from the PointsTo links: each tree document is made
  // by the first entry that names it, in file order, and linked from the
  // assembly entry open then; a document named again is linked only.
  void DocumentTree() {
    if (treeCount_ == 0) return;
    // An assembly whose links are being followed: its record, the next link, and the list its
    // entries go into. The pointer leads into a node that is the last of its own list. That list
    // grows again only after this entry has been popped, so no open entry is left pointing into
    // moved nodes.
    struct Open {
      size_t document;
      size_t link;
      std::vector<DocumentNode>* into;
    };
    std::unordered_set<std::string> made;
    size_t next = 0;
    // Duplicates have no entry in the product, so the next Document to be made is the next one
    // that is not a duplicate.
    auto skipLeftOut = [&] {
      while (next < treeCount_ && duplicate_[next]) ++next;
    };
    for (skipLeftOut(); next < treeCount_; skipLeftOut()) {
      const DocumentRecord& top = f_.documents[next];
      // A Document with links must be an assembly entry, whatever its Type says; only such an
      // entry can hold others.
      bool assembly = !top.pointsTo.empty() || top.type == "Assembly";
      product_.documents.push_back(TreeNode(top, assembly, top.type));
      made.insert(top.identifier);
      size_t topIndex = next++;
      if (!assembly) continue;
      std::vector<Open> stack{{topIndex, 0, &product_.documents.back().documents}};
      while (!stack.empty()) {
        Open& open = stack.back();
        const DocumentRecord& parent = f_.documents[open.document];
        if (open.link == parent.pointsTo.size()) {
          stack.pop_back();
          continue;
        }
        const LinkRecord& link = parent.pointsTo[open.link++];
        // Copied out because open refers into stack, and the push_back further down may move its
        // elements.
        std::vector<DocumentNode>* into = open.into;
        skipLeftOut();
        // If A links to B and C, B links to C, and the file holds A, B, C, then B is next when A's
        // first link is followed, and C is next when B's is. A's second link finds C already made
        // and becomes a plain link.
        if (next < treeCount_ && f_.documents[next].identifier == link.id && !made.count(link.id)) {
          const DocumentRecord& d = f_.documents[next];
          if (link.type != d.type) {
            Lose(link.line, "DocLink", "its Type \"" + link.type + "\" is not the Type of the Document it names");
          }
          bool a = !d.pointsTo.empty() || d.type == "Assembly";
          into->push_back(TreeNode(d, a, d.type));
          made.insert(d.identifier);
          size_t index = next++;
          if (a) {
            // The nesting is limited here because WriteDocumentNodes goes through the tree by
            // recursion. The message has no file name; ProductWriter::Read adds it.
            if (stack.size() >= static_cast<size_t>(ProductReader::kMaxDepth)) {
              throw ToolError("line " + std::to_string(d.line) + ": " + ProductReader::TooDeep("documents"));
            }
            stack.push_back({index, 0, &into->back().documents});
          }
          continue;
        }
        int target = FindDocument(link.id);
        // A link can repeat only a document that was made before. A link of a document to itself
        // is refused too, although that document has been made.
        if (!made.count(link.id) || target < 0 || link.id == parent.identifier) {
          Lose(link.line, "DocLink", "links to \"" + link.id + "\", which is no earlier document of the tree");
          continue;
        }
        const DocumentRecord& d = f_.documents[static_cast<size_t>(target)];
        if (link.type != "Assembly" && link.type != "Part" && link.type != "Unknown") {
          Lose(link.line, "DocLink", "its Type \"" + link.type + "\" is none of Assembly, Part and Unknown");
          continue;
        }
        // Holds just what finds the document again and the kind of the link. Name and source were
        // given with the first entry, so they are not repeated.
        DocumentNode again;
        again.assembly = link.type == "Assembly";
        again.path = d.filePath;
        if (d.identifier != d.filePath) again.identifier = d.identifier;
        if (link.type == "Unknown") again.type = "Unknown";
        into->push_back(std::move(again));
      }
    }
  }

  // A coordinate-system constraint is one object of a fixed shape; the
  // product lists constraints before every other object, so only the
  // constraints at the start of the file's objects can be given as such.
  static bool AsConstraint(const TechRecord& t, CoordinateSystemConstraint& c) {
    const AppObject& o = t.object;
    // Anything the constraint form has no place for rules the object out. It is then carried as a
    // general object, so a false result here loses nothing.
    if (o.application != kCoordSysApplication || o.sourceId || o.alias || !o.owners.empty() || !o.data.empty() ||
        o.ptdLinks.size() != 2 || o.attributes.size() != 5 || !t.versionFirst) {
      return false;
    }
    // Both links come before the five attributes, against the order of general objects. That is
    // why this form is tested before callOrder is looked at.
    const std::vector<char> shape{'P', 'P', 'A', 'A', 'A', 'A', 'A'};
    if (t.sequence != shape) return false;
    LinkEnd ends[2];
    for (int i = 0; i < 2; ++i) {
      const PtdLink& l = o.ptdLinks[static_cast<size_t>(i)];
      if (l.timeStamp || l.syncTimeStamp || !l.docLinks.empty() || !l.pointedObjects.empty() ||
          !l.attributes.empty() || l.data.size() != 1 || l.data[0].application != kCoordSysApplication) {
        return false;
      }
      ends[i] = {l.name, l.data[0].data};
    }
    const std::vector<TypedAttribute>& a = o.attributes;
    auto is = [&](size_t i, const char* name, const char* type) { return a[i].name == name && a[i].type == type; };
    if (!is(0, "ConstraintVersion", "Integer") || a[0].value != "1" || !is(1, "TypeOfConstraint", "String") ||
        a[1].value != "Vek_Prd_csys" || !is(2, "offset", "Double") || !is(3, "orient1", "Integer") ||
        !is(4, "orient2", "Integer")) {
      return false;
    }
    // The numbers must have the writer's exact form, "1.500000" for an offset, or the export would
    // write other text than the file holds. c may be partly filled when this fails; the caller
    // drops it.
    if (!ReadFixed(a[2].value, 6, c.offset) || !ReadDecimalInt(a[3].value, c.firstOrientation) ||
        !ReadDecimalInt(a[4].value, c.secondOrientation) || o.identifier.empty()) {
      return false;
    }
    c.id = o.identifier;
    c.name = o.name;
    c.firstLink = ends[0];
    c.secondLink = ends[1];
    return true;
  }

  void TechObjects() {
    bool general = false;
    std::unordered_set<std::string> ids;
    for (TechRecord& t : f_.tech) {
      // The first object of an identifier is kept. An empty one is entered here too, so a second
      // object without an identifier is reported as a repetition.
      if (!ids.insert(t.object.identifier).second) {
        Lose(t.line, "AppObject", "its Identifier \"" + t.object.identifier + "\" is that of an earlier object");
        continue;
      }
      CoordinateSystemConstraint c;
      if (AsConstraint(t, c)) {
        if (!general) {
          product_.constraints.push_back(std::move(c));
          continue;
        }
        Lose(t.line, "AppObject", "a coordinate-system constraint after other objects: the product lists "
                                  "constraints first");
        continue;
      }
      // Set before the checks below, so even an object that is then left out ends the run of
      // constraints.
      general = true;
      if (!t.callOrder) {
        Lose(t.line, "AppObject", "its children are not in the order owners, attributes, data, PtdLinks (and in a "
                                  "PtdLink document link, pointed object, attributes, data) of the export");
      }
      if (t.object.identifier.empty()) {
        Lose(t.line, "AppObject", "has an empty Identifier");
        continue;
      }
      AppObject o = std::move(t.object);
      o.where.clear();
      // Drops attributes that cannot be carried and lists each of them. It names the object by
      // o.identifier, because t.object has been moved from by now.
      auto keep = [&](std::vector<TypedAttribute>& list) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const TypedAttribute& a) {
                                    if (!a.name.empty() && !a.value.empty()) return false;
                                    Lose(t.line, "Attribute", "an attribute of \"" + o.identifier +
                                                                  "\" with an empty name or value");
                                    return true;
                                  }),
                   list.end());
      };
      keep(o.attributes);
      for (PtdLink& l : o.ptdLinks) keep(l.attributes);
      auto one = [](auto& list) {
        // Relies on the entries listed while reading, so the shortening itself is silent.
        if (list.size() > 1) list.erase(list.begin(), list.end() - 1);  // a load keeps the last
      };
      one(o.owners);
      for (PtdLink& l : o.ptdLinks) {
        one(l.docLinks);
        one(l.pointedObjects);
        one(l.data);
      }
      product_.appObjects.push_back(std::move(o));
    }
  }

  // Where a Document came from. In the file the roles stand in this order: the first treeCount_
  // Documents are Tree, and those the structure made follow directly.
  enum class Role { Tree, Structure, Issued };

  FileReader& f_;
  std::vector<NotCarried>& lost_;
  ProductDescription product_;
  std::unordered_map<std::string, int> documentIndex_;
  std::vector<bool> duplicate_;  // a Document of an earlier one's identifier
  std::unordered_map<std::string, int> holderOf_;
  std::vector<int> canonical_;     // per holder: its first instance
  std::vector<long> occurrences_;  // per holder
  std::vector<int> useOrder_;      // the References by first use
  std::vector<int> instanceHolder_;
  std::unordered_set<int> dropped_;
  // Per instance: its counterpart among the children of the first instance of its parent's
  // reference, or -1 when there is none. varying_ and generated_ are set at these counterparts.
  std::vector<int> slot_;
  std::vector<bool> varying_;
  std::vector<bool> generated_;
  std::vector<int> document_;  // per holder: the Rep that is its document (0) or -1
  std::vector<Touch> touches_;
  size_t treeCount_ = 0;
  std::vector<Role> role_;
  std::unordered_map<size_t, size_t> madeBy_;  // structure document -> its touch
  std::string top_;
};

// ---------------------------------------------------------------------------
// The product as JSON.

void WriteText(JsonWriter& w, const char* key, const OptionalText& text) {
  // A text that is absent writes no field, while one that is present but empty writes an empty
  // string, so the two stay distinct in the JSON.
  if (text) w.Field(key, *text);
}

void WritePosition(JsonWriter& w, const ebom::Position& p) {
  w.Key("position");
  w.BeginArray();
  for (double v : p) w.ExactNumber(v);
  w.EndArray();
}

void WriteDocumentAttributes(JsonWriter& w, const char* key, const std::vector<DocumentAttribute>& list) {
  // An empty list writes not even its key. The other list writers do the same, which keeps the
  // defaults out of the JSON.
  if (list.empty()) return;
  w.Key(key);
  w.BeginArray();
  for (const DocumentAttribute& a : list) {
    w.BeginObject();
    w.Field("name", a.name);
    w.Field("value", a.value);
    w.EndObject();
  }
  w.EndArray();
}

void WriteTypedAttributes(JsonWriter& w, const std::vector<TypedAttribute>& list) {
  if (list.empty()) return;
  w.Key("attributes");
  w.BeginArray();
  for (const TypedAttribute& a : list) {
    w.BeginObject();
    w.Field("name", a.name);
    w.Field("value", a.value);
    if (!a.type.empty()) w.Field("type", a.type);
    w.EndObject();
  }
  w.EndArray();
}

void WriteData(JsonWriter& w, const std::vector<ApplicationData>& list) {
  if (list.empty()) return;
  w.Key("data");
  w.BeginArray();
  for (const ApplicationData& d : list) {
    w.BeginObject();
    w.Field("application", d.application);
    w.Field("data", d.data);
    w.EndObject();
  }
  w.EndArray();
}

void WriteLinks(JsonWriter& w, const char* key, const std::vector<ObjectLink>& list) {
  if (list.empty()) return;
  w.Key(key);
  w.BeginArray();
  for (const ObjectLink& l : list) {
    w.BeginObject();
    w.Field("id", l.id);
    WriteText(w, "sourceId", l.sourceId);
    WriteText(w, "relativeId", l.relativeId);
    WriteText(w, "type", l.type);
    w.EndObject();
  }
  w.EndArray();
}

// The tree is at most ProductReader::kMaxDepth levels deep.
void WriteDocumentNodes(JsonWriter& w, const std::vector<DocumentNode>& nodes) {
  w.BeginArray();
  for (const DocumentNode& n : nodes) {
    w.BeginObject();
    w.Field("kind", n.assembly ? "assembly" : "part");
    w.Field("path", n.path);
    WriteText(w, "identifier", n.identifier);
    WriteText(w, "name", n.name);
    WriteText(w, "type", n.type);
    if (n.source) {
      w.Key("source");
      w.BeginObject();
      w.Field("path", n.source->path);
      WriteText(w, "firstQualifier", n.source->firstQualifier);
      WriteText(w, "secondQualifier", n.source->secondQualifier);
      w.EndObject();
    }
    if (!n.documents.empty()) {
      w.Key("documents");
      // The key must be written first, because the function begins with the array itself. The top
      // level is called in the same way from WriteJson.
      WriteDocumentNodes(w, n.documents);
    }
    w.EndObject();
  }
  w.EndArray();
}

// Only a coordinate system states its kind. The other instances name a reference, and the entry of
// that reference says whether it is an assembly or a part.
void WriteInstance(JsonWriter& w, const Instance& i) {
  w.BeginObject();
  if (i.kind == InstanceKind::CoordinateSystem) {
    w.Field("kind", "coordinateSystem");
  } else {
    w.Field("reference", i.reference);
  }
  WriteText(w, "id", i.id);
  WriteText(w, "name", i.name);
  if (i.position) WritePosition(w, *i.position);
  w.EndObject();
}

}  // namespace

ProductFromFile ProductWriter::Read(const std::string& file) {
  ReadingInput input(file);
  return Read(input);
}

// Parses the input, checks that it is an E-BOM of the one version understood here and holds a
// structure, and then inverts the records. Failures of the file as a whole are thrown; anything
// that is merely impossible to carry ends up in notCarried, and deciding what to do with it is
// left to the caller.
ProductFromFile ProductWriter::Read(const ReadingInput& input) {
  ProductFromFile result;
  xercesc::Parser* raw = nullptr;
  if (FAILED(VEKXMLParser::CreateSAXParser(raw, 0)) || !raw) throw ToolError("no XML parser is available");
  std::unique_ptr<xercesc::Parser> parser(raw);
  FileReader reader(result.notCarried);
  VEKLoadDiagnostic diagnostic;
  {
    VEKCheckedInput checked(diagnostic);
    if (!checked.UseDescriptor(input.Descriptor(), VEKUtf8ToUtf16(input.Name()))) {
      ThrowLoadFailure(input.Name(), diagnostic, "0.2");
    }
    parser->setDocumentHandler(&reader);
    parser->setErrorHandler(&checked.ErrorsTo(nullptr));
    // Parser exceptions are handed to the checked input, and Conclude decides below whether the
    // load failed. TooDeep is no parser exception and turns into an error of its own at once, with
    // the line it happened on.
    try {
      parser->parse(checked.Source());
    } catch (const TooDeep& deep) {
      throw ToolError(input.Name() + ": line " + std::to_string(deep.line) + ": " + deep.what +
                      ", deeper than any product file");
    } catch (const xercesc::SAXException& e) {
      checked.Threw(e.getMessage());
    } catch (const xercesc::XMLException& e) {
      checked.Threw(e.getMessage());
    } catch (const xercesc::OutOfMemoryException&) {
      checked.Threw(nullptr);
    }
    if (!checked.Conclude(false)) ThrowLoadFailure(input.Name(), diagnostic, "0.2");
  }
  // The root is checked before the version, so a file of another kind is reported as such and not
  // as an unsupported version.
  RequireEbomRoot(input.Name(), diagnostic);
  if (!diagnostic.hasVersion || diagnostic.version != "0.2") {
    VEKLoadDiagnostic unsupported = diagnostic;
    unsupported.Fail(VEKLoadUnsupportedVersion, "unsupported version");
    ThrowLoadFailure(input.Name(), unsupported, "0.2");
  }
  if (!reader.haveExposition || !reader.haveRoot || reader.instances.empty() || reader.instances[0].line == 0) {
    throw ToolError(input.Name() + ": holds no product structure (an \"Exposition\" with a \"Root\"), which every "
                                   "product has");
  }
  if (reader.instances.size() > static_cast<size_t>(ProductReader::kMaxInstances)) {
    throw ToolError(input.Name() + ": holds more than " + std::to_string(ProductReader::kMaxInstances) +
                    " instances, more than a product file may expand to");
  }
  // Errors from the inversion know the line but not the file, so the name is added here.
  try {
    result.product = Inverter(reader, result.notCarried).Run();
  } catch (const ToolError& e) {
    throw ToolError(input.Name() + ": " + e.what());
  }
  // Both stages have appended to the list, so it is not in file order. The sort is stable: entries
  // on one line stay in the order in which they were found.
  std::stable_sort(result.notCarried.begin(), result.notCarried.end(),
                   [](const NotCarried& a, const NotCarried& b) { return a.line < b.line; });
  return result;
}

void ProductWriter::WriteJson(const ProductDescription& p, std::ostream& out) {
  JsonWriter w(out);
  w.BeginObject();
  w.Key("product");
  w.BeginObject();
  w.Field("reference", p.product.reference);
  WriteText(w, "id", p.product.id);
  WriteText(w, "name", p.product.name);
  w.EndObject();
  w.Key("references");
  w.BeginObject();
  for (const auto& [name, r] : p.references) {
    w.Key(name);
    w.BeginObject();
    w.Field("kind", r.kind == InstanceKind::Assembly ? "assembly" : "part");
    WriteText(w, "document", r.document);
    WriteText(w, "issuedFrom", r.issuedFrom);
    WriteDocumentAttributes(w, "documentAttributes", r.documentAttributes);
    WriteTypedAttributes(w, r.attributes);
    if (!r.representations.empty()) {
      w.Key("representations");
      w.BeginArray();
      for (const RepresentationFile& f : r.representations) {
        w.BeginObject();
        w.Field("path", f.path);
        WriteText(w, "issuedFrom", f.issuedFrom);
        WriteDocumentAttributes(w, "documentAttributes", f.documentAttributes);
        w.EndObject();
      }
      w.EndArray();
    }
    // An assembly gets its array even when it is empty, while a part gets none.
    if (r.kind == InstanceKind::Assembly) {
      w.Key("instances");
      w.BeginArray();
      for (const Instance& i : r.instances) WriteInstance(w, i);
      w.EndArray();
    }
    w.EndObject();
  }
  w.EndObject();
  if (!p.documents.empty()) {
    w.Key("documents");
    WriteDocumentNodes(w, p.documents);
  }
  if (!p.issuedDocuments.empty()) {
    w.Key("issuedDocuments");
    w.BeginArray();
    for (const IssuedDocument& d : p.issuedDocuments) {
      w.BeginObject();
      w.Field("path", d.path);
      WriteText(w, "issuedFrom", d.issuedFrom);
      WriteText(w, "identifier", d.identifier);
      WriteText(w, "name", d.name);
      WriteDocumentAttributes(w, "attributes", d.attributes);
      w.EndObject();
    }
    w.EndArray();
  }
  // The outer object is opened only if one of the two lists has something to say, so a product
  // without technological objects has no such key.
  if (!p.constraints.empty() || !p.appObjects.empty()) {
    w.Key("techObjects");
    w.BeginObject();
    if (!p.constraints.empty()) {
      w.Key("coordinateSystemConstraints");
      w.BeginArray();
      for (const CoordinateSystemConstraint& c : p.constraints) {
        w.BeginObject();
        w.Field("id", c.id);
        w.Field("name", c.name);
        w.Key("firstLink");
        w.BeginObject();
        w.Field("name", c.firstLink.name);
        w.Field("data", c.firstLink.data);
        w.EndObject();
        w.Key("secondLink");
        w.BeginObject();
        w.Field("name", c.secondLink.name);
        w.Field("data", c.secondLink.data);
        w.EndObject();
        w.Key("offset");
        w.ExactNumber(c.offset);
        w.Key("firstOrientation");
        w.Integer(c.firstOrientation);
        w.Key("secondOrientation");
        w.Integer(c.secondOrientation);
        w.EndObject();
      }
      w.EndArray();
    }
    if (!p.appObjects.empty()) {
      w.Key("appObjects");
      w.BeginArray();
      for (const AppObject& o : p.appObjects) {
        w.BeginObject();
        w.Field("identifier", o.identifier);
        w.Field("name", o.name);
        w.Field("application", o.application);
        WriteText(w, "sourceId", o.sourceId);
        WriteText(w, "alias", o.alias);
        WriteLinks(w, "owners", o.owners);
        WriteTypedAttributes(w, o.attributes);
        WriteData(w, o.data);
        if (!o.ptdLinks.empty()) {
          w.Key("ptdLinks");
          w.BeginArray();
          for (const PtdLink& l : o.ptdLinks) {
            w.BeginObject();
            w.Field("name", l.name);
            WriteText(w, "timeStamp", l.timeStamp);
            WriteText(w, "syncTimeStamp", l.syncTimeStamp);
            WriteLinks(w, "docLinks", l.docLinks);
            WriteLinks(w, "pointedObjects", l.pointedObjects);
            WriteTypedAttributes(w, l.attributes);
            WriteData(w, l.data);
            w.EndObject();
          }
          w.EndArray();
        }
        w.EndObject();
      }
      w.EndArray();
    }
    w.EndObject();
  }
  w.EndObject();
  w.Finish();
}

// Gives, for example, "a.xml:12: Rep: has no Shape, which the export always writes", a form in
// which file and line come first.
std::string ProductWriter::Describe(const std::string& file, const NotCarried& item) {
  return file + ":" + std::to_string(item.line) + ": " + item.element + ": " + item.reason;
}

std::string ProductWriter::Refusal(const std::string& file, const std::vector<NotCarried>& items) {
  std::string message = file + ": the product format cannot carry everything this file holds (" +
                        std::to_string(items.size()) + " item" + (items.size() == 1 ? "" : "s") +
                        "; --nearest writes the product without them):";
  // At most 20 entries are shown. With 23 the message counts 23 items, prints 20 and ends with
  // "... and 3 more".
  const size_t shown = std::min<size_t>(items.size(), 20);
  for (size_t i = 0; i < shown; ++i) message += "\n  " + Describe(file, items[i]);
  if (shown < items.size()) message += "\n  ... and " + std::to_string(items.size() - shown) + " more";
  return message;
}

// Reads, checks and writes in such an order that the output is not touched before the product is
// complete. Shared files are refused before anything is read, so the input cannot be overwritten
// by its own result. Without nearest, any entry in the list ends the run with an error.
void ToProductCommand::Run(const std::string& file, const std::string& output, bool nearest, std::ostream& out,
                           std::ostream& err) {
  RefuseSharedFiles({{output, "the product file (-o)"}}, {{file, "the E-BOM file"}});
  ProductFromFile result = ProductWriter::Read(file);
  const std::string name = file == "-" ? "standard input" : file;
  if (!result.notCarried.empty() && !nearest) throw ToolError(ProductWriter::Refusal(name, result.notCarried));
  // The JSON is built in memory first, so that it can be read back as a check and then saved as a
  // whole.
  std::ostringstream text;
  ProductWriter::WriteJson(result.product, text);
  if (!result.notCarried.empty()) {
    // The nearest product must still be one that export reads.
    ProductReader::ReadText(text.str(), name + " (its nearest product)");
  }
  OutputTarget target(output);
  SaveWholeFile(target.Path(), "product file", text.str());
  target.Deliver(out);
  // Reported after the product has been delivered and on the error stream, so the messages do not
  // mix with a product written to out.
  for (const NotCarried& item : result.notCarried) {
    err << "ebom: " << ProductWriter::Describe(name, item) << " (not carried)\n";
  }
}

}  // namespace ebomkit
