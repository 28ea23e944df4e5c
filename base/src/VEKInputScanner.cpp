#include "VEKInputScanner.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "VEKAsciiText.h"
#include "VEKMarkupTable.h"
#include "VEKMarkupWindow.h"
#include "VEKUnicodeString.h"

namespace {

std::string Hex(unsigned value) {
  static const char digits[] = "0123456789ABCDEF";
  return std::string("0x") + digits[(value >> 4) & 0xF] + digits[value & 0xF];
}

bool IsSpace(unsigned c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Texts kept of the root element: enough for any message, bounded.
constexpr size_t kKeptTextLimit = 256;

}  // namespace

struct VEKInputScanner::State {
  enum class Encoding { Unknown, Utf8, Utf16LE, Utf16BE };
  // Where the markup scan stands.
  enum class Lex {
    Text,
    Lt,         // after "<"
    StartName,  // in a start tag's name
    InTag,      // in a start tag, between attributes
    Value,      // in an attribute value
    EndTag,
    Pi,
    PiQuestion,
    Bang,  // after "<!": comment, CDATA, DOCTYPE or another declaration
    Comment,
    CData,
    Decl,
  };

  VEKLoadDiagnostic findings;
  bool faulted = false;
  bool sniffed = false;
  Encoding encoding = Encoding::Unknown;
  unsigned long long bytesSeen = 0;

  // Position of the next character.
  unsigned long long line = 1;
  unsigned long long column = 1;
  bool afterCarriageReturn = false;

  // UTF-8 decoding across feeds.
  int need = 0;
  unsigned codePoint = 0;
  unsigned minimum = 0;
  unsigned leadByte = 0;
  unsigned long long sequenceLine = 0, sequenceColumn = 0, sequenceOffset = 0;
  // UTF-16 decoding across feeds.
  bool haveLowByte = false;
  unsigned lowByte = 0;
  unsigned highSurrogate = 0;

  // Markup.
  Lex lex = Lex::Text;
  char quote = 0;
  int dashes = 0;     // in a comment: "-" in a row; in CDATA: "]" in a row
  std::string bang;   // what follows "<!", up to seven characters
  unsigned long long tagLine = 0, tagColumn = 0;
  unsigned long attributes = 0;
  std::string elementName;  // of the start tag in progress, bounded
  bool inRoot = false;      // the start tag in progress is the root's
  // Text stood before the first start tag: the file has no root element, as
  // the parser says (it is not XML), whatever tag comes later.
  bool noRoot = false;
  std::string attributeName;
  bool nameEnded = false;
  bool capturingVersion = false;

  void Fault(VEKLoadReason why, const std::string& detail, unsigned long long atLine, unsigned long long atColumn) {
    if (faulted) return;
    faulted = true;
    findings.Fail(why, detail, atLine, atColumn);
  }

  void Advance(unsigned c) {
    if (c == '\n') {
      if (!afterCarriageReturn) {
        ++line;
        column = 1;
      }
      afterCarriageReturn = false;
    } else if (c == '\r') {
      ++line;
      column = 1;
      afterCarriageReturn = true;
    } else {
      ++column;
      afterCarriageReturn = false;
    }
  }

  static bool IsNameStart(unsigned c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
  }

  static void Keep(std::string& text, unsigned c) {
    if (text.size() >= kKeptTextLimit) return;
    if (c < 0x80) {
      text.push_back(static_cast<char>(c));
      return;
    }
    std::u16string unit;
    if (c >= 0x10000) {
      unit.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      unit.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      unit.push_back(static_cast<char16_t>(c));
    }
    text += VEKUtf16ToUtf8(unit);
  }

  void TooManyAttributes() {
    Fault(VEKLoadTooManyAttributes,
          "element \"" + elementName + "\" at line " + std::to_string(tagLine) + ", column " +
              std::to_string(tagColumn) + " has more than " + std::to_string(VEKMaxAttributesPerElement) +
              " attributes",
          line, column);
  }

  void EndStartTag() {
    if (inRoot) {
      inRoot = false;
      findings.rootSeen = true;
    }
    lex = Lex::Text;
  }

