#include "checking/LayoutComparator.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace ebomkit {
namespace {

// The four lines the writer puts before every document.
constexpr char kHeader[] =
    "<?xml version='1.0' encoding='UTF-8' ?>\n"
    "<!--  data generated with VEKPexXMLGenerator WK-23-Y-2003 -->\n"
    "<!--  edited by Corvane -->\n"
    "<!--  position matrices are RELATIVE  -->\n";

// Compared bytes are dropped once this many have gathered.
constexpr size_t kKeepCompared = 64 * 1024;
// Length of the excerpts in a difference.
constexpr size_t kExcerpt = 24;

size_t Length(const XMLCh* text) {
  size_t n = 0;
  while (text && text[n]) ++n;
  return n;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// A piece of text as a quoted, readable excerpt: "\n<Child".
std::string Excerpt(const std::string& text) {
  std::string out = "\"";
  for (char c : text.substr(0, kExcerpt)) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\x";
          out.push_back("0123456789abcdef"[(c >> 4) & 0xF]);
          out.push_back("0123456789abcdef"[c & 0xF]);
        } else {
          out.push_back(c);
        }
    }
  }
  if (text.size() > kExcerpt) out += "...";
  return out + "\"";
}

}  // namespace

void LayoutComparator::Stop() {
  active_ = false;
  std::string().swap(bytes_);
  next_ = 0;
}

void LayoutComparator::Feed(const char* bytes, size_t count) {
  if (!active_ || count == 0) return;
  if (next_ > kKeepCompared && next_ * 2 > bytes_.size()) {
    bytes_.erase(0, next_);
    next_ = 0;
  }
  bytes_.append(bytes, count);
}

void LayoutComparator::Advance(const char* from, const char* end) {
  for (const char* nl; (nl = static_cast<const char*>(std::memchr(from, '\n', end - from))) != nullptr;) {
    ++line_;
    column_ = 1;
    from = nl + 1;
  }
  // A column counts characters: UTF-8 continuation bytes do not advance it.
  for (; from < end; ++from) {
    if ((static_cast<unsigned char>(*from) & 0xC0) != 0x80) ++column_;
  }
}

// The short pieces of every tag (" ", " = \"", "\n<", "/>"), at most one
// line feed and that one first, compared in place; the rest below.
inline bool LayoutComparator::Literal(const char* text, size_t length) {
  if (active_ && length >= 1 && length <= 4 && length <= bytes_.size() - next_ &&
      std::memcmp(bytes_.data() + next_, text, length) == 0 && !std::memchr(text + 1, '\n', length - 1)) {
    if (text[0] == '\n') {
      ++line_;
      column_ = length;
    } else {
      column_ += length;
    }
    next_ += length;
    return true;
  }
  return CompareLiteral(text, length);
}

bool LayoutComparator::CompareLiteral(const char* text, size_t length) {
  if (!active_) return false;
  const char* have = bytes_.data() + next_;
  size_t n = std::min(bytes_.size() - next_, length);
  size_t matched = 0;
  if (n > 16) {
    matched = n;
    if (std::memcmp(have, text, n) != 0) {
      matched = 0;
      while (have[matched] == text[matched]) ++matched;
    }
    Advance(have, have + matched);
  } else {
    // The short pieces of every tag: compared and counted in one loop.
    for (; matched < n && have[matched] == text[matched]; ++matched) {
      if (text[matched] == '\n') {
        ++line_;
        column_ = 1;
      } else {
        ++column_;  // the literals are ASCII
      }
    }
  }
  next_ += matched;
  if (matched == length) return true;
  Mismatch(std::string(text + matched, length - matched));
  return false;
}

namespace {

// What the writer puts for a character, when not the character itself: the
// four markup characters and the carriage return in texts and attribute
// values, and in attribute values also tab and line feed, which a reader
// would otherwise turn into spaces.
const char* Entity(char16_t c, LayoutComparator::Escape escape) {
  if (escape == LayoutComparator::kAsIs) return nullptr;
  switch (c) {
    case u'"': return "&quot;";
    case u'&': return "&amp;";
    case u'<': return "&lt;";
    case u'>': return "&gt;";
    case u'\r': return "&#13;";
    case u'\t': return escape == LayoutComparator::kAttribute ? "&#9;" : nullptr;
    case u'\n': return escape == LayoutComparator::kAttribute ? "&#10;" : nullptr;
    default: return nullptr;
  }
}

// Appends the UTF-8 the writer makes of the unit at text[i] (with its
// surrogate pair) to out; returns the number of units used.
size_t EncodeUnit(const XMLCh* text, size_t i, size_t length, LayoutComparator::Escape escape, std::string& out) {
  if (const char* e = Entity(text[i], escape)) {
    out += e;
    return 1;
  }
  char32_t c = text[i];
  size_t used = 1;
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
    c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    used = 2;
  } else if (c >= 0xD800 && c <= 0xDFFF) {
    c = 0xFFFD;
  }
  AppendUtf8(out, c);
  return used;
}

// Per escape: whether the writer puts an ASCII character as it is, taking
// one column (no line feed, nothing it escapes, not the terminating NUL).
// The comparisons run on this table; Entity below is the rest of the rule.
struct AsIsTable {
  bool asIs[3][128];
  constexpr AsIsTable() : asIs() {
    for (int e = 0; e < 3; ++e) {
      for (int c = 1; c < 128; ++c) asIs[e][c] = c != '\n';
      if (e == LayoutComparator::kAsIs) continue;
      for (char c : {'"', '&', '<', '>', '\r'}) asIs[e][static_cast<int>(c)] = false;
      if (e == LayoutComparator::kAttribute) asIs[e][static_cast<int>('\t')] = false;
    }
  }
};
constexpr AsIsTable kAsIsTable;

}  // namespace

