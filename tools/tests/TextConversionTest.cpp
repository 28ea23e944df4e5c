// The fast paths of the reading commands' text output: a text copied in one
// piece up to its first character that needs escaping (or its first
// non-ASCII unit) must come out exactly as the character-by-character
// conversion writes it, wherever that character stands.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "TextConversion.h"
#include "TextEscape.h"
#include "TextOutput.h"
#include "VEKUnicodeString.h"

namespace {

TEST(TextConversion, Utf8MatchesTheModuleConversionWhereverNonAsciiStands) {
  const std::u16string cases[] = {
      u"",
      u"Plain ASCII text",
      u"\u00e9t\u00e9",                   // at the start
      u"Ma\u00dfstab",                    // in the middle
      u"Zahnrad \u2013",                  // at the end
      u"Part \U0001F527 kit",             // a surrogate pair
      std::u16string(u"lone ") + static_cast<char16_t>(0xD800) + u" high",
      std::u16string(u"lone low ") + static_cast<char16_t>(0xDC00),
      std::u16string(1, static_cast<char16_t>(0x7F)) + u"\u0080",
  };
  for (const std::u16string& units : cases) {
    const std::string expected = VEKUtf16ToUtf8(units);
    EXPECT_EQ(ebomtool::Utf8(units), expected);
    std::string appended = "kept:";
    ebomtool::AppendUtf8(appended, units.data(), units.size());
    EXPECT_EQ(appended, "kept:" + expected);
  }
}

TEST(TextConversion, EscapesWhereverTheCharacterStands) {
  struct Case {
    std::string text;
    std::string oneLine;
    std::string quoted;
  };
  const Case cases[] = {
      {"", "", "\"\""},
      {"plain", "plain", "\"plain\""},
      {"\nstart", "\\nstart", "\"\\nstart\""},
      {"mid\tdle", "mid\\tdle", "\"mid\\tdle\""},
      {"end\r", "end\\r", "\"end\\r\""},
      {"say \"hi\"", "say \\\"hi\\\"", "\"say \\\"hi\\\"\""},
      {"C:\\d\\A", "C:\\d\\A", "\"C:\\\\d\\\\A\""},
      {std::string("nul\0x", 5), "nul\\x00x", "\"nul\\x00x\""},
      {"del\x7f", "del\\x7f", "\"del\\x7f\""},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9", "\"\xc3\xa9t\xc3\xa9\""},  // UTF-8 stays as it is
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ebomtool::OneLine(c.text), c.oneLine);
    EXPECT_EQ(ebomtool::QuotedText(c.text), c.quoted);
    std::ostringstream stream;
    {
      ebomtool::TextOutput out(stream);
      out.OneLine(c.text);
      out << '|';
      out.Quoted(c.text);
    }
    EXPECT_EQ(stream.str(), c.oneLine + "|" + c.quoted);
  }
}

}  // namespace