  // One character of the text, at the current position.
  void Character(unsigned c) {
    switch (lex) {
      case Lex::Text:
        if (c == '<') {
          lex = Lex::Lt;
          tagLine = line;
          tagColumn = column;
        } else if (!RootPassed() && !IsSpace(c) && c != 0xFEFF) {
          noRoot = true;
        }
        break;
      case Lex::Lt:
        if (c == '/') {
          lex = Lex::EndTag;
        } else if (c == '?') {
          lex = Lex::Pi;
        } else if (c == '!') {
          lex = Lex::Bang;
          bang.clear();
        } else if (IsNameStart(c)) {
          lex = Lex::StartName;
          attributes = 0;
          elementName.clear();
          Keep(elementName, c);
          inRoot = !RootPassed();
        } else {
          lex = Lex::Text;  // the parser reports it
        }
        break;
      case Lex::StartName:
        if (IsSpace(c) || c == '/') {
          lex = Lex::InTag;
          if (inRoot) findings.rootElement = elementName;
          attributeName.clear();
          nameEnded = false;
        } else if (c == '>') {
          if (inRoot) findings.rootElement = elementName;
          EndStartTag();
        } else {
          Keep(elementName, c);
        }
        break;
      case Lex::InTag:
        if (c == '"' || c == '\'') {
          lex = Lex::Value;
          quote = static_cast<char>(c);
          capturingVersion = inRoot && attributeName == "Version";
          if (capturingVersion) {
            findings.hasVersion = true;
            findings.version.clear();
          }
        } else if (c == '=') {
          if (++attributes > VEKMaxAttributesPerElement) TooManyAttributes();
          nameEnded = true;
        } else if (c == '>') {
          EndStartTag();
        } else if (inRoot) {
          if (IsSpace(c)) {
            if (!attributeName.empty()) nameEnded = true;
          } else if (c != '/') {
            if (nameEnded) {
              attributeName.clear();
              nameEnded = false;
            }
            Keep(attributeName, c);
          }
        }
        break;
      case Lex::Value:
        if (c == static_cast<unsigned>(quote)) {
          lex = Lex::InTag;
          capturingVersion = false;
          attributeName.clear();
          nameEnded = false;
        } else if (capturingVersion) {
          Keep(findings.version, c);
        }
        break;
      case Lex::EndTag:
        if (c == '>') lex = Lex::Text;
        break;
      case Lex::Pi:
        if (c == '?') lex = Lex::PiQuestion;
        break;
      case Lex::PiQuestion:
        if (c == '>') {
          lex = Lex::Text;
        } else if (c != '?') {
          lex = Lex::Pi;
        }
        break;
      case Lex::Bang: {
        bang.push_back(c < 0x80 ? static_cast<char>(c) : '\x01');
        static const char kComment[] = "--";
        static const char kCData[] = "[CDATA[";
        static const char kDoctype[] = "DOCTYPE";
        auto prefixOf = [this](const char* word) { return std::strncmp(bang.c_str(), word, bang.size()) == 0; };
        if (bang == kComment) {
          lex = Lex::Comment;
          dashes = 0;
        } else if (bang == kCData) {
          lex = Lex::CData;
          dashes = 0;
        } else if (bang == kDoctype) {
          Fault(VEKLoadDoctypeRefused, "E-BOM files carry no DOCTYPE", tagLine, tagColumn);
        } else if (!prefixOf(kComment) && !prefixOf(kCData) && !prefixOf(kDoctype)) {
          lex = c == '>' ? Lex::Text : Lex::Decl;
        }
        break;
      }
      case Lex::Comment:
        if (c == '-') {
          ++dashes;
        } else {
          if (c == '>' && dashes >= 2) lex = Lex::Text;
          dashes = 0;
        }
        break;
      case Lex::CData:
        if (c == ']') {
          ++dashes;
        } else {
          if (c == '>' && dashes >= 2) lex = Lex::Text;
          dashes = 0;
        }
        break;
      case Lex::Decl:
        if (c == '>') lex = Lex::Text;
        break;
    }
    Advance(c);
  }

