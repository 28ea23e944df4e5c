// The fast paths of the reading commands' text output: a text copied in one
// piece up to its first character that needs escaping (or its first
// non-ASCII unit) must come out exactly as the character-by-character
// conversion writes it, wherever that character stands.
#include <gtest/gtest.h>

#include <charconv>
#include <sstream>
#include <string>

#include "VEKUnicodeString.h"
#include "ebomkit/BillOfMaterials.h"
#include "ebomkit/JsonWriter.h"
#include "printing/TextEscape.h"
#include "printing/TextOutput.h"
#include "reading/TextConversion.h"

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
    EXPECT_EQ(ebomkit::Utf8(units), expected);
    std::string appended = "kept:";
    ebomkit::AppendUtf8(appended, units.data(), units.size());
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
    EXPECT_EQ(ebomkit::OneLine(c.text), c.oneLine);
    EXPECT_EQ(ebomkit::QuotedText(c.text), c.quoted);
    std::ostringstream stream;
    {
      ebomkit::TextOutput out(stream);
      out.OneLine(c.text);
      out << '|';
      out.Quoted(c.text);
    }
    EXPECT_EQ(stream.str(), c.oneLine + "|" + c.quoted);
  }
}

// A CSV text field: RFC 4180 quoting, and the single quote before a text a
// spreadsheet would run as a formula, never before a plain number.
TEST(TextConversion, CsvFieldsQuoteFormulasButNotNumbers) {
  struct Case {
    std::string text;
    std::string field;
  };
  const Case cases[] = {
      {"", ""},
      {"Bolt M8", "Bolt M8"},
      {"a,b", "\"a,b\""},
      {"say \"x\"", "\"say \"\"x\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"=1+2", "\"'=1+2\""},
      {"+cmd|' /C calc'!A0", "\"'+cmd|' /C calc'!A0\""},
      {"-2+3", "\"'-2+3\""},
      {"@SUM(A1:A9)", "\"'@SUM(A1:A9)\""},
      {"\t=1", "\"'\t=1\""},
      {"\r=1", "\"'\r=1\""},
      {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {"-", "\"'-\""},
      {"--40", "\"'--40\""},
      {"-40", "-40"},
      {"+1.5", "+1.5"},
      {"-2e3", "-2e3"},
      {"-1.25E-7", "-1.25E-7"},
      {"-.5", "\"'-.5\""},
      {"-5.", "\"'-5.\""},
      {"-1e", "\"'-1e\""},
      {"-40 mm", "\"'-40 mm\""},
      {"a=1", "a=1"},  // only the first character counts
      {" =1", " =1"},
  };
  for (const Case& c : cases) EXPECT_EQ(ebomkit::CsvField(c.text), c.field) << c.text;
}

// show writes the client tree's UTF-16 texts straight into its output: each
// must come out as its UTF-8 through the string paths, wherever an escape or
// a non-ASCII unit stands, also past the 64 units taken at once.
TEST(TextConversion, Utf16TextsPrintAsTheirUtf8) {
  const std::u16string longPlain(64, u'a');
  const std::u16string cases[] = {
      u"",
      u"Part111 #1111",
      u"\ttab first",
      u"say \"hi\" C:\\dir",
      u"end\r\n",
      std::u16string(u"nul") + u'\0' + u"x",  // ends the text: only "nul" is read
      u"del\x7f",
      u"\u00e9t\u00e9",
      u"Ma\u00dfstab \"x\"",
      u"Part \U0001F527 kit",
      longPlain,
      longPlain + u"b",
      longPlain.substr(1) + u"\"",
      longPlain + u"\\",
      longPlain + longPlain + u"\u00e9\t",
  };
  for (const std::u16string& units : cases) {
    const std::string utf8 = ebomkit::Utf8(std::u16string(units.c_str()));
    std::ostringstream fromUnits;
    std::ostringstream fromUtf8;
    {
      ebomkit::TextOutput out(fromUnits);
      out << '<';
      out.OneLine(units.c_str());
      out << '>';
      ebomkit::TextOutput expected(fromUtf8);
      expected << '<';
      expected.OneLine(utf8);
      expected << '>';
    }
    EXPECT_EQ(fromUnits.str(), fromUtf8.str());
    std::ostringstream jsonUnits;
    std::ostringstream jsonUtf8;
    {
      ebomkit::JsonWriter json(jsonUnits);
      json.BeginArray();
      json.StringOrNull(units.c_str());
      json.StringOrNull(static_cast<const char16_t*>(nullptr));
      json.EndArray();
      ebomkit::JsonWriter expected(jsonUtf8);
      expected.BeginArray();
      expected.String(utf8);
      expected.Null();
      expected.EndArray();
    }
    EXPECT_EQ(jsonUnits.str(), jsonUtf8.str());
  }
}

// Short plain keys go out in one piece; others through the escaping.
TEST(TextConversion, JsonKeysIndentedAndCompact) {
  const std::string longKey(40, 'k');
  for (bool compact : {false, true}) {
    std::ostringstream stream;
    {
      ebomkit::JsonWriter json(stream, compact);
      json.BeginObject();
      json.Key("a");
      json.Integer(1);
      json.Key("say \"x\"");
      json.Integer(2);
      json.Key(longKey);
      json.Integer(3);
      json.Key("");
      json.Null();
      json.EndObject();
    }
    const std::string expected =
        compact ? "{\"a\":1,\"say \\\"x\\\"\":2,\"" + longKey + "\":3,\"\":null}"
                : "{\n  \"a\": 1,\n  \"say \\\"x\\\"\": 2,\n  \"" + longKey + "\": 3,\n  \"\": null\n}";
    EXPECT_EQ(stream.str(), expected);
  }
}

// Whole numbers take a short way to their text; every number must still get
// the shortest text of the double ("1e+05", not "100000").
TEST(TextConversion, NumbersKeepTheirShortestText) {
  auto shortest = [](double value) {
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
  };
  for (int whole = -100001; whole <= 100001; ++whole) {
    if (whole == 0) continue;
    ASSERT_EQ(ebomkit::NumberText(whole), shortest(whole)) << whole;
  }
  for (double value : {0.5, -0.5, 99999.5, -99999.5, 1e5, -1e5, 1e6, 12345678.0, 1e15, 1e16, 1e300, 2147483648.0,
                       -2147483649.0, 4294967296.0, 1e-7, 0.1}) {
    EXPECT_EQ(ebomkit::NumberText(value), shortest(value)) << value;
  }
  EXPECT_EQ(ebomkit::NumberText(0.0), "0");
  EXPECT_EQ(ebomkit::NumberText(-0.0), "0");
}

}  // namespace