bool LayoutComparator::Units(const XMLCh* text, size_t length, Escape escape) {
  if (!active_) return false;
  const bool* asIs = kAsIsTable.asIs[escape];
  const char* have = bytes_.data();
  const size_t size = bytes_.size();
  size_t pos = next_;
  size_t i = 0;
  std::string piece;
  while (i < length) {
    // The common case: a run of ASCII characters the writer puts as they
    // are, one byte and one column each.
    const size_t most = std::min(length - i, size - pos);
    size_t run = 0;
    while (run < most) {
      char16_t c = text[i + run];
      if (c >= 0x80 || !asIs[c] || have[pos + run] != static_cast<char>(c)) break;
      ++run;
    }
    i += run;
    pos += run;
    column_ += run;
    if (i == length) break;
    char16_t c = text[i];
    if (c == u'\n' && escape != kAttribute) {
      if (pos >= size || have[pos] != '\n') break;
      ++pos;
      ++i;
      ++line_;
      column_ = 1;
      continue;
    }
    piece.clear();
    size_t used = EncodeUnit(text, i, length, escape, piece);
    if (size - pos < piece.size() || std::memcmp(have + pos, piece.data(), piece.size()) != 0) break;
    Advance(have + pos, have + pos + piece.size());
    pos += piece.size();
    i += used;
  }
  next_ = pos;
  if (i == length) return true;
  // A difference: the text from here on is what was expected.
  std::string rest;
  while (i < length && rest.size() <= kExcerpt) i += EncodeUnit(text, i, length, escape, rest);
  Mismatch(rest);
  return false;
}

bool LayoutComparator::Units(const XMLCh* text, Escape escape) {
  if (!active_) return false;
  // A name or value mostly passes the run of as-is characters, which also
  // stops at its terminating NUL: only the rest needs its length.
  const bool* asIs = kAsIsTable.asIs[escape];
  const char* have = bytes_.data() + next_;
  const size_t most = bytes_.size() - next_;
  size_t run = 0;
  while (run < most) {
    char16_t c = text[run];
    if (c >= 0x80 || !asIs[c] || have[run] != static_cast<char>(c)) break;
    ++run;
  }
  next_ += run;
  column_ += run;
  if (text[run] == 0) return true;
  return Units(text + run, Length(text + run), escape);
}

void LayoutComparator::Mismatch(const std::string& expected) {
  found_ = true;
  difference_.line = line_;
  difference_.column = column_;
  difference_.expected = expected.empty() ? "the end of the file" : Excerpt(expected);
  difference_.found = next_ < bytes_.size() ? Excerpt(bytes_.substr(next_, kExcerpt + 1)) : "the end of the file";
  Stop();
}

void LayoutComparator::CloseStartTag() {
  if (!startTagOpen_) return;
  startTagOpen_ = false;
  Literal(">");
}

void LayoutComparator::FlushHeldNewline() {
  if (!heldNewline_) return;
  heldNewline_ = false;
  Literal("\n");
}

void LayoutComparator::StartDocument() { Literal(kHeader); }

void LayoutComparator::StartElement(const XMLCh* name,
                                    std::vector<std::pair<const XMLCh*, const XMLCh*>>& attributes) {
  if (!active_) return;
  CloseStartTag();
  // The line feed that a text ended with is the one that opens this tag.
  heldNewline_ = false;
  // By name in code-unit order, as the writer lists them; an element has a
  // few attributes, so an insertion sort on the names as they are.
  auto before = [](const XMLCh* a, const XMLCh* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a < *b;
  };
  for (size_t i = 1; i < attributes.size(); ++i) {
    for (size_t j = i; j > 0 && before(attributes[j].first, attributes[j - 1].first); --j)
      std::swap(attributes[j], attributes[j - 1]);
  }
  if (!Literal("\n<") || !Units(name, kAsIs)) return;
  for (const auto& [attributeName, value] : attributes) {
    if (!Literal(" ") || !Units(attributeName, kAsIs) || !Literal(" = \"") || !Units(value, kAttribute) ||
        !Literal("\""))
      return;
  }
  startTagOpen_ = true;
}

void LayoutComparator::EndElement(const XMLCh* name, bool /*topLevel*/) {
  if (!active_) return;
  if (startTagOpen_) {
    startTagOpen_ = false;
    Literal("/>");
    return;
  }
  FlushHeldNewline();
  if (Literal("</") && Units(name, kAsIs)) Literal(">");
}

void LayoutComparator::Characters(const XMLCh* chars, size_t length) {
  if (!active_ || length == 0) return;
  CloseStartTag();
  FlushHeldNewline();
  bool endsInNewline = chars[length - 1] == u'\n';
  if (Units(chars, endsInNewline ? length - 1 : length, kText)) heldNewline_ = endsInNewline;
}

void LayoutComparator::ProcessingInstruction(const XMLCh* target, const XMLCh* data, bool topLevel) {
  if (!active_) return;
  CloseStartTag();
  FlushHeldNewline();
  if (Literal("<?") && Units(target, kAsIs) && Literal(" ") && Units(data, kAsIs) &&
      Literal("?>") && topLevel)
    Literal("\n");
}

void LayoutComparator::EndDocument() {
  if (!active_) return;
  // The line feed after the root element and the writer's final one; then
  // nothing.
  if (Literal("\n\n") && next_ < bytes_.size()) Mismatch(std::string());
}

}  // namespace ebomkit
