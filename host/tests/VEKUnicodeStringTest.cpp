/*
 * Pins down the text class and the UTF-8 and UTF-16 conversions beneath it. One test walks the
 * code points in both directions, one feeds broken sequences, one covers searching, editing and
 * number conversion, and the last shifts special characters through plain runs of different
 * lengths.
 */
#include "VEKUnicodeString.h"
#include "VEKXMLParser.h"

#include <gtest/gtest.h>

TEST(UnicodeString, Utf8RoundTripIsExactForEveryCodePoint) {
  for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
    // Surrogates are no characters of their own and have no valid UTF-8 form; the next test covers
    // them.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::u16string units;
    if (cp < 0x10000) {
      units.push_back(static_cast<char16_t>(cp));
    } else {
      // Above U+FFFF a code point is split into two units: U+1F527 less 0x10000 is 0xF527, whose
      // upper bits 0x3D give 0xD83D and whose low ten bits 0x127 give 0xDD27.
      units.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
    std::string bytes = VEKUtf16ToUtf8(units);
    ASSERT_EQ(bytes.size(), cp < 0x80 ? 1u : cp < 0x800 ? 2u : cp < 0x10000 ? 3u : 4u) << cp;
    ASSERT_EQ(VEKUtf8ToUtf16(bytes), units) << cp;
  }
}

TEST(UnicodeString, MalformedInputBecomesReplacementCharacter) {
  // A sequence cut off at the end gives one U+FFFD, while in the forbidden forms each byte gives
  // one: three for the encoded surrogate, four past U+10FFFF. The first literal is split because
  // "b" would otherwise be read as part of the hex escape.
  struct Case {
    std::string in;
    std::u16string out;
  } cases[] = {
      {"a\xff" "b", u"a\uFFFDb"},
      {"\xc3", u"\uFFFD"},                  // truncated sequence
      {"\xc0\xaf", u"\uFFFD\uFFFD"},        // overlong form
      {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(VEKUtf8ToUtf16(c.in), c.out);
  EXPECT_EQ(VEKUtf16ToUtf8(u"\xD800x"), "\xef\xbf\xbdx");  // lone surrogate
}

TEST(UnicodeString, Operations) {
  VEKUnicodeString s("C:\\parts\\part.stp.3");
  EXPECT_EQ(s.GetLengthInChar(), 19);
  // The last argument picks the direction: 2 finds the last dot, at 17, and 0 the first, at 13.
  EXPECT_EQ(s.SearchSubString(VEKUnicodeString("."), 0, 2), 17);
  EXPECT_EQ(s.SearchSubString(VEKUnicodeString("."), 0, 0), 13);
  EXPECT_LT(s.SearchSubString(VEKUnicodeString("/")), 0);
  EXPECT_EQ(s.SubString(9, 4), VEKUnicodeString("part"));
  VEKUnicodeString t = s;
  t.Remove(0, 9);
  EXPECT_EQ(t, VEKUnicodeString("part.stp.3"));
  // Only the first match is replaced and its position returned, so the second dot stays; without a
  // match the result is -1.
  EXPECT_EQ(t.ReplaceSubString(VEKUnicodeString("."), VEKUnicodeString("_")), 4);
  EXPECT_EQ(t, VEKUnicodeString("part_stp.3"));
  EXPECT_EQ(t.ReplaceSubString(VEKUnicodeString("#"), VEKUnicodeString("_")), -1);
  int n = 0;
  EXPECT_NE(VEKUnicodeString("42").ConvertToNum(&n), 0);
  EXPECT_EQ(n, 42);
  EXPECT_EQ(VEKUnicodeString("x").ConvertToNum(&n), 0);
  VEKUnicodeString num;
  num.BuildFromNum(-7);
  EXPECT_EQ(num, VEKUnicodeString("-7"));
  num.Resize(0);
  EXPECT_EQ(num.GetLengthInChar(), 0);
  EXPECT_EQ(num.GetLengthInByte(), 0);
  EXPECT_EQ(VEKUnicodeString("\xc3\xa4").GetLengthInByte(), 2);
  VEKUnicodeString w;
  w.BuildFromWChar(L"\u00e4\U0001F527");
  EXPECT_EQ(w.Units(), u"\u00e4\U0001F527");
  EXPECT_EQ(std::wstring(w.ConvertToWChar()), L"\u00e4\U0001F527");
}

// The conversion and the escaping take plain runs at once: a character that
// needs more stands right wherever it falls in a run, and runs of any length
// come out whole.
TEST(UnicodeString, TextFastPathsKeepEveryPlace) {
  // Lengths 0 to 10 move the special character through every place of an eight-unit block and
  // beyond it.
  for (size_t k = 0; k < 11; ++k) {
    const std::u16string head(k, u'a');
    const std::string plain(k, 'a');
    EXPECT_EQ(VEKUtf16ToUtf8(head), plain);
    EXPECT_EQ(VEKUtf16ToUtf8(head + u"\u00e9xyz"), plain + "\xc3\xa9xyz") << k;
    EXPECT_EQ(VEKUtf16ToUtf8(head + u"\u20ac" + head), plain + "\xe2\x82\xac" + plain) << k;
    EXPECT_EQ(VEKUtf16ToUtf8(head + u"\U0001F600b"), plain + "\xf0\x9f\x98\x80" "b") << k;
    EXPECT_EQ(VEKUtf16ToUtf8(head + u"\xD800" + head), plain + "\xef\xbf\xbd" + plain) << k;
    std::u16string escaped;
    // With true, as for attribute values, tab, line breaks and quotes become references too, since
    // a parser would otherwise normalise the white space; with false, tab and newline stay as they
    // are.
    VEKAppendXMLEscaped(escaped, (head + u"&" + head + u"\t<\n\r\"").c_str(), true);
    EXPECT_EQ(escaped, head + u"&amp;" + head + u"&#9;&lt;&#10;&#13;&quot;") << k;
    // The function appends, so the earlier result must go first.
    escaped.clear();
    VEKAppendXMLEscaped(escaped, (head + u"\t>" + head + u"\n").c_str(), false);
    EXPECT_EQ(escaped, head + u"\t&gt;" + head + u"\n") << k;
  }
}
