/*
 * Checks byte for byte that an XML document has the layout its writer gives, by rebuilding that
 * layout from parse events. Feed gathers the raw bytes; the event methods build the expected
 * UTF-8, and Expect compares it with the bytes at next_ and moves the line and column on. The
 * bytes behind an event must be fed before the event arrives, because a shortfall counts as the
 * end of the file. Mismatch records the first difference and ends the comparison, after which
 * further calls do nothing.
 */
#include "LayoutComparator.h"

#include <algorithm>
#include <cstring>

namespace ebomtool {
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

// Expects a code point, not a surrogate; AppendText has joined or replaced those. U+00E9 becomes
// 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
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
  std::string().swap(expected_);
  next_ = 0;
}

void LayoutComparator::Feed(const char* bytes, size_t count) {
  if (!active_ || count == 0) return;
  // More than half the buffer is consumed here, so the erase moves fewer bytes than it drops. With
  // 100,000 of 150,000 bytes compared, the last 50,000 move to the front.
  if (next_ > kKeepCompared && next_ * 2 > bytes_.size()) {
    bytes_.erase(0, next_);
    next_ = 0;
  }
  bytes_.append(bytes, count);
}

void LayoutComparator::Expect(const std::string& text) {
  if (!active_) return;
  size_t available = bytes_.size() - next_;
  size_t n = std::min(available, text.size());
  const char* have = bytes_.data() + next_;
  size_t matched = 0;
  // The byte loop below needs no bound, because it runs just when the first n bytes are known to
  // differ. A buffer shorter than text leaves matched below text.size(), which is a mismatch too.
  if (std::memcmp(have, text.data(), n) == 0) {
    matched = n;
  } else {
    while (have[matched] == text[matched]) ++matched;
  }
  // Line and column over the matched bytes; a column counts characters, so
  // UTF-8 continuation bytes do not advance it.
  for (size_t i = 0; i < matched; ++i) {
    unsigned char b = static_cast<unsigned char>(have[i]);
    if (b == '\n') {
      ++line_;
      column_ = 1;
    } else if ((b & 0xC0) != 0x80) {
      ++column_;
    }
  }
  next_ += matched;
  if (matched < text.size()) Mismatch(matched, text);
}

void LayoutComparator::Mismatch(size_t matched, const std::string& expected) {
  found_ = true;
  difference_.line = line_;
  difference_.column = column_;
  // Both excerpts are taken before Stop, since expected may refer to expected_, which Stop
  // empties. The extra byte copied from the buffer lets Excerpt see that more follows.
  difference_.expected = Excerpt(expected.substr(matched));
  difference_.found = next_ < bytes_.size() ? Excerpt(bytes_.substr(next_, kExcerpt + 1)) : "the end of the file";
  Stop();
}

void LayoutComparator::AppendText(const XMLCh* text, size_t length, bool escape) {
  for (size_t i = 0; i < length; ++i) {
    char32_t c = text[i];
    if (escape) {
      switch (c) {
        case u'"': expected_ += "&quot;"; continue;
        case u'&': expected_ += "&amp;"; continue;
        case u'<': expected_ += "&lt;"; continue;
        case u'>': expected_ += "&gt;"; continue;
        default: break;
      }
    }
    // 0xD83D 0xDE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A half without its partner
    // becomes U+FFFD.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(expected_, c);
  }
}

// The end of a start tag stays open until the next event shows whether it is ">" or "/>".
void LayoutComparator::CloseStartTag() {
  if (!startTagOpen_) return;
  startTagOpen_ = false;
  Expect(">");
}

// A text's last line feed is held back because a start tag brings its own: "x\n" before an element
// b is compared as "x" and "\n<b". Before other content it is compared here.
void LayoutComparator::FlushHeldNewline() {
  if (!heldNewline_) return;
  heldNewline_ = false;
  Expect("\n");
}

void LayoutComparator::StartDocument() { Expect(kHeader); }

void LayoutComparator::StartElement(const XMLCh* name,
                                    std::vector<std::pair<const XMLCh*, const XMLCh*>>& attributes) {
  if (!active_) return;
  CloseStartTag();
  // The line feed that a text ended with is the one that opens this tag.
  heldNewline_ = false;
  // Attributes are expected in the order of their names' UTF-16 code units; the caller's vector is
  // reordered too.
  std::sort(attributes.begin(), attributes.end(), [](const auto& a, const auto& b) {
    return std::u16string_view(a.first) < std::u16string_view(b.first);
  });
  expected_.assign("\n<");
  AppendText(name, Length(name), false);
  for (const auto& [attributeName, value] : attributes) {
    expected_.push_back(' ');
    AppendText(attributeName, Length(attributeName), false);
    expected_ += " = \"";
    AppendText(value, Length(value), true);
    expected_.push_back('"');
  }
  Expect(expected_);
  startTagOpen_ = true;
}

void LayoutComparator::EndElement(const XMLCh* name, bool /*topLevel*/) {
  if (!active_) return;
  if (startTagOpen_) {
    startTagOpen_ = false;
    Expect("/>");
    return;
  }
  FlushHeldNewline();
  expected_.assign("</");
  AppendText(name, Length(name), false);
  expected_.push_back('>');
  Expect(expected_);
}

void LayoutComparator::Characters(const XMLCh* chars, size_t length) {
  // An empty text must not close the start tag, or EndElement could no longer expect "/>".
  if (!active_ || length == 0) return;
  CloseStartTag();
  FlushHeldNewline();
  bool endsInNewline = chars[length - 1] == u'\n';
  expected_.clear();
  AppendText(chars, endsInNewline ? length - 1 : length, true);
  Expect(expected_);
  heldNewline_ = endsInNewline;
}

void LayoutComparator::ProcessingInstruction(const XMLCh* target, const XMLCh* data, bool topLevel) {
  if (!active_) return;
  CloseStartTag();
  FlushHeldNewline();
  expected_.assign("<?");
  AppendText(target, Length(target), false);
  expected_.push_back(' ');
  AppendText(data, Length(data), false);
  expected_ += "?>";
  if (topLevel) expected_.push_back('\n');
  Expect(expected_);
}

void LayoutComparator::EndDocument() {
  if (!active_) return;
  // The line feed after the root element and the writer's final one.
  Expect("\n\n");
  // Leftover bytes are a difference with nothing expected; the next line rewords the resulting
  // empty quotation marks.
  if (active_ && next_ < bytes_.size()) Mismatch(0, std::string());
  if (found_ && difference_.expected == "\"\"") difference_.expected = "the end of the file";
}

}  // namespace ebomtool
