// The SIMD path of VEKInputScanner's markup scan: 64 bytes of plain markup
// at a time, worked out from the classes of their bytes with SSE2. Where
// SSE2 is missing, or the build forces the scalar scanner
// (VEK_SCALAR_SCANNER), VEK_MARKUP_WINDOWS is 0 and the table takes every
// byte.
#pragma once

#if defined(__SSE2__) && !defined(VEK_SCALAR_SCANNER)
#define VEK_MARKUP_WINDOWS 1
#else
#define VEK_MARKUP_WINDOWS 0
#endif

#if VEK_MARKUP_WINDOWS
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "VEKLoadDiagnostic.h"  // VEKMaxAttributesPerElement
#include "VEKMarkupTable.h"

// The bytes of the class of each byte of a 64-byte window: bit j stands for
// byte j.
struct VEKMarkupWindow {
  bool otherControl = false;  // a byte below 0x20 but a tab or line end (NUL...), or one from 0x80 on
  uint64_t lineFeed = 0, carriageReturn = 0, lt = 0, gt = 0, doubleQuote = 0, singleQuote = 0, equals = 0, slash = 0;
  uint64_t nameEnd = 0;  // a space, tab, line end, "/", ">" or "<"
  uint64_t letter = 0;

  explicit VEKMarkupWindow(const unsigned char* p) {
    auto bits = [](__m128i hit, int k) {
      return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << (16 * k);
    };
    __m128i others = _mm_setzero_si128();
    for (int k = 0; k < 4; ++k) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      auto is = [b](char c) { return _mm_cmpeq_epi8(b, _mm_set1_epi8(c)); };
      const __m128i lf = is('\n'), cr = is('\r'), l = is('<'), g = is('>'), s = is('/');
      const __m128i blank = _mm_or_si128(_mm_or_si128(is(' '), is('\t')), _mm_or_si128(lf, cr));
      // Signed: the bytes from 0x80 on are below 0x20 too.
      others = _mm_or_si128(others, _mm_andnot_si128(blank, _mm_cmplt_epi8(b, _mm_set1_epi8(0x20))));
      lineFeed |= bits(lf, k);
      carriageReturn |= bits(cr, k);
      lt |= bits(l, k);
      gt |= bits(g, k);
      slash |= bits(s, k);
      nameEnd |= bits(_mm_or_si128(blank, _mm_or_si128(_mm_or_si128(l, g), s)), k);
      doubleQuote |= bits(is('"'), k);
      singleQuote |= bits(is('\''), k);
      equals |= bits(is('='), k);
      const __m128i lower = _mm_or_si128(b, _mm_set1_epi8(0x20));
      letter |= bits(
          _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1))), k);
    }
    otherControl = _mm_movemask_epi8(others) != 0;
  }

  // Windows of plain markup from base on, taken whole (see below).
  static size_t Take(const unsigned char* p, size_t base, size_t n, int& state, VEKMarkupPlace& place,
                     unsigned long& attributes, unsigned long long& tagLine, unsigned long long& tagColumn);

  // Bit k of the result: the parity of bits 0 to k of x.
  static uint64_t PrefixParity(uint64_t x) {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
  }

  // Of runs of 1 bits in x, those that begin at a bit of seeds (adding a seed
  // at the first bit of a run carries through it and clears it).
  static uint64_t RunsFrom(uint64_t x, uint64_t seeds) { return x & ~(x + seeds); }

  static unsigned HighestBit(uint64_t x) { return 63 - static_cast<unsigned>(__builtin_clzll(x)); }
  // Without the POPCNT instruction (not in the x86-64 baseline) the builtin is
  // a library call; this is a handful of inline operations.
  static unsigned PopCount(uint64_t x) {
#ifdef __POPCNT__
    return static_cast<unsigned>(__builtin_popcountll(x));
#else
    x -= (x >> 1) & 0x5555555555555555ULL;
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<unsigned>((x * 0x0101010101010101ULL) >> 56);
#endif
  }
};

