/*
 * Checks the conversions between text and DOM strings and the escaping done by AppendEscaped,
 * first on chosen samples and then on the 16-bit code units one by one.
 */
#include "VEKDOMHelpers.h"

#include <gtest/gtest.h>

#include "VEKXmlWriter.h"

TEST(DOMHelpers, EmptyTextGivesStringWithoutBuffer) {
  VEKDOMString none = DOMStringFromText(VEKUnicodeString());
  EXPECT_FALSE(none.HasBuffer());
  EXPECT_EQ(none.RawBuffer(), nullptr);
  EXPECT_NE(none.c_str(), nullptr);
  VEKDOMString some = DOMStringFromText(VEKUnicodeString("a\xc3\xa4"));
  ASSERT_TRUE(some.HasBuffer());
  EXPECT_EQ(some.Units(), u"a\u00e4");
  EXPECT_EQ(TextFromDOMString(some), VEKUnicodeString("a\xc3\xa4"));
  EXPECT_TRUE(TextFromDOMString(none).IsEmpty());
}

TEST(DOMHelpers, TextFromXMLChars) {
  EXPECT_TRUE(TextFromXMLChars(nullptr).IsEmpty());
  EXPECT_EQ(TextFromXMLChars(u"Bolt.1").Units(), u"Bolt.1");
  // U+1F527 lies above U+FFFF, so it takes a surrogate pair and counts as two units.
  EXPECT_EQ(TextFromXMLChars(u"\U0001F527").GetLengthInChar(), 2);
}

TEST(DOMHelpers, AppendEscapedTable) {
  struct Case {
    const char16_t* in;
    bool inAttribute;
    const char16_t* out;
  } cases[] = {
      {u"", false, u""},
      {u"plain 'text'", false, u"plain 'text'"},
      {u"\"&<>", false, u"&quot;&amp;&lt;&gt;"},
      {u"a\tb\nc\rd", false, u"a\tb\nc&#13;d"},
      {u"a\tb\nc\rd", true, u"a&#9;b&#10;c&#13;d"},
      {u"\u00e4\U0001F527", true, u"\u00e4\U0001F527"},
  };
  for (const auto& c : cases) {
    VEKUnicodeString text("prefix:");
    AppendEscaped(VEKDOMString(c.in), text, c.inAttribute);
    EXPECT_EQ(text.Units(), std::u16string(u"prefix:") + c.out) << (c.inAttribute ? "attr" : "text");
  }
  VEKUnicodeString text("x");
  AppendEscaped(VEKDOMString(), text);
  EXPECT_EQ(text.Units(), u"x");
}

// Every code unit that needs no escaping passes unchanged; the rest are the six.
TEST(DOMHelpers, AppendEscapedSweepsEveryCodeUnit) {
  // Starts at 1 because AppendEscaped passes c_str() on, where a zero unit ends the string. The
  // counter is wider than char16_t, which would wrap from FFFF to 0 and never end the loop.
  for (char32_t u = 1; u <= 0xFFFF; ++u) {
    std::u16string in(1, static_cast<char16_t>(u));
    VEKUnicodeString attr, text;
    AppendEscaped(VEKDOMString(in), attr, true);
    AppendEscaped(VEKDOMString(in), text, false);
    bool special = u == '"' || u == '&' || u == '<' || u == '>' || u == '\r';
    // Tab and line feed are escaped in attributes only, so they are left out here but still
    // checked for the text form below.
    if (!special && u != u'\t' && u != u'\n') {
      ASSERT_EQ(attr.Units(), in) << int(u);
    }
    if (!special) {
      ASSERT_EQ(text.Units(), in) << int(u);
    }
  }
}
