#include "VEKCheckedInput.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <algorithm>
#include <new>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "VEKUnicodeString.h"
#include "VEKXMLParser.h"

using namespace xercesc;

namespace {

std::string Utf8(const XMLCh* text) { return text ? VEKUtf16ToUtf8(std::u16string(text)) : std::string(); }

std::string Hex(unsigned value) {
  static const char digits[] = "0123456789ABCDEF";
  return std::string("0x") + digits[(value >> 4) & 0xF] + digits[value & 0xF];
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool IsSpace(unsigned c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Texts kept of the root element: enough for any message, bounded.
constexpr size_t kKeptTextLimit = 256;
// Bytes the first feed should carry: the encoding is told from them.
constexpr size_t kHeadBytes = 512;

}  // namespace

// --- the byte checks ---

namespace {

// For each state of the markup scan, the bytes it passes over: ASCII other
// than NUL, line ends and what the state looks for. kNone passes over
// nothing (the root's start tag, whose name and Version are kept).
struct PlainRows {
  enum { kNone, kText, kName, kInTag, kDouble, kSingle, kEndTag, kPi, kComment, kCData, kRows };
  bool rows[kRows][256] = {};
  PlainRows() {
    const char* looksFor[kRows] = {"", "<", " \t/>", "\"'=>", "\"", "'", ">", "?", "->", "]>"};
    for (int r = 1; r < kRows; ++r) {
      for (int b = 1; b < 0x80; ++b) rows[r][b] = b != '\n' && b != '\r' && !std::strchr(looksFor[r], b);
    }
  }
  static const PlainRows& Get() { return instance; }
  static const PlainRows instance;
};
const PlainRows PlainRows::instance;

// The states and bytes of VEKInputScanner's hot loop (ScanPlainMarkup): for
// each, the next state in the low four bits and the action in the high four.
struct MarkupTable {
  enum { kText, kLt, kStartName, kInTag, kDouble, kSingle, kEndTag, kStates };
  enum { kNothing, kStop, kTagOpen, kNameStart, kNameEnd, kEquals, kLineFeed, kCarriageReturn };
  unsigned char next[kStates][256];

  MarkupTable() {
    auto set = [this](int state, unsigned byte, int to, int action) {
      next[state][byte] = static_cast<unsigned char>((action << 4) | to);
    };
    for (int s = 0; s < kStates; ++s) {
      for (unsigned b = 0; b < 256; ++b) set(s, b, s, b == 0 || b >= 0x80 ? kStop : kNothing);
    }
    set(kText, '<', kLt, kTagOpen);
    // After "<": an end tag, a start tag, or (anything else ASCII) text
    // again, which the parser reports; "<?" and "<!" are Character's.
    for (unsigned b = 1; b < 0x80; ++b) set(kLt, b, kText, kNothing);
    set(kLt, '/', kEndTag, kNothing);
    set(kLt, '?', kLt, kStop);
    set(kLt, '!', kLt, kStop);
    for (unsigned b = 1; b < 0x80; ++b) {
      if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' || b == ':') set(kLt, b, kStartName, kNameStart);
    }
    set(kStartName, ' ', kInTag, kNameEnd);
    set(kStartName, '\t', kInTag, kNameEnd);
    set(kStartName, '/', kInTag, kNameEnd);
    set(kStartName, '>', kText, kNameEnd);
    set(kInTag, '"', kDouble, kNothing);
    set(kInTag, '\'', kSingle, kNothing);
    set(kInTag, '=', kInTag, kEquals);
    set(kInTag, '>', kText, kNothing);
    set(kDouble, '"', kInTag, kNothing);
    set(kSingle, '\'', kInTag, kNothing);
    set(kEndTag, '>', kText, kNothing);
    // Line ends move the position in every state; they end a name and, right
    // after "<", the markup.
    for (int s = 0; s < kStates; ++s) {
      int to = s == kLt ? kText : s == kStartName ? kInTag : s;
      set(s, '\n', to, kLineFeed);
      set(s, '\r', to, kCarriageReturn);
    }
  }
  static const MarkupTable& Get() { return instance; }
  static const MarkupTable instance;
};
const MarkupTable MarkupTable::instance;

#ifdef __SSE2__
// The bytes of the class of each byte of a 64-byte window: bit j stands for
// byte j.
struct WindowBytes {
  bool otherControl = false;  // a byte below 0x20 but a tab or line end (NUL...), or one from 0x80 on
  uint64_t lineFeed = 0, carriageReturn = 0, lt = 0, gt = 0, doubleQuote = 0, singleQuote = 0, equals = 0, slash = 0;
  uint64_t nameEnd = 0;  // a space, tab, line end, "/", ">" or "<"
  uint64_t letter = 0;

  explicit WindowBytes(const unsigned char* p) {
    auto bits = [](__m128i hit, int k) {
      return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << (16 * k);
    };
    __m128i others = _mm_setzero_si128();
    for (int k = 0; k < 4; ++k) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      auto is = [b](char c) { return _mm_cmpeq_epi8(b, _mm_set1_epi8(c)); };
      const __m128i lf = is('\n'), cr = is('\r'), l = is('<'), g = is('>'), s = is('/');
      const __m128i blank = _mm_or_si128(_mm_or_si128(is(' '), is('\t')), _mm_or_si128(lf, cr));
      // Signed: the bytes from 0x80 on are below 0x20 too.
      others = _mm_or_si128(others, _mm_andnot_si128(blank, _mm_cmplt_epi8(b, _mm_set1_epi8(0x20))));
      lineFeed |= bits(lf, k);
      carriageReturn |= bits(cr, k);
      lt |= bits(l, k);
      gt |= bits(g, k);
      slash |= bits(s, k);
      nameEnd |= bits(_mm_or_si128(blank, _mm_or_si128(_mm_or_si128(l, g), s)), k);
      doubleQuote |= bits(is('"'), k);
      singleQuote |= bits(is('\''), k);
      equals |= bits(is('='), k);
      const __m128i lower = _mm_or_si128(b, _mm_set1_epi8(0x20));
      letter |= bits(
          _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1))), k);
    }
    otherControl = _mm_movemask_epi8(others) != 0;
  }
};