  // Tells the encoding from the head of the input; false after a fault.
  bool Sniff(const unsigned char* p, size_t n) {
    sniffed = true;
    auto starts = [p, n](const char* bytes, size_t k) { return n >= k && std::memcmp(p, bytes, k) == 0; };
    if (starts("\x00\x00\xFE\xFF", 4) || starts("\xFF\xFE\x00\x00", 4) || starts("\x00\x00\x00\x3C", 4) ||
        starts("\x3C\x00\x00\x00", 4) || starts("\x4C\x6F\xA7\x94", 4)) {
      Fault(VEKLoadUnsupportedEncoding, "UCS-4 or EBCDIC; E-BOM files are read in UTF-8 or UTF-16", 1, 1);
      return false;
    }
    if (starts("\xFF\xFE", 2) || starts("\x3C\x00\x3F\x00", 4)) {
      encoding = Encoding::Utf16LE;
      return true;
    }
    if (starts("\xFE\xFF", 2) || starts("\x00\x3C\x00\x3F", 4)) {
      encoding = Encoding::Utf16BE;
      return true;
    }
    encoding = Encoding::Utf8;
    size_t at = starts("\xEF\xBB\xBF", 3) ? 3 : 0;
    // The declared encoding, when the head declares one.
    std::string head(reinterpret_cast<const char*>(p + at), n - at);
    if (head.compare(0, 5, "<?xml") == 0 && head.size() > 5 && IsSpace(static_cast<unsigned char>(head[5]))) {
      size_t end = head.find("?>");
      std::string decl = head.substr(0, end);
      size_t key = decl.find("encoding");
      if (key != std::string::npos) {
        size_t i = key + 8;
        while (i < decl.size() && IsSpace(static_cast<unsigned char>(decl[i]))) ++i;
        if (i < decl.size() && decl[i] == '=') {
          ++i;
          while (i < decl.size() && IsSpace(static_cast<unsigned char>(decl[i]))) ++i;
          if (i < decl.size() && (decl[i] == '"' || decl[i] == '\'')) {
            size_t close = decl.find(decl[i], i + 1);
            std::string name = decl.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
            if (!VEKEqualsIgnoringCase(name, "UTF-8") && !VEKEqualsIgnoringCase(name, "UTF8") &&
                !VEKEqualsIgnoringCase(name, "US-ASCII") && !VEKEqualsIgnoringCase(name, "ASCII")) {
              Fault(VEKLoadUnsupportedEncoding,
                    "the file declares encoding \"" + name.substr(0, 64) +
                        "\"; E-BOM files are read in UTF-8 or UTF-16 (with a byte order mark)",
                    1, 1);
              return false;
            }
          }
        }
      }
    }
    // A JSON text begins with "{" or "[" where XML begins with "<".
    while (at < n && IsSpace(p[at])) ++at;
    if (at < n && (p[at] == '{' || p[at] == '[')) {
      Fault(VEKLoadJsonProduct, std::string("the file begins with \"") + static_cast<char>(p[at]) + "\"", 1, 1);
      return false;
    }
    return true;
  }

  void Utf8Fault(const std::string& what, unsigned long long atLine, unsigned long long atColumn,
                 unsigned long long offset) {
    Fault(VEKLoadInvalidUtf8, what + " at byte offset " + std::to_string(offset), atLine, atColumn);
  }

  // Bytes that the markup scan passes over in the current state (see
  // VEKPlainBytes).
  // The root's start tag has been read, or there is none: the bytes before
  // it (the prolog, short) go through Character one by one.
  bool RootPassed() const { return findings.rootSeen || noRoot; }

  const bool* PlainBytes() const {
    const VEKPlainBytes& t = VEKPlainBytes::Get();
    if (inRoot || !RootPassed()) return t.rows[VEKPlainBytes::kNone];
    switch (lex) {
      case Lex::Text: return t.rows[VEKPlainBytes::kText];
      case Lex::StartName: return t.rows[VEKPlainBytes::kName];
      case Lex::InTag: return t.rows[VEKPlainBytes::kInTag];
      case Lex::Value: return t.rows[quote == '"' ? VEKPlainBytes::kDouble : VEKPlainBytes::kSingle];
      case Lex::EndTag:
      case Lex::Decl: return t.rows[VEKPlainBytes::kEndTag];
      case Lex::Pi: return t.rows[VEKPlainBytes::kPi];
      case Lex::Comment: return t.rows[dashes == 0 ? VEKPlainBytes::kComment : VEKPlainBytes::kNone];
      case Lex::CData: return t.rows[dashes == 0 ? VEKPlainBytes::kCData : VEKPlainBytes::kNone];
      default: return t.rows[VEKPlainBytes::kNone];
    }
  }

