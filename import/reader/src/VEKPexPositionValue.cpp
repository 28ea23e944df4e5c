#include "VEKPexPositionValue.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace {
bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }


constexpr uint64_t kZeros = 0x3030303030303030u;  // "00000000" in one word

// The eight bytes at p in one word, the first in the lowest byte.
uint64_t Load8(const char* p) {
  uint64_t x = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(&x, p, 8);
#else
  for (int i = 7; i >= 0; --i) x = (x << 8) | static_cast<unsigned char>(p[i]);
#endif
  return x;
}

// Whether every byte of x is a digit: its high half 3, and adding 6 does
// not carry out of it.
bool AllDigits(uint64_t x) {
  return (x & 0xF0F0F0F0F0F0F0F0u) == kZeros && ((x + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) == kZeros;
}

// The value of the eight digit values in the bytes of d (the first digit in
// the lowest byte), in three steps of pairs.
uint64_t EightDigitsValue(uint64_t d) {
  d = (d * 10 + (d >> 8)) & 0x00FF00FF00FF00FFu;
  d = (d * 100 + (d >> 16)) & 0x0000FFFF0000FFFFu;
  return (d * 10000 + (d >> 32)) & 0xFFFFFFFFu;
}

// m with the digits of [p, end) appended, eight at a time, or false when one
// is no digit. from is where the run began: a last group of fewer than eight
// is read as the eight bytes that end at end when they lie in the run.
bool AppendDigits(uint64_t& m, const char* from, const char* p, const char* end) {
  static const uint64_t kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
  for (; end - p >= 8; p += 8) {
    const uint64_t x = Load8(p);
    if (!AllDigits(x)) return false;
    m = m * 100000000 + EightDigitsValue(x - kZeros);
  }
  const size_t rest = static_cast<size_t>(end - p);
  if (rest == 0) return true;
  if (end - from >= 8) {
    const uint64_t x = Load8(end - 8);
    if (!AllDigits(x)) return false;
    // The bytes before p, already read, count as leading zero digits.
    m = m * kPowers[rest] + EightDigitsValue((x - kZeros) & (~uint64_t{0} << (8 * (8 - rest))));
    return true;
  }
  for (; p < end; ++p) {
    if (static_cast<unsigned>(*p - '0') >= 10) return false;
    m = m * 10 + static_cast<unsigned>(*p - '0');
  }
  return true;
}

// The texts the export writes ("%.15f": a "-", digits, ".", digits) in
// one pass: when the significant digits (without leading zeros and the
// trailing zeros of the fraction) make an integer m of at most 2^53 and k
// of them stand after the point, m and 10^k are exact doubles and m / 10^k
// is one correctly rounded operation: the double nearest to the text, as
// from_chars gives it. False (value untouched) for any other text, which
// from_chars then reads.
bool ReadPlainDecimal(const char* first, const char* last, double& value) {
  static const double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr uint64_t kExactLimit = uint64_t{1} << 53;
  const bool negative = first < last && *first == '-';
  const char* const start = first + (negative ? 1 : 0);
  const char* point = start;
  while (point < last && static_cast<unsigned>(*point - '0') < 10) ++point;
  const char* fraction = point;
  if (point < last) {
    if (*point != '.') return false;
    fraction = point + 1;
  }
  if (point == start && fraction == last) return false;  // no digit
  const char* p = start;
  while (p < point && *p == '0') ++p;
  // Trailing zeros of the fraction add nothing to the value; without them
  // m stays below 2^53 for more texts ("-11.000000000000000").
  const char* end = last;
  while (end - fraction >= 8 && Load8(end - 8) == kZeros) end -= 8;
  if (end > fraction && end - first >= 8) {
    // The zeros that end the last word (its highest bytes): that word is no
    // longer all zeros, and where it reaches before the fraction it holds
    // the point, so the count stays within the fraction.
    const uint64_t rest = Load8(end - 8) ^ kZeros;
    end -= rest ? __builtin_clzll(rest) / 8 : 0;
  } else {
    while (end > fraction && end[-1] == '0') --end;
  }
  const size_t scale = static_cast<size_t>(end - fraction);
  // Nineteen digits cannot overflow m.
  if (static_cast<size_t>(point - p) + scale > 19 || scale > 22) return false;
  uint64_t m = 0;
  for (; p < point; ++p) m = m * 10 + static_cast<unsigned>(*p - '0');
  if (!AppendDigits(m, fraction, fraction, end)) return false;
  if (m > kExactLimit) return false;
  const double v = static_cast<double>(m) / kPowersOfTen[scale];
  value = negative ? -v : v;
  return true;
}

// The export's commonest text, "%.15f" of a value below ten in magnitude
// ("-0.707106781186548": most of a position's rotation), in two words: one
// digit, the point and fifteen digits make m / 10^15, exact as above while m
// is at most 2^53. False (value untouched) for any other text.
bool ReadOneDigitAndFifteen(const char* first, const char* last, double& value) {
  constexpr uint64_t kExactLimit = uint64_t{1} << 53;
  const bool negative = *first == '-';
  const char* const p = first + (negative ? 1 : 0);
  if (last - p != 17 || p[1] != '.' || static_cast<unsigned>(p[0] - '0') >= 10) return false;
  const uint64_t high = Load8(p + 2);
  const uint64_t low = Load8(p + 9);  // its first byte is high's last digit
  if (!AllDigits(high) || !AllDigits(low)) return false;
  const uint64_t m = static_cast<uint64_t>(p[0] - '0') * 1000000000000000u +
                     EightDigitsValue(high - kZeros) * 10000000u +
                     EightDigitsValue((low - kZeros) & (~uint64_t{0} << 8));
  if (m > kExactLimit) return false;
  const double v = static_cast<double>(m) / 1e15;
  value = negative ? -v : v;
  return true;
}

}  // namespace

bool VEKPexReadPositionValue(const char* text, size_t length, double& value) {
  // An empty text may come without storage (a null pointer).
  if (length == 0) return false;
  if (length >= 17 && ReadOneDigitAndFifteen(text, text + length, value)) return true;
  const char* first = text;
  const char* last = text + length;
  while (first < last && IsXmlSpace(*first)) ++first;
  while (last > first && IsXmlSpace(last[-1])) --last;
  // from_chars takes no "+"; a sign before a digit or "." is read as "%lf" does.
  if (last - first >= 2 && *first == '+' && first[1] != '-' && first[1] != '+') ++first;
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
