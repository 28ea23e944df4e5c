// ASCII text comparisons of the input checks (encoding names, URI schemes
// and hosts), apart from the locale.
#pragma once

#include <cstring>
#include <string>

// Whether a equals the ASCII text b, ignoring the case of letters.
inline bool VEKEqualsIgnoringCase(const std::string& a, const char* b) {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}