// Windows of 64 bytes of the feed from base on, taken at once while they
// are plain markup of the usual shape: from the state the window begins
// in, each "<" opens a tag (an end tag or a start tag's name, beginning
// with a letter, follows it) and each ">" closes it, alternately; start
// tags' values are in double quotes and hold no "<" or ">", and there is
// no other double quote; no byte is below 0x20 but tabs, line feeds and
// carriage returns right before a line feed, none from 0x80 on; the
// attribute count stays within bounds. Every byte of such a window does
// what VEKMarkupTable says; the state and actions are worked out for all 64
// at once from the bytes' classes, and state, place and the scan's fields
// are left as the table would leave them. Returns where the first window
// it did not take begins (state and place as they were there); the table
// takes that one byte by byte. attributes, tagLine and tagColumn are the
// scan's count of the attributes of the start tag in progress and the place
// of the latest "<". Only for the text after the root's start tag.
inline size_t VEKMarkupWindow::Take(const unsigned char* p, size_t base, size_t n, int& state, VEKMarkupPlace& place,
                                     unsigned long& attributes, unsigned long long& tagLine,
                                     unsigned long long& tagColumn) {
  if (place.crAt == static_cast<long long>(base) - 1) return base;
  // The loop's own copies, kept in registers.
  int at = state;
  VEKMarkupPlace here = place;
  unsigned long count = attributes;
  unsigned long long tagAtLine = tagLine, tagAtColumn = tagColumn;
  for (; n - base >= 64 && at != VEKMarkupTable::kSingle; base += 64) {
    const VEKMarkupWindow w(p + base);
    // A carriage return only right before a line feed: that pair ends
    // one line, as the line feed alone does.
    if (w.otherControl || (w.carriageReturn & ~(w.lineFeed >> 1)) != 0) break;
    // What does not depend on the state the window begins in comes first,
    // so that the work on one window overlaps the state of the one before.
    const uint64_t all = ~uint64_t(0);
    const uint64_t top = uint64_t(1) << 63;
    const uint64_t ltOrGt = PrefixParity(w.lt | w.gt);
    const uint64_t quoteParity = PrefixParity(w.doubleQuote);
    const uint64_t nameBytes = ~w.nameEnd;
    const uint64_t firstBit = 1;
    // Masks of all bits or none, from the state the window begins in.
    auto when = [](bool b) { return uint64_t(0) - static_cast<uint64_t>(b); };
    const uint64_t inTag = when(at != VEKMarkupTable::kText);
    const uint64_t afterLtAt0 = when(at == VEKMarkupTable::kLt) & firstBit;
    // Tags: from "<" to before ">", alternately; the window may begin
    // inside one.
    const uint64_t tags = ltOrGt ^ inTag;
    if (((w.lt & ~tags) | (w.gt & tags)) != 0) break;
    // The bytes right after a "<" (byte 0 when the window begins after one)
    // are "/" or a letter: no "<?", "<!" or stray "<" (nor "_" or ":",
    // rare enough to go byte by byte).
    const uint64_t afterLt = (w.lt << 1) | afterLtAt0;
    if ((afterLt & ~(w.slash | w.letter)) != 0) break;
    const uint64_t endTags = RunsFrom(tags, (afterLt & w.slash) | (when(at == VEKMarkupTable::kEndTag) & firstBit));
    // A start tag's name: from the byte after "<" up to a space, "/", ">"
    // or a line feed.
    const uint64_t newNames = afterLt & ~w.slash;
    const uint64_t names = RunsFrom(nameBytes, newNames | (when(at == VEKMarkupTable::kStartName) & firstBit));
    // After the name, double quotes delimit values (no quote elsewhere in
    // the window), which hold no "<" or ">"; "=" outside them counts.
    const uint64_t attributePart = tags & ~endTags & ~names & ~w.lt;
    if ((w.doubleQuote & ~attributePart) != 0) break;
    const uint64_t values = quoteParity ^ when(at == VEKMarkupTable::kDouble);
    if (((w.lt | w.gt) & values) != 0) break;
    if ((w.singleQuote & attributePart & ~values) != 0) break;
    const uint64_t equals = w.equals & attributePart & ~values;
    const unsigned equalsCount = equals != 0 ? PopCount(equals) : 0;
    if (count + equalsCount > VEKMaxAttributesPerElement) break;

    // The latest "<" gives the tag's place; the latest name begun here, the
    // attribute count and the name's bytes.
    if (w.lt != 0) {
      const unsigned k = HighestBit(w.lt);
      const uint64_t feedsBefore = w.lineFeed & ((uint64_t(1) << k) - 1);
      tagAtLine = here.line + PopCount(feedsBefore);
      tagAtColumn = feedsBefore != 0 ? k - HighestBit(feedsBefore) : here.ColumnAt(base + k);
    }
    if (newNames != 0) {
      const unsigned k = HighestBit(newNames);
      count = equals != 0 ? PopCount(equals >> k) : 0;
      here.nameStart = base + k;
      here.newName = true;
      const uint64_t afterName = ~names & (all << k);
      if (afterName != 0) here.nameEnd = base + static_cast<size_t>(__builtin_ctzll(afterName));
    } else {
      count += equalsCount;
      if (at == VEKMarkupTable::kStartName && ~names != 0) here.nameEnd = base + static_cast<size_t>(__builtin_ctzll(~names));
    }
    if (w.carriageReturn != 0) here.crAt = static_cast<long long>(base + HighestBit(w.carriageReturn));
    if (w.lineFeed != 0) {
      here.line += PopCount(w.lineFeed);
      here.lineStart = static_cast<long long>(base + HighestBit(w.lineFeed) + 1);
      here.column = 1;
    }
    // The state after byte 63, from which of the masks hold it.
    static const unsigned char kAfter[] = {VEKMarkupTable::kText, VEKMarkupTable::kInTag, VEKMarkupTable::kDouble,
                                           VEKMarkupTable::kStartName, VEKMarkupTable::kEndTag, VEKMarkupTable::kLt};
    const unsigned last = static_cast<unsigned>(tags >> 63) *
                          ((w.lt & top) != 0     ? 5u
                           : (endTags & top) != 0 ? 4u
                           : (names & top) != 0   ? 3u
                           : (values & top) != 0  ? 2u
                                                  : 1u);
    at = kAfter[last];
  }
  state = at;
  place = here;
  attributes = count;
  tagLine = tagAtLine;
  tagColumn = tagAtColumn;
  return base;
}
#endif
