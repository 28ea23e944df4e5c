// Conversions between the module's UTF-16 texts and the tool's UTF-8 texts.
#pragma once

#include <optional>
#include <string>

#include "VEKUnicodeString.h"

namespace ebomtool {

// A null-terminated UTF-16 text of the client tree as UTF-8; none for null.
inline std::optional<std::string> Utf8FromUnits(const unsigned short* units) {
  if (!units) return std::nullopt;
  return VEKUtf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(units)));
}

inline std::string Utf8(const VEKUnicodeString& text) { return VEKUtf16ToUtf8(text.Units()); }

}  // namespace ebomtool
