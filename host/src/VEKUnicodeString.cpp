/*
 * Holds text as UTF-16 code units in text_, converts it to and from other encodings and edits it;
 * the positions its search and editing methods use count units, not characters. UTF-8 input is
 * decoded once, on entry, and output is encoded afresh from text_ at each call. Malformed UTF-8
 * and lone surrogates become U+FFFD in these UTF-8 conversions instead of raising an error. The
 * conversions that return a pointer write into buffers the object keeps and reuses.
 */
#include "VEKUnicodeString.h"

#include <cstdio>
#include <cstdint>
#include <cstring>
#include <cwchar>

namespace {

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // U+1F600 leaves 0xF600: the top ten bits, 0x3D, give 0xD83D and the low ten, 0x200, give
    // 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// Decodes the code point at units[i], advancing i. A lone surrogate gives U+FFFD.
char32_t NextCodePoint(const std::u16string& units, size_t& i) {
  char16_t u = units[i++];
  if (u >= 0xD800 && u <= 0xDBFF) {
    if (i < units.size() && units[i] >= 0xDC00 && units[i] <= 0xDFFF) {
      char16_t low = units[i++];
      return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00);
    }
    // Only the high surrogate is consumed, so the unit after it is decoded on its own.
    return 0xFFFD;
  }
  if (u >= 0xDC00 && u <= 0xDFFF) return 0xFFFD;
  return u;
}

}  // namespace

// Writes no terminator and checks no room: out must hold 3 bytes per unit in the worst case. A
// surrogate pair takes 4 bytes for two units, so it stays within that bound.
size_t VEKEncodeUtf8(const char16_t* units, size_t count, char* out) {
  char* p = out;
  size_t i = 0;
  while (i < count) {
    // Four ASCII units at a time: nearly all of an E-BOM file.
    if (count - i >= 4) {
      uint64_t four;
      std::memcpy(&four, units + i, sizeof four);
      // The mask tests bits 7 to 15 of each 16-bit unit, so zero means all four are below 0x80. It
      // repeats per unit, so byte order does not matter.
      if ((four & 0xFF80FF80FF80FF80ULL) == 0) {
        for (int k = 0; k < 4; ++k) p[k] = static_cast<char>(units[i + static_cast<size_t>(k)]);
        p += 4;
        i += 4;
        continue;
      }
    }
    char16_t u = units[i];
    if (u < 0x80) {  // fast path for ASCII
      *p++ = static_cast<char>(u);
      ++i;
      continue;
    }
    char32_t cp = u;
    ++i;
    if (u >= 0xD800 && u <= 0xDBFF && i < count && units[i] >= 0xDC00 && units[i] <= 0xDFFF) {
      cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i] - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      cp = 0xFFFD;  // a lone surrogate is no character
    }
    if (cp < 0x800) {
      *p++ = static_cast<char>(0xC0 | (cp >> 6));
      *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *p++ = static_cast<char>(0xE0 | (cp >> 12));
      *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *p++ = static_cast<char>(0xF0 | (cp >> 18));
      *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return static_cast<size_t>(p - out);
}

std::string VEKUtf16ToUtf8(const std::u16string& units) {
  std::string out(units.size() * 3, '\0');
  // The buffer is sized for the worst case, then cut to the bytes written.
  out.resize(VEKEncodeUtf8(units.data(), units.size(), &out[0]));
  return out;
}

std::u16string VEKUtf8ToUtf16(const std::string& bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    unsigned char c = s[i];
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    int extra;
    char32_t cp;
    // Smallest code point that needs this sequence length; anything below it is an overlong form.
    char32_t min;
    if ((c & 0xE0) == 0xC0) {
      extra = 1; cp = c & 0x1F; min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2; cp = c & 0x0F; min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3; cp = c & 0x07; min = 0x10000;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The lead byte counts in n - i, so a sequence cut off by the end of the input fails here
    // before any byte past it is read.
    bool ok = n - i > static_cast<size_t>(extra);
    size_t j = i + 1;
    for (int k = 0; ok && k < extra; ++k, ++j) {
      if ((s[j] & 0xC0) != 0x80) ok = false; else cp = (cp << 6) | (s[j] & 0x3F);
    }
    // E0 80 AF decodes to 0x2F, below 0x800, so it is refused; its two continuation bytes then
    // fail as lead bytes, giving three U+FFFD in all.
    if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      ++i;  // resynchronise on the next byte
      continue;
    }
    AppendUtf16(out, cp);
    i = j;
  }
  return out;
}

VEKUnicodeString::VEKUnicodeString(const char* utf8) {
  if (utf8) text_ = VEKUtf8ToUtf16(utf8);
}

VEKUnicodeString& VEKUnicodeString::operator=(const char* utf8) {
  text_ = utf8 ? VEKUtf8ToUtf16(utf8) : std::u16string();
  return *this;
}

VEKUnicodeString VEKUnicodeString::operator+(const VEKUnicodeString& o) const {
  return VEKUnicodeString(text_ + o.text_);
}

VEKUnicodeString& VEKUnicodeString::operator+=(const VEKUnicodeString& o) {
  text_ += o.text_;
  return *this;
}

VEKUnicodeString& VEKUnicodeString::AppendUnit(char16_t unit) {
  text_.push_back(unit);
  return *this;
}

int VEKUnicodeString::GetLengthInByte() const {
  return static_cast<int>(VEKUtf16ToUtf8(text_).size());
}