  // The hot loop of the scan: ASCII other than NUL in the states that the
  // bulk of a file is made of (text, tags, attribute values, end tags; not
  // the root's start tag). A table gives, for the state and the byte, the
  // next state and the one action the byte needs, if any, so that a byte
  // that only moves the position costs a lookup; the column is taken from
  // where the current line began. It does for each byte what Character
  // does, and stops before the first byte it does not handle (NUL,
  // non-ASCII, "<?", "<!", the root's start tag), which Character then
  // takes. Returns where it stopped; on a fault, the place of the faulting
  // byte.
  size_t ScanPlainMarkup(const unsigned char* p, size_t i, size_t n) {
    const VEKMarkupTable& table = VEKMarkupTable::Get();
    int at = TableState();
    const unsigned char* row = table.next[at];
    VEKMarkupPlace place{
        line, column, static_cast<long long>(i), afterCarriageReturn ? static_cast<long long>(i) - 1 : -2, i, i, false};
#if VEK_MARKUP_WINDOWS
    size_t bytewiseUntil = i;  // where a window that the windows refused ends
#endif
    while (true) {
#if VEK_MARKUP_WINDOWS
      if (i >= bytewiseUntil && n - i >= 64) {
        if (RootPassed()) i = VEKMarkupWindow::Take(p, i, n, at, place, attributes, tagLine, tagColumn);
        row = table.next[at];
        bytewiseUntil = i + 64;  // the windows refused the one at i, or fewer than 64 bytes are left
      }
#endif
      // The bytes that leave the state as it is: the bulk of a file.
      while (i < n && row[p[i]] == at) ++i;
      if (i == n) break;
      const unsigned entry = row[p[i]];
      if (entry >= 16 && !Act(entry >> 4, at, p, i, place)) break;
      at = entry & 15;
      row = table.next[at];
      ++i;
    }
    if (!faulted) Store(at, place, p, i);
    return i;
  }

  // Brings elementName up to date with the name range of place.
  void KeepName(const unsigned char* p, VEKMarkupPlace& place, int at, size_t i) {
    const size_t end = at == VEKMarkupTable::kStartName ? i : place.nameEnd;
    if (place.newName) elementName.clear();
    place.newName = false;
    if (elementName.size() < kKeptTextLimit && end > place.nameStart) {
      elementName.append(reinterpret_cast<const char*>(p + place.nameStart),
                         std::min(end - place.nameStart, kKeptTextLimit - elementName.size()));
    }
    place.nameStart = place.nameEnd = end;
  }

  // The action of VEKMarkupTable for byte i in state at; false when the scan
  // stops before it (or faulted at it).
  bool Act(unsigned action, int at, const unsigned char* p, size_t i, VEKMarkupPlace& place) {
    const long long here = static_cast<long long>(i);
    switch (action) {
      case VEKMarkupTable::kStop:
        return false;
      case VEKMarkupTable::kTagOpen:
        tagLine = place.line;
        tagColumn = place.ColumnAt(i);
        return true;
      case VEKMarkupTable::kNameStart:
        if (!RootPassed()) return false;  // the root's start tag: Character keeps its name
        attributes = 0;
        place.nameStart = i;
        place.newName = true;
        return true;
      case VEKMarkupTable::kNameEnd:
        place.nameEnd = i;
        return true;
      case VEKMarkupTable::kEquals:
        if (++attributes > VEKMaxAttributesPerElement) {
          Store(at, place, p, i);
          TooManyAttributes();
          return false;
        }
        return true;
      case VEKMarkupTable::kLineFeed:
      case VEKMarkupTable::kCarriageReturn:
        if (at == VEKMarkupTable::kStartName) place.nameEnd = i;
        // A line feed right after a carriage return ends no second line.
        if (action == VEKMarkupTable::kCarriageReturn || place.crAt != here - 1) ++place.line;
        place.lineStart = here + 1;
        place.column = 1;
        if (action == VEKMarkupTable::kCarriageReturn) place.crAt = here;
        return true;
      default:
        return true;
    }
  }

