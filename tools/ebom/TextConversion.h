// Conversions between the module's UTF-16 texts and the tool's UTF-8 texts.
#pragma once

#include <optional>
#include <string>

#include "VEKUnicodeString.h"

namespace ebomtool {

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

// The text as UTF-8. An ASCII text (most texts of a file) is copied at its
// exact size: a short one then fits in the string itself, without a heap
// block three times its length.
inline std::string Utf8(const std::u16string& units) {
  std::string out;
  AppendUtf8(out, units.data(), units.size());
  return out;
}

inline std::string Utf8(const VEKUnicodeString& text) { return Utf8(text.Units()); }

// A null-terminated UTF-16 text of the client tree as UTF-8; none for null.
inline std::optional<std::string> Utf8FromUnits(const unsigned short* units) {
  if (!units) return std::nullopt;
  return Utf8(std::u16string(reinterpret_cast<const char16_t*>(units)));
}

}  // namespace ebomtool
