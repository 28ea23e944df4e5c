// Conversions between the module's UTF-16 texts and the toolkit's UTF-8 texts.
#pragma once

#include <array>
#include <string>

#include "VEKUnicodeString.h"

namespace ebomkit {

// Appends units as UTF-8 to out, as VEKUtf16ToUtf8 converts them; the
// ASCII start of the text is copied directly.
inline void AppendUtf8(std::string& out, const char16_t* units, size_t count) {
  size_t ascii = 0;
  while (ascii < count && units[ascii] < 0x80) ++ascii;
  size_t at = out.size();
  out.resize(at + ascii + 3 * (count - ascii));
  for (size_t i = 0; i < ascii; ++i) out[at + i] = static_cast<char>(units[i]);
  if (ascii == count) return;
  at += ascii;
  out.resize(at + VEKEncodeUtf8(units + ascii, count - ascii, &out[at]));
}

// Which ASCII bytes a printer writes as they are (index: the byte); the
// terminating NUL is never plain.
using PlainAscii = std::array<bool, 128>;

// Appends the start of a null-terminated UTF-16 text to out as it is, one
// byte per unit: the units before the first that is not ASCII or not plain.
// Returns how many units it took; the whole text was plain when
// units[taken] is 0. The printers of large trees write most texts this way,
// in one pass straight from the records, instead of converting each into a
// string and scanning that again for escapes.
inline size_t AppendPlainAscii(std::string& out, const char16_t* units, const PlainAscii& plain) {
  char chunk[64];
  size_t taken = 0;
  for (;;) {
    size_t k = 0;
    for (; k < sizeof chunk; ++k) {
      const char16_t unit = units[taken + k];
      if (unit >= 0x80 || !plain[unit]) {
        out.append(chunk, k);
        return taken + k;
      }
      chunk[k] = static_cast<char>(unit);
    }
    out.append(chunk, k);
    taken += k;
  }
}

// The text as UTF-8. An ASCII text (most texts of a file) is copied at its
// exact size: a short one then fits in the string itself, without a heap
// block three times its length.
inline std::string Utf8(const std::u16string& units) {
  std::string out;
  AppendUtf8(out, units.data(), units.size());
  return out;
}

inline std::string Utf8(const VEKUnicodeString& text) { return Utf8(text.Units()); }

}  // namespace ebomkit