  // Writes the scan's place back into the state, before byte i of the feed.
  void Store(int at, VEKMarkupPlace& place, const unsigned char* p, size_t i) {
    KeepName(p, place, at, i);
    static const Lex kLex[] = {Lex::Text, Lex::Lt, Lex::StartName, Lex::InTag, Lex::Value, Lex::Value, Lex::EndTag};
    lex = kLex[at];
    if (at == VEKMarkupTable::kDouble) quote = '"';
    if (at == VEKMarkupTable::kSingle) quote = '\'';
    line = place.line;
    column = place.ColumnAt(i);
    afterCarriageReturn = place.crAt == static_cast<long long>(i) - 1;
  }

  // The state of the scan as a state of VEKMarkupTable.
  int TableState() const {
    switch (lex) {
      case Lex::Text: return VEKMarkupTable::kText;
      case Lex::Lt: return VEKMarkupTable::kLt;
      case Lex::StartName: return VEKMarkupTable::kStartName;
      case Lex::InTag: return VEKMarkupTable::kInTag;
      case Lex::Value: return quote == '"' ? VEKMarkupTable::kDouble : VEKMarkupTable::kSingle;
      default: return VEKMarkupTable::kEndTag;
    }
  }

  // Whether ScanPlainMarkup takes the next byte's state.
  bool InPlainMarkup() const {
    return !inRoot && RootPassed() && (lex == Lex::Text || lex == Lex::Lt || lex == Lex::StartName || lex == Lex::InTag ||
                       lex == Lex::Value || lex == Lex::EndTag);
  }

  // Returns the bytes that may pass.
  size_t FeedUtf8(const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (need == 0 && InPlainMarkup()) {
        i = ScanPlainMarkup(p, i, n);
        if (faulted) return i;
        if (i == n) break;
      }
      unsigned b = p[i];
      const unsigned long long offset = bytesSeen + i;
      if (need == 0) {
        if (b < 0x80) {
          if (b == 0) {
            Utf8Fault("a NUL byte", line, column, offset);
            return i;
          }
          // A run of bytes that the markup scan of this state passes over
          // only moves the position.
          const bool* plain = PlainBytes();
          if (plain[b]) {
            size_t end = i + 1;
            while (end < n && plain[p[end]]) ++end;
            if (lex == Lex::StartName && elementName.size() < kKeptTextLimit) {
              elementName.append(reinterpret_cast<const char*>(p + i),
                                 std::min(end - i, kKeptTextLimit - elementName.size()));
            }
            column += end - i;
            afterCarriageReturn = false;
            i = end - 1;
            continue;
          }
          Character(b);
          if (faulted) return i;
          continue;
        }
        sequenceLine = line;
        sequenceColumn = column;
        sequenceOffset = offset;
        leadByte = b;
        if (b >= 0xC2 && b <= 0xDF) {
          need = 1;
          codePoint = b & 0x1F;
          minimum = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
          need = 2;
          codePoint = b & 0x0F;
          minimum = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
          need = 3;
          codePoint = b & 0x07;
          minimum = 0x10000;
        } else {
          Utf8Fault("byte " + Hex(b) + " cannot begin a character", line, column, offset);
          return i;
        }
        continue;
      }
      if ((b & 0xC0) != 0x80) {
        Utf8Fault("byte " + Hex(b) + " cannot continue the sequence begun by " + Hex(leadByte), sequenceLine,
                  sequenceColumn, sequenceOffset);
        return PassedBefore(i, n);
      }
      codePoint = (codePoint << 6) | (b & 0x3F);
      if (--need != 0) {
        // Overlong, surrogate and too-large forms show in the first two bytes.
        if (need == 1 && minimum == 0x800 && (codePoint < 0x20 || (codePoint >= 0x360 && codePoint <= 0x37F))) {
          Utf8Fault(codePoint < 0x20 ? "an overlong sequence" : "an encoded surrogate", sequenceLine, sequenceColumn,
                    sequenceOffset);
          return PassedBefore(i, n);
        }
        if (need == 2 && minimum == 0x10000 && (codePoint < 0x10 || codePoint > 0x10F)) {
          Utf8Fault(codePoint < 0x10 ? "an overlong sequence" : "a code point above U+10FFFF", sequenceLine,
                    sequenceColumn, sequenceOffset);
          return PassedBefore(i, n);
        }
        continue;
      }
      if (codePoint < minimum) {
        Utf8Fault("an overlong sequence", sequenceLine, sequenceColumn, sequenceOffset);
        return PassedBefore(i, n);
      }
      Character(codePoint);
      if (faulted) return i + 1;
    }
    return n;
  }

