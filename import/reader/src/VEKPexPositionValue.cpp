#include "VEKPexPositionValue.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace {
bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }


// The texts the export writes ("%.15f": a "-", digits, ".", digits) in
// one pass: when the digits make an integer m of at most 2^53 (after
// dropping trailing zeros of the fraction) and k of them stand after the
// point, m and 10^k are exact doubles and m / 10^k is one correctly rounded
// operation: the double nearest to the text, as from_chars gives it. False
// (value untouched) for any other text, which from_chars then reads.
// When the eight bytes at p are all digits, their value; in a few operations
// on one word (the bytes in the order of a little-endian load).
bool EightDigits(const char* p, uint64_t& value) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  uint64_t x;
  std::memcpy(&x, p, 8);
  // Every byte 0x30..0x39: its high half 3, and adding 6 does not carry out of it.
  if ((x & 0xF0F0F0F0F0F0F0F0u) != 0x3030303030303030u ||
      ((x + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) != 0x3030303030303030u)
    return false;
  x -= 0x3030303030303030u;
  x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFu;
  x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFu;
  value = (x * 10000 + (x >> 32)) & 0xFFFFFFFFu;
  return true;
#else
  (void)p;
  (void)value;
  return false;
#endif
}

bool ReadPlainDecimal(const char* first, const char* last, double& value) {
  static const double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr uint64_t kExactLimit = uint64_t{1} << 53;
  const bool negative = first < last && *first == '-';
  const char* p = first + (negative ? 1 : 0);
  const char* digitsStart = p;
  uint64_t m = 0;
  while (p < last && static_cast<unsigned>(*p - '0') < 10) m = m * 10 + static_cast<unsigned>(*p++ - '0');
  size_t digits = static_cast<size_t>(p - digitsStart);
  size_t scale = 0;
  if (p < last && *p == '.') {
    const char* fraction = ++p;
    // Eight digits at a time while they last (the fraction of "%.15f").
    uint64_t eight = 0;
    while (last - p >= 8 && digits + static_cast<size_t>(p - fraction) + 8 <= 19 && EightDigits(p, eight)) {
      m = m * 100000000 + eight;
      p += 8;
    }
    while (p < last && static_cast<unsigned>(*p - '0') < 10) m = m * 10 + static_cast<unsigned>(*p++ - '0');
    scale = static_cast<size_t>(p - fraction);
    digits += scale;
  }
  // Nineteen digits cannot overflow m.
  if (p != last || digits == 0 || digits > 19) return false;
  while (m > kExactLimit && scale > 0 && m % 10 == 0) {
    m /= 10;
    --scale;
  }
  if (m > kExactLimit || scale > 22) return false;
  const double v = static_cast<double>(m) / kPowersOfTen[scale];
  value = negative ? -v : v;
  return true;
}

}  // namespace

bool VEKPexReadPositionValue(const char* text, size_t length, double& value) {
  const char* first = text;
  const char* last = text + length;
  while (first < last && IsXmlSpace(*first)) ++first;
  while (last > first && IsXmlSpace(last[-1])) --last;
  // from_chars takes no "+"; a sign before a digit or "." is read as "%lf" does.
  if (first + 1 < last && *first == '+' && first[1] != '-' && first[1] != '+') ++first;
  if (first == last) return false;
  if (ReadPlainDecimal(first, last, value)) return true;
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
