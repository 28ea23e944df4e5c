#include "VEKPexPositionValue.h"

#include <charconv>
#include <system_error>

namespace {
bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
}  // namespace

bool VEKPexReadPositionValue(const char* text, size_t length, double& value) {
  const char* first = text;
  const char* last = text + length;
  while (first < last && IsXmlSpace(*first)) ++first;
  while (last > first && IsXmlSpace(last[-1])) --last;
  // from_chars takes no "+"; a sign before a digit or "." is read as "%lf" does.
  if (first + 1 < last && *first == '+' && first[1] != '-' && first[1] != '+') ++first;
  if (first == last) return false;
  double parsed = 0;
  std::from_chars_result r = std::from_chars(first, last, parsed, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != last) return false;
  value = parsed;
  return true;
}

bool VEKPexReadPositionValue(const std::u16string& text, std::string& scratch, double& value) {
  scratch.clear();
  for (char16_t c : text) {
    if (c > 0x7F) return false;
    scratch.push_back(static_cast<char>(c));
  }
  return VEKPexReadPositionValue(scratch.data(), scratch.size(), value);
}