  // Bytes of this feed that come before the sequence that began at
  // sequenceOffset (which may have begun in an earlier feed).
  size_t PassedBefore(size_t i, size_t n) {
    (void)n;
    if (sequenceOffset < bytesSeen) return 0;
    size_t start = static_cast<size_t>(sequenceOffset - bytesSeen);
    return start <= i ? start : i;
  }

  size_t FeedUtf16(const unsigned char* p, size_t n) {
    const bool little = encoding == Encoding::Utf16LE;
    size_t i = 0;
    size_t lastGood = 0;  // bytes that end on a whole character
    while (i < n) {
      unsigned first;
      size_t unitStart;
      if (haveLowByte) {
        first = lowByte;
        haveLowByte = false;
        unitStart = 0;
      } else {
        first = p[i++];
        unitStart = i - 1;
        if (i == n) {
          haveLowByte = true;
          lowByte = first;
          break;
        }
      }
      unsigned second = p[i++];
      unsigned unit = little ? (first | (second << 8)) : ((first << 8) | second);
      if (bytesSeen == 0 && unitStart == 0 && unit == 0xFEFF) {
        lastGood = i;
        continue;  // the byte order mark
      }
      if (highSurrogate != 0) {
        if (unit < 0xDC00 || unit > 0xDFFF) {
          Fault(VEKLoadInvalidUtf16, "an unpaired high surrogate", line, column);
          return lastGood;
        }
        unsigned cp = 0x10000 + ((highSurrogate - 0xD800) << 10) + (unit - 0xDC00);
        highSurrogate = 0;
        Character(cp);
        if (faulted) return lastGood;
        lastGood = i;
        continue;
      }
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        highSurrogate = unit;
        continue;
      }
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        Fault(VEKLoadInvalidUtf16, "an unpaired low surrogate", line, column);
        return lastGood;
      }
      if (unit == 0) {
        Fault(VEKLoadInvalidUtf16, "a NUL character", line, column);
        return lastGood;
      }
      Character(unit);
      if (faulted) return lastGood;
      lastGood = i;
    }
    // A character cut by the end of this feed passes whole with the next one
    // or is refused at the end.
    return n;
  }
};

VEKInputScanner::VEKInputScanner() : state(new State()) {}
VEKInputScanner::~VEKInputScanner() = default;

size_t VEKInputScanner::Feed(const unsigned char* bytes, size_t count) {
  State& s = *state;
  if (s.faulted || count == 0) return 0;
  if (!s.sniffed && !s.Sniff(bytes, count)) return 0;
  size_t passed = s.encoding == State::Encoding::Utf8 ? s.FeedUtf8(bytes, count) : s.FeedUtf16(bytes, count);
  s.bytesSeen += count;
  return passed;
}

void VEKInputScanner::Finish() {
  State& s = *state;
  if (s.faulted) return;
  if (s.bytesSeen == 0) {
    s.Fault(VEKLoadNotWellFormed, "the input is empty", 0, 0);
  } else if (s.need != 0) {
    s.Utf8Fault("a sequence cut short by the end of the file", s.sequenceLine, s.sequenceColumn, s.sequenceOffset);
  } else if (s.haveLowByte) {
    s.Fault(VEKLoadInvalidUtf16, "an odd byte at the end of the file", s.line, s.column);
  } else if (s.highSurrogate != 0) {
    s.Fault(VEKLoadInvalidUtf16, "an unpaired high surrogate at the end of the file", s.line, s.column);
  }
}

void VEKInputScanner::ReadFailed(int err) {
  state->Fault(VEKLoadCannotOpen, std::string("reading failed: ") + std::strerror(err), 0, 0);
}

bool VEKInputScanner::Faulted() const { return state->faulted; }

bool VEKInputScanner::TakesWindows() { return VEK_MARKUP_WINDOWS != 0; }

const VEKLoadDiagnostic& VEKInputScanner::Findings() const { return state->findings; }
