#include "VEKPexPositionValue.h"

#include <charconv>
#include <system_error>

namespace {
bool IsXmlSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
}  // namespace

bool VEKPexReadPositionValue(const std::u16string& text, std::string& scratch, double& value) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsXmlSpace(text[begin])) ++begin;
  while (end > begin && IsXmlSpace(text[end - 1])) --end;
  // from_chars takes no "+"; a sign before a digit or "." is read as "%lf" does.
  if (begin + 1 < end && text[begin] == u'+' && text[begin + 1] != u'-' && text[begin + 1] != u'+') ++begin;
  if (begin == end) return false;
  scratch.clear();
  for (size_t i = begin; i < end; ++i) {
    if (text[i] > 0x7F) return false;
    scratch.push_back(static_cast<char>(text[i]));
  }
  double parsed = 0;
  const char* first = scratch.data();
  const char* last = first + scratch.size();
  std::from_chars_result r = std::from_chars(first, last, parsed, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != last) return false;
  value = parsed;
  return true;
}