// Created on first use even from const methods, so converting one object on two threads at once
// needs outside locking.
VEKUnicodeString::Conversions& VEKUnicodeString::Converted() const {
  if (!conversions_) conversions_ = std::make_unique<Conversions>();
  return *conversions_;
}

// The pointer lasts until the next ConvertToChar or ConvertToNum on this object, as both rewrite
// the same buffer. Later edits of the text do not show in it.
const char* VEKUnicodeString::ConvertToChar() const {
  std::string& utf8 = Converted().utf8;
  utf8 = VEKUtf16ToUtf8(text_);
  return utf8.c_str();
}

// The buffer needs GetLengthInByte() + 1 bytes; byteCount leaves out the terminator.
void VEKUnicodeString::ConvertToUTF8(char* buffer, int& byteCount) const {
  size_t n = VEKEncodeUtf8(text_.data(), text_.size(), buffer);
  buffer[n] = '\0';
  byteCount = static_cast<int>(n);
}

// Copies the units unchecked, lone surrogates included; the buffer needs room for one more unit,
// the terminator.
void VEKUnicodeString::ConvertToUTF16(char16_t* buffer, int& unitCount) const {
  std::memcpy(buffer, text_.data(), text_.size() * sizeof(char16_t));
  buffer[text_.size()] = 0;
  unitCount = static_cast<int>(text_.size());
}

// A negative count means units ends at a zero unit; otherwise exactly count units are taken, zeros
// included.
void VEKUnicodeString::BuildFromUTF16(const char16_t* units, int count) {
  if (!units) {
    text_.clear();
  } else if (count < 0) {
    text_.assign(units);
  } else {
    text_.assign(units, static_cast<size_t>(count));
  }
}

const wchar_t* VEKUnicodeString::ConvertToWChar() const {
  std::wstring& wide = Converted().wide;
  wide.clear();
  size_t i = 0;
  while (i < text_.size()) wide.push_back(static_cast<wchar_t>(NextCodePoint(text_, i)));
  return wide.c_str();
}

void VEKUnicodeString::BuildFromWChar(const wchar_t* text) {
  text_.clear();
  if (!text) return;
  for (; *text; ++text) {
    auto cp = static_cast<char32_t>(*text);
    // Checked before AppendUtf16, which would split a value above 0x10FFFF into units that are no
    // valid pair.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    AppendUtf16(text_, cp);
  }
}

// The format must consume exactly one int; at most 63 bytes of the result are kept.
void VEKUnicodeString::BuildFromNum(int value, const char* format) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format ? format : "%d", value);
  *this = buf;
}

// Returns 1 if a number was read, else 0 with *value untouched. The format must store into one
// int.
int VEKUnicodeString::ConvertToNum(int* value, const char* format) const {
  int v = 0;
  int n = std::sscanf(ConvertToChar(), format ? format : "%d", &v);
  if (n == 1 && value) *value = v;
  return n == 1 ? 1 : 0;
}

// Mode 2 finds the last occurrence and any other mode the first at or after start; the result is a
// unit index or -1.
int VEKUnicodeString::SearchSubString(const VEKUnicodeString& text, int start, int mode) const {
  if (start < 0) start = 0;
  size_t pos;
  if (mode == 2) {
    pos = text_.rfind(text.text_);
    // rfind searches the whole text, so a last match before start counts as none.
    if (pos != std::u16string::npos && pos < static_cast<size_t>(start)) pos = std::u16string::npos;
  } else {
    pos = text_.find(text.text_, static_cast<size_t>(start));
  }
  return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

VEKUnicodeString VEKUnicodeString::SubString(int start, int length) const {
  if (start < 0 || static_cast<size_t>(start) >= text_.size() || length <= 0) return {};
  // substr stops at the end of the text, so a length that runs past it is allowed.
  return VEKUnicodeString(text_.substr(static_cast<size_t>(start), static_cast<size_t>(length)));
}

void VEKUnicodeString::Remove(int start, int length) {
  if (start < 0 || static_cast<size_t>(start) >= text_.size() || length <= 0) return;
  text_.erase(static_cast<size_t>(start), static_cast<size_t>(length));
}

// Growth is padded with spaces, and a negative length empties the text.
void VEKUnicodeString::Resize(int length) {
  text_.resize(length < 0 ? 0 : static_cast<size_t>(length), u' ');
}

int VEKUnicodeString::ReplaceSubString(const VEKUnicodeString& oldText,
                                       const VEKUnicodeString& newText) {
  // An empty pattern would match at 0 and turn the replacement into an insertion.
  if (oldText.text_.empty()) return -1;
  size_t pos = text_.find(oldText.text_);
  if (pos == std::u16string::npos) return -1;
  // Replaces the first occurrence only.
  text_.replace(pos, oldText.text_.size(), newText.text_);
  return static_cast<int>(pos);
}

// Returns the index of the first unit that XML 1.0 does not allow as a character, or npos if there
// is none.
size_t VEKFindNonXmlChar(const std::u16string& units) {
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t c = units[i];
    if (c >= 0x20 && c < 0xD800) continue;
    if (c < 0x20) {
      if (c == u'\t' || c == u'\n' || c == u'\r') continue;
      return i;
    }
    if (c <= 0xDBFF) {  // a high surrogate needs a low one next
      if (i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        // Steps over the low surrogate, which would be reported as a lone one on the next pass.
        ++i;
        continue;
      }
      return i;
    }
    // What passes here is 0xE000 to 0xFFFD.
    if (c <= 0xDFFF || c == 0xFFFE || c == 0xFFFF) return i;
  }
  return std::u16string::npos;
}