// Bit k of the result: the parity of bits 0 to k of x.
inline uint64_t PrefixParity(uint64_t x) {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}

// Of runs of 1 bits in x, those that begin at a bit of seeds (adding a seed
// at the first bit of a run carries through it and clears it).
inline uint64_t RunsFrom(uint64_t x, uint64_t seeds) { return x & ~(x + seeds); }

inline unsigned HighestBit(uint64_t x) { return 63 - static_cast<unsigned>(__builtin_clzll(x)); }
// Without the POPCNT instruction (not in the x86-64 baseline) the builtin is
// a library call; this is a handful of inline operations.
inline unsigned PopCount(uint64_t x) {
#ifdef __POPCNT__
  return static_cast<unsigned>(__builtin_popcountll(x));
#else
  x -= (x >> 1) & 0x5555555555555555ULL;
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<unsigned>((x * 0x0101010101010101ULL) >> 56);
#endif
}
#endif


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
          inRoot = !findings.rootSeen;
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
            if (!EqualsIgnoringCase(name, "UTF-8") && !EqualsIgnoringCase(name, "UTF8") &&
                !EqualsIgnoringCase(name, "US-ASCII") && !EqualsIgnoringCase(name, "ASCII")) {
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
  // PlainRows).
  const bool* PlainBytes() const {
    const PlainRows& t = PlainRows::Get();
    if (inRoot) return t.rows[PlainRows::kNone];
    switch (lex) {
      case Lex::Text: return t.rows[PlainRows::kText];
      case Lex::StartName: return t.rows[PlainRows::kName];
      case Lex::InTag: return t.rows[PlainRows::kInTag];
      case Lex::Value: return t.rows[quote == '"' ? PlainRows::kDouble : PlainRows::kSingle];
      case Lex::EndTag:
      case Lex::Decl: return t.rows[PlainRows::kEndTag];
      case Lex::Pi: return t.rows[PlainRows::kPi];
      case Lex::Comment: return t.rows[dashes == 0 ? PlainRows::kComment : PlainRows::kNone];
      case Lex::CData: return t.rows[dashes == 0 ? PlainRows::kCData : PlainRows::kNone];
      default: return t.rows[PlainRows::kNone];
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
    const MarkupTable& table = MarkupTable::Get();
    int at = TableState();
    const unsigned char* row = table.next[at];
    Place place{line, column, static_cast<long long>(i), afterCarriageReturn ? static_cast<long long>(i) - 1 : -2, i, i,
                false};
#ifdef __SSE2__
    size_t bytewiseUntil = i;  // where a window that TakeWindows refused ends
#endif
    while (true) {
#ifdef __SSE2__
      if (i >= bytewiseUntil && n - i >= 64) {
        i = TakeWindows(p, i, n, at, place);
        row = table.next[at];
        bytewiseUntil = i + 64;  // TakeWindows refused the window at i, or fewer than 64 bytes are left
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

  // Where ScanPlainMarkup stands in the text: the line, where it began
  // (the column of byte j of the feed is column + j - lineStart) and the
  // last carriage return of the feed (-2: none). The name of the latest start
  // tag of the feed is kept as a range (it goes into elementName only when
  // needed: at a fault or when the feed ends): bytes nameStart to nameEnd,
  // or to the scan's place while the name goes on; replacing elementName
  // when newName, else continuing it.
  struct Place {
    unsigned long long line, column;
    long long lineStart, crAt;
    size_t nameStart, nameEnd;
    bool newName;
    unsigned long long ColumnAt(size_t j) const {
      return column + static_cast<unsigned long long>(static_cast<long long>(j) - lineStart);
    }
  };

#ifdef __SSE2__
  // Windows of 64 bytes of the feed from base on, taken at once while they
  // are plain markup of the usual shape: from the state the window begins
  // in, each "<" opens a tag (an end tag or a start tag's name, beginning
  // with a letter, follows it) and each ">" closes it, alternately; start
  // tags' values are in double quotes and hold no "<" or ">", and there is
  // no other double quote; no byte is below 0x20 but tabs, line feeds and
  // carriage returns right before a line feed, none from 0x80 on; the
  // attribute count stays within bounds. Every byte of such a window does
  // what MarkupTable says; the state and actions are worked out for all 64
  // at once from the bytes' classes, and state, place and the scan's fields
  // are left as the table would leave them. Returns where the first window
  // it did not take begins (state and place as they were there); the table
  // takes that one byte by byte.
  size_t TakeWindows(const unsigned char* p, size_t base, size_t n, int& state, Place& place) {
    if (!findings.rootSeen || place.crAt == static_cast<long long>(base) - 1) return base;
    // The loop's own copies, kept in registers.
    int at = state;
    Place here = place;
    unsigned long count = attributes;
    unsigned long long tagAtLine = tagLine, tagAtColumn = tagColumn;
    for (; n - base >= 64 && at != MarkupTable::kSingle; base += 64) {
      const WindowBytes w(p + base);
      // A carriage return only right before a line feed: that pair ends
      // one line, as the line feed alone does.
      if (w.otherControl || (w.carriageReturn & ~(w.lineFeed >> 1)) != 0) break;
      // What does not depend on the state the window begins in comes first,
      // so that the work on one window overlaps the state of the one before.
      const uint64_t all = ~uint64_t(0);
      const uint64_t top = uint64_t(1) << 63;
      const uint64_t ltOrGt = PrefixParity(w.lt | w.gt);
      const uint64_t quoteParity = PrefixParity(w.doubleQuote);
      const uint64_t nameBytes = ~w.nameEnd;
      const uint64_t firstBit = 1;
      // Masks of all bits or none, from the state the window begins in.
      auto when = [](bool b) { return uint64_t(0) - static_cast<uint64_t>(b); };
      const uint64_t inTag = when(at != MarkupTable::kText);
      const uint64_t afterLtAt0 = when(at == MarkupTable::kLt) & firstBit;
      // Tags: from "<" to before ">", alternately; the window may begin
      // inside one.
      const uint64_t tags = ltOrGt ^ inTag;
      if (((w.lt & ~tags) | (w.gt & tags)) != 0) break;
      // The bytes right after a "<" (byte 0 when the window begins after one)
      // are "/" or a letter: no "<?", "<!" or stray "<" (nor "_" or ":",
      // rare enough to go byte by byte).
      const uint64_t afterLt = (w.lt << 1) | afterLtAt0;
      if ((afterLt & ~(w.slash | w.letter)) != 0) break;
      const uint64_t endTags = RunsFrom(tags, (afterLt & w.slash) | (when(at == MarkupTable::kEndTag) & firstBit));
      // A start tag's name: from the byte after "<" up to a space, "/", ">"
      // or a line feed.
      const uint64_t newNames = afterLt & ~w.slash;
      const uint64_t names = RunsFrom(nameBytes, newNames | (when(at == MarkupTable::kStartName) & firstBit));
      // After the name, double quotes delimit values (no quote elsewhere in
      // the window), which hold no "<" or ">"; "=" outside them counts.
      const uint64_t attributePart = tags & ~endTags & ~names & ~w.lt;
      if ((w.doubleQuote & ~attributePart) != 0) break;
      const uint64_t values = quoteParity ^ when(at == MarkupTable::kDouble);
      if (((w.lt | w.gt) & values) != 0) break;
      if ((w.singleQuote & attributePart & ~values) != 0) break;
      const uint64_t equals = w.equals & attributePart & ~values;
      const unsigned equalsCount = equals != 0 ? PopCount(equals) : 0;
      if (count + equalsCount > VEKMaxAttributesPerElement) break;

      // The latest "<" gives the tag's place; the latest name begun here, the
      // attribute count and the name's bytes.
      if (w.lt != 0) {
        const unsigned k = HighestBit(w.lt);
        const uint64_t feedsBefore = w.lineFeed & ((uint64_t(1) << k) - 1);
        tagAtLine = here.line + PopCount(feedsBefore);
        tagAtColumn = feedsBefore != 0 ? k - HighestBit(feedsBefore) : here.ColumnAt(base + k);
      }
      if (newNames != 0) {
        const unsigned k = HighestBit(newNames);
        count = equals != 0 ? PopCount(equals >> k) : 0;
        here.nameStart = base + k;
        here.newName = true;
        const uint64_t afterName = ~names & (all << k);
        if (afterName != 0) here.nameEnd = base + static_cast<size_t>(__builtin_ctzll(afterName));
      } else {
        count += equalsCount;
        if (at == MarkupTable::kStartName && ~names != 0) here.nameEnd = base + static_cast<size_t>(__builtin_ctzll(~names));
      }
      if (w.carriageReturn != 0) here.crAt = static_cast<long long>(base + HighestBit(w.carriageReturn));
      if (w.lineFeed != 0) {
        here.line += PopCount(w.lineFeed);
        here.lineStart = static_cast<long long>(base + HighestBit(w.lineFeed) + 1);
        here.column = 1;
      }
      // The state after byte 63, from which of the masks hold it.
      static const unsigned char kAfter[] = {MarkupTable::kText, MarkupTable::kInTag, MarkupTable::kDouble,
                                             MarkupTable::kStartName, MarkupTable::kEndTag, MarkupTable::kLt};
      const unsigned last = static_cast<unsigned>(tags >> 63) *
                            ((w.lt & top) != 0     ? 5u
                             : (endTags & top) != 0 ? 4u
                             : (names & top) != 0   ? 3u
                             : (values & top) != 0  ? 2u
                                                    : 1u);
      at = kAfter[last];
    }
    state = at;
    place = here;
    attributes = count;
    tagLine = tagAtLine;
    tagColumn = tagAtColumn;
    return base;
  }
#endif

  // Brings elementName up to date with the name range of place.
  void KeepName(const unsigned char* p, Place& place, int at, size_t i) {
    const size_t end = at == MarkupTable::kStartName ? i : place.nameEnd;
    if (place.newName) elementName.clear();
    place.newName = false;
    if (elementName.size() < kKeptTextLimit && end > place.nameStart) {
      elementName.append(reinterpret_cast<const char*>(p + place.nameStart),
                         std::min(end - place.nameStart, kKeptTextLimit - elementName.size()));
    }
    place.nameStart = place.nameEnd = end;
  }

  // The action of MarkupTable for byte i in state at; false when the scan
  // stops before it (or faulted at it).
  bool Act(unsigned action, int at, const unsigned char* p, size_t i, Place& place) {
    const long long here = static_cast<long long>(i);
    switch (action) {
      case MarkupTable::kStop:
        return false;
      case MarkupTable::kTagOpen:
        tagLine = place.line;
        tagColumn = place.ColumnAt(i);
        return true;
      case MarkupTable::kNameStart:
        if (!findings.rootSeen) return false;  // the root's start tag: Character keeps its name
        attributes = 0;
        place.nameStart = i;
        place.newName = true;
        return true;
      case MarkupTable::kNameEnd:
        place.nameEnd = i;
        return true;
      case MarkupTable::kEquals:
        if (++attributes > VEKMaxAttributesPerElement) {
          Store(at, place, p, i);
          TooManyAttributes();
          return false;
        }
        return true;
      case MarkupTable::kLineFeed:
      case MarkupTable::kCarriageReturn:
        if (at == MarkupTable::kStartName) place.nameEnd = i;
        // A line feed right after a carriage return ends no second line.
        if (action == MarkupTable::kCarriageReturn || place.crAt != here - 1) ++place.line;
        place.lineStart = here + 1;
        place.column = 1;
        if (action == MarkupTable::kCarriageReturn) place.crAt = here;
        return true;
      default:
        return true;
    }
  }

  // Writes the scan's place back into the state, before byte i of the feed.
  void Store(int at, Place& place, const unsigned char* p, size_t i) {
    KeepName(p, place, at, i);
    static const Lex kLex[] = {Lex::Text, Lex::Lt, Lex::StartName, Lex::InTag, Lex::Value, Lex::Value, Lex::EndTag};
    lex = kLex[at];
    if (at == MarkupTable::kDouble) quote = '"';
    if (at == MarkupTable::kSingle) quote = '\'';
    line = place.line;
    column = place.ColumnAt(i);
    afterCarriageReturn = place.crAt == static_cast<long long>(i) - 1;
  }

  // The state of the scan as a state of MarkupTable.
  int TableState() const {
    switch (lex) {
      case Lex::Text: return MarkupTable::kText;
      case Lex::Lt: return MarkupTable::kLt;
      case Lex::StartName: return MarkupTable::kStartName;
      case Lex::InTag: return MarkupTable::kInTag;
      case Lex::Value: return quote == '"' ? MarkupTable::kDouble : MarkupTable::kSingle;
      default: return MarkupTable::kEndTag;
    }
  }

  // Whether ScanPlainMarkup takes the next byte's state.
  bool InPlainMarkup() const {
    return !inRoot && (lex == Lex::Text || lex == Lex::Lt || lex == Lex::StartName || lex == Lex::InTag ||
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

const VEKLoadDiagnostic& VEKInputScanner::Findings() const { return state->findings; }

// --- paths ---

bool VEKLocalPathOf(const std::u16string& path, std::string& localUtf8, VEKLoadDiagnostic& diagnostic) {
  localUtf8.clear();
  if (path.find(u'\0') != std::u16string::npos) {
    diagnostic.Fail(VEKLoadCannotOpen, "the path holds a NUL character");
    return false;
  }
  // A scheme: a letter, then letters, digits, "+", "-" or "."; two or more
  // of them, so that a drive letter ("C:\...") stays a path.
  size_t colon = 0;
  auto isAlpha = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  if (!path.empty() && isAlpha(path[0])) {
    size_t i = 1;
    while (i < path.size() && (isAlpha(path[i]) || (path[i] >= u'0' && path[i] <= u'9') || path[i] == u'+' ||
                               path[i] == u'-' || path[i] == u'.')) {
      ++i;
    }
    if (i >= 2 && i < path.size() && path[i] == u':') colon = i;
  }
  if (colon == 0) {
    localUtf8 = VEKUtf16ToUtf8(path);
    return true;
  }
  std::string scheme = VEKUtf16ToUtf8(path.substr(0, colon));
  if (!EqualsIgnoringCase(scheme, "file")) {
    diagnostic.Fail(VEKLoadUnsupportedScheme,
                    "a \"" + scheme + ":\" URI; only local files and file: URIs are read, nothing is fetched");
    return false;
  }
  std::string rest = VEKUtf16ToUtf8(path.substr(colon + 1));
  size_t cut = rest.find_first_of("?#");
  if (cut != std::string::npos) rest.resize(cut);
  if (rest.compare(0, 2, "//") == 0) {
    size_t slash = rest.find('/', 2);
    std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    if (!host.empty() && !EqualsIgnoringCase(host, "localhost")) {
      diagnostic.Fail(VEKLoadUnsupportedScheme,
                      "a file: URI of host \"" + host + "\"; only local files are read, nothing is fetched");
      return false;
    }
    rest = slash == std::string::npos ? std::string() : rest.substr(slash);
  }
  std::string decoded;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      decoded.push_back(rest[i]);
      continue;
    }
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    int high = i + 2 < rest.size() ? hex(rest[i + 1]) : -1;
    int low = i + 2 < rest.size() ? hex(rest[i + 2]) : -1;
    if (high < 0 || low < 0 || (high == 0 && low == 0)) {
      diagnostic.Fail(VEKLoadCannotOpen, "a file: URI with a malformed or NUL percent escape");
      return false;
    }
    decoded.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  // "file:///C:/dir/f.xml" names the drive path "C:/dir/f.xml".
  if (decoded.size() >= 3 && decoded[0] == '/' && std::isalpha(static_cast<unsigned char>(decoded[1])) &&
      decoded[2] == ':') {
    decoded.erase(0, 1);
  }
  if (decoded.empty()) {
    diagnostic.Fail(VEKLoadCannotOpen, "a file: URI without a path");
    return false;
  }
  localUtf8 = decoded;
  return true;
}

namespace {

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a directory";
  if (S_ISFIFO(mode)) return "it is a named pipe";
  if (S_ISCHR(mode)) return "it is a character device";
  if (S_ISBLK(mode)) return "it is a block device";
  if (S_ISSOCK(mode)) return "it is a socket";
  return "it is not a regular file";
}

// Descriptor checks shared by both ways in: false for a directory, or for
// anything but a regular file unless any is set.
bool CheckDescriptor(int fd, bool any, VEKLoadDiagnostic& diagnostic) {
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    diagnostic.Fail(VEKLoadCannotOpen, std::strerror(errno));
    return false;
  }
  if (S_ISDIR(st.st_mode) || (!any && !S_ISREG(st.st_mode))) {
    diagnostic.Fail(VEKLoadNotRegularFile, KindOf(st.st_mode));
    return false;
  }
  return true;
}

}  // namespace

int VEKOpenInput(const std::u16string& path, VEKInputKinds kinds, VEKLoadDiagnostic& diagnostic) {
  std::string local;
  if (!VEKLocalPathOf(path, local, diagnostic)) return -1;
  if (local.empty()) {
    diagnostic.Fail(VEKLoadCannotOpen, "the path is empty");
    return -1;
  }
  // Without blocking: a named pipe that nobody writes would hold the open
  // for ever. The descriptor is checked, not the path, so nothing can be
  // swapped in between.
  int fd = ::open(local.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    diagnostic.Fail(VEKLoadCannotOpen, std::strerror(errno));
    return -1;
  }
  if (!CheckDescriptor(fd, kinds == VEKAnyReadable, diagnostic)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// --- the stream the parser reads ---

namespace {

class CheckedStream : public BinInputStream {
 public:
  CheckedStream(int fd_, VEKInputScanner& scanner_, VEKInputObserver* observer_)
      : fd(fd_), scanner(scanner_), observer(observer_) {}
  XMLFilePos curPos() const override { return position; }
  const XMLCh* getContentType() const override { return nullptr; }

  XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override {
    if (ended || scanner.Faulted() || maxToRead == 0) return 0;
    // The first read gathers the head of the input, from which the scanner
    // tells the encoding.
    const size_t enough = first ? (maxToRead < kHeadBytes ? maxToRead : kHeadBytes) : 1;
    first = false;
    size_t got = 0;
    bool atEnd = false;
    while (got < enough) {
      ssize_t n = ::read(fd, toFill + got, maxToRead - got);
      if (n > 0) {
        got += static_cast<size_t>(n);
        continue;
      }
      if (n == 0) {
        atEnd = true;
        break;
      }
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // A pipe whose writer has not written yet: wait for it.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, -1) < 0 && errno != EINTR) {
          scanner.ReadFailed(errno);
          ended = true;
          break;
        }
        continue;
      }
      scanner.ReadFailed(errno);
      ended = true;
      break;
    }
    size_t passed = scanner.Feed(toFill, got);
    if (atEnd) {
      scanner.Finish();
      ended = true;
    }
    position += passed;
    if (observer && passed > 0) observer->Bytes(reinterpret_cast<const char*>(toFill), passed);
    return passed;
  }

 private:
  int fd;
  VEKInputScanner& scanner;
  VEKInputObserver* observer;
  XMLFilePos position = 0;
  bool first = true;
  bool ended = false;
};

class CheckedSource : public InputSource {
 public:
  CheckedSource(int fd_, VEKInputScanner& scanner_, const std::u16string& name)
      : fd(fd_), scanner(scanner_) {
    setSystemId(name.c_str());
  }
  BinInputStream* makeStream() const override {
    return new (getMemoryManager()) CheckedStream(fd, scanner, observer);
  }
  VEKInputObserver* observer = nullptr;

 private:
  int fd;
  VEKInputScanner& scanner;
};

// The first error and fatal error of a parse, passed on to the next handler.
class RecordingErrors : public ErrorHandler {
 public:
  struct Report {
    bool seen = false;
    std::string message;
    unsigned long long line = 0, column = 0;
    void Take(const SAXParseException& e) {
      if (seen) return;
      seen = true;
      message = Utf8(e.getMessage());
      line = e.getLineNumber();
      column = e.getColumnNumber();
    }
  };
  void warning(const SAXParseException& e) override {
    if (next) next->warning(e);
  }
  void error(const SAXParseException& e) override {
    firstError.Take(e);
    if (next) next->error(e);
  }
  void fatalError(const SAXParseException& e) override {
    firstFatal.Take(e);
    if (next) next->fatalError(e);
  }
  void resetErrors() override {
    if (next) next->resetErrors();
  }
  ErrorHandler* next = nullptr;
  Report firstError;
  Report firstFatal;
};

bool Before(unsigned long long line, unsigned long long column, const VEKLoadDiagnostic& than) {
  if (than.line == 0) return false;
  return line < than.line || (line == than.line && column < than.column);
}

}  // namespace

struct VEKCheckedInput::Parts {
  int fd = -1;
  bool owned = false;
  VEKInputScanner scanner;
  std::unique_ptr<CheckedSource> source;
  RecordingErrors errors;
  bool threw = false;
  std::string thrownMessage;
  bool outOfMemory = false;

  ~Parts() {
    if (owned && fd >= 0) ::close(fd);
  }
};

VEKCheckedInput::VEKCheckedInput(VEKLoadDiagnostic& diagnostic_) : parts(new Parts()), diagnostic(diagnostic_) {
  diagnostic.Clear();
}

VEKCheckedInput::~VEKCheckedInput() = default;

bool VEKCheckedInput::Open(const std::u16string& path, VEKInputKinds kinds) {
  int fd = VEKOpenInput(path, kinds, diagnostic);
  if (fd < 0) return false;
  parts->fd = fd;
  parts->owned = true;
  parts->source.reset(new CheckedSource(fd, parts->scanner, path));
  return true;
}

bool VEKCheckedInput::UseDescriptor(int fd, const std::u16string& name) {
  if (fd < 0) {
    diagnostic.Fail(VEKLoadCannotOpen, "no open descriptor");
    return false;
  }
  if (!CheckDescriptor(fd, true, diagnostic)) return false;
  parts->fd = fd;
  parts->owned = false;
  parts->source.reset(new CheckedSource(fd, parts->scanner, name));
  return true;
}

InputSource& VEKCheckedInput::Source() { return *parts->source; }

void VEKCheckedInput::ObserveBytes(VEKInputObserver* observer) {
  if (parts->source) parts->source->observer = observer;
}

VEKInputObserver::~VEKInputObserver() = default;

ErrorHandler& VEKCheckedInput::ErrorsTo(ErrorHandler* next) {
  parts->errors.next = next;
  return parts->errors;
}

void VEKCheckedInput::Threw(const XMLCh* message) {
  if (parts->threw) return;
  parts->threw = true;
  if (message) {
    parts->thrownMessage = Utf8(message);
  } else {
    parts->outOfMemory = true;
  }
}

bool VEKCheckedInput::Conclude(bool errorsFail) {
  const VEKLoadDiagnostic& found = parts->scanner.Findings();
  diagnostic.rootSeen = found.rootSeen;
  diagnostic.rootElement = found.rootElement;
  diagnostic.hasVersion = found.hasVersion;
  diagnostic.version = found.version;
  const RecordingErrors::Report* parser = nullptr;
  const RecordingErrors& e = parts->errors;
  if (e.firstFatal.seen) parser = &e.firstFatal;
  if (errorsFail && e.firstError.seen &&
      (!parser || e.firstError.line < parser->line ||
       (e.firstError.line == parser->line && e.firstError.column < parser->column))) {
    parser = &e.firstError;
  }
  if (found.Failed()) {
    // The checks stop the bytes at their fault, so a parser error at or
    // after that place follows from the cut; one before it came first.
    if (parser && Before(parser->line, parser->column, found)) {
      diagnostic.Fail(VEKLoadNotWellFormed, parser->message, parser->line, parser->column);
    } else {
      diagnostic.Fail(found.reason, found.detail, found.line, found.column);
    }
    return false;
  }
  if (parser) {
    diagnostic.Fail(VEKLoadNotWellFormed, parser->message, parser->line, parser->column);
    return false;
  }
  if (parts->threw) {
    if (parts->outOfMemory) {
      diagnostic.Fail(VEKLoadOutOfMemory, "");
    } else {
      diagnostic.Fail(VEKLoadNotWellFormed, parts->thrownMessage);
    }
    return false;
  }
  return true;
}

DOMDocument* VEKCheckedInput::ParseDocument() {
  if (!parts->source) {
    diagnostic.Fail(VEKLoadCannotOpen, "nothing opened");
    return nullptr;
  }
  std::unique_ptr<XercesDOMParser> parser = VEKXMLParser::CreateDOMParser();
  if (!parser) {
    diagnostic.Fail(VEKLoadOutOfMemory, "no XML parser could be made");
    return nullptr;
  }
  parser->setErrorHandler(&ErrorsTo(nullptr));
  try {
    parser->parse(Source());
  } catch (const OutOfMemoryException&) {
    Threw(nullptr);
  } catch (const XMLException& x) {
    Threw(x.getMessage());
  } catch (const SAXException& x) {
    Threw(x.getMessage());
  } catch (const DOMException& x) {
    Threw(x.getMessage());
  } catch (const std::bad_alloc&) {
    Threw(nullptr);
  }
  if (!Conclude(true) || parser->getErrorCount() != 0) {
    diagnostic.Fail(VEKLoadNotWellFormed, "");
    return nullptr;
  }
  DOMDocument* document = parser->adoptDocument();
  if (!document) diagnostic.Fail(VEKLoadNotWellFormed, "no document");
  return document;
}
