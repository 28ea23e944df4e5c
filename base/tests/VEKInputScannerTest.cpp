// The byte checks of the reading entries, apart from any parser: a fault is
// found at the same place however the bytes are split.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "VEKInputScanner.h"

namespace {

// Findings after feeding bytes whole, or the head and then one byte at a time.
VEKLoadDiagnostic Scan(const std::string& bytes, bool byteByByte, size_t* passed = nullptr) {
  VEKInputScanner scanner;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t total = 0;
  if (!byteByByte) {
    total = scanner.Feed(p, bytes.size());
  } else {
    size_t head = bytes.size() < 512 ? bytes.size() : 512;
    total = scanner.Feed(p, head);
    for (size_t i = head; i < bytes.size(); ++i) total += scanner.Feed(p + i, 1);
  }
  scanner.Finish();
  if (passed) *passed = total;
  return scanner.Findings();
}

std::string Padded(const std::string& body) {
  // Past the head, so that the byte-by-byte feed splits every sequence.
  return "<?xml version=\"1.0\"?>\n<!--" + std::string(600, 'x') + "-->\n" + body;
}

// The build's scan: byte by byte through the table where the build forces
// it, 64 bytes at a time where x86-64 has SSE2 (always).
TEST(InputScanner, TakesWindowsUnlessTheBuildForcesTheScalarScan) {
#if defined(EBOM_SCALAR_SCANNER)
  EXPECT_FALSE(VEKInputScanner::TakesWindows());
#elif defined(__x86_64__)
  EXPECT_TRUE(VEKInputScanner::TakesWindows());
#else
  GTEST_SKIP() << "no SIMD windows expected on this processor";
#endif
}

TEST(InputScanner, FindsEachFaultAtOnePlaceHoweverTheBytesAreSplit) {
  struct Case {
    const char* what;
    std::string bytes;
    VEKLoadReason reason;
    unsigned long long line, column;
  };
  const std::vector<Case> cases = {
      {"good", Padded("<E-BOM Version=\"0.2\">\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80</E-BOM>\r\n"), VEKLoadReasonNone, 0, 0},
      {"lead byte F5", Padded("<a>b\xF5\x80\x80\x80t</a>"), VEKLoadInvalidUtf8, 3, 5},
      {"lone continuation", Padded("<a>\x80</a>"), VEKLoadInvalidUtf8, 3, 4},
      {"cut sequence", Padded("<a>\xE2\x82</a>"), VEKLoadInvalidUtf8, 3, 4},
      {"overlong", Padded("<a>\xE0\x80\xAF</a>"), VEKLoadInvalidUtf8, 3, 4},
      {"above U+10FFFF", Padded("<a>\xF4\x90\x80\x80</a>"), VEKLoadInvalidUtf8, 3, 4},
      {"NUL", Padded(std::string("<a>\0</a>", 8)), VEKLoadInvalidUtf8, 3, 4},
      {"CRLF and CR count one line each", Padded("\r\n\r<a>\xFF"), VEKLoadInvalidUtf8, 5, 4},
      {"DOCTYPE", Padded("<!DOCTYPE a>"), VEKLoadDoctypeRefused, 3, 1},
      {"DOCTYPE in CDATA is text", Padded("<a><![CDATA[<!DOCTYPE a>]]></a>"), VEKLoadReasonNone, 0, 0},
      {"DOCTYPE in a PI is text", Padded("<?pi <!DOCTYPE a> ?><a/>"), VEKLoadReasonNone, 0, 0},
      {"\"=\" in a value is no attribute", Padded("<a " + std::string("b=\"") + std::string(2000, '=') + "\"/>"),
       VEKLoadReasonNone, 0, 0},
  };
  for (const Case& c : cases) {
    for (bool split : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (split ? ", byte by byte" : ", whole"));
      size_t passed = 0;
      VEKLoadDiagnostic d = Scan(c.bytes, split, &passed);
      EXPECT_EQ(d.reason, c.reason) << d.Describe();
      EXPECT_EQ(d.line, c.line);
      EXPECT_EQ(d.column, c.column);
      if (c.reason == VEKLoadReasonNone) {
        EXPECT_EQ(passed, c.bytes.size());
      }
      if (c.reason == VEKLoadInvalidUtf8 && std::string(c.what) != "cut sequence") {
        EXPECT_LT(passed, c.bytes.size()) << "the bad bytes must not reach the parser";
      }
    }
  }
}

TEST(InputScanner, CountsAttributesPerElement) {
  auto element = [](size_t n) {
    std::string s = "<a";
    for (size_t i = 0; i < n; ++i) s += " n" + std::to_string(i) + "='v'";
    return s + "/>";
  };
  for (bool split : {false, true}) {
    EXPECT_EQ(Scan(Padded("<r>" + element(VEKMaxAttributesPerElement) + element(VEKMaxAttributesPerElement) + "</r>"),
                   split)
                  .reason,
              VEKLoadReasonNone);
    VEKLoadDiagnostic d = Scan(Padded("<r>" + element(VEKMaxAttributesPerElement + 1) + "</r>"), split);
    EXPECT_EQ(d.reason, VEKLoadTooManyAttributes);
    EXPECT_EQ(d.line, 3u);
    EXPECT_NE(d.detail.find("element \"a\" at line 3, column 4"), std::string::npos) << d.detail;
  }
}

// The scan takes tags, values and line ends in a fast loop of its own and
// everything else byte by byte; both must agree on the place of a fault and
// on the element named, wherever a feed ends.
TEST(InputScanner, PlacesFaultsInTagsAndValuesLikeTheSlowScan) {
  auto attributes = [](size_t n, const std::string& before) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += before + "n" + std::to_string(i % 10) + "='v'";
    return s;
  };
  const size_t limit = VEKMaxAttributesPerElement;
  struct Case {
    const char* what;
    std::string bytes;
    VEKLoadReason reason;
    unsigned long long line, column;
    std::string detail;  // a part of it; empty: not checked
  };
  const std::vector<Case> cases = {
      {"attributes on CRLF lines", Padded("<r>\r\n<ab\r\n" + attributes(limit + 1, "\r\n  ")), VEKLoadTooManyAttributes,
       6 + limit, 5, "element \"ab\" at line 4, column 1 "},
      {"attributes after tabs and LF", Padded("<r>\n\n  <a-b.c:d" + attributes(limit + 1, "\t")), VEKLoadTooManyAttributes,
       5, 7 * limit + 14, "element \"a-b.c:d\" at line 5, column 3 "},
      {"a name with a non-ASCII letter", Padded("<r><n\xC3\xA9me" + attributes(limit + 1, " ")), VEKLoadTooManyAttributes,
       3, 7 * limit + 12, "element \"n\xC3\xA9me\" at line 3, column 4 "},
      {"markup characters inside values", Padded("<r><e a='\"=>\n<' b=\"'=<\r\n>\">\xFF"), VEKLoadInvalidUtf8, 5, 4, ""},
      {"a line end right after \"<\"", Padded("<r><\n\r\n\r\xC0"), VEKLoadInvalidUtf8, 6, 1, ""},
      {"an end tag with a space", Padded("<r></r >\xC3\xA9\xC3\xA9\x80"), VEKLoadInvalidUtf8, 3, 11, ""},
      {"DOCTYPE after a tab in text", Padded("\t<!DOCTYPE r>"), VEKLoadDoctypeRefused, 3, 2, ""},
  };
  for (const Case& c : cases) {
    for (bool split : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (split ? ", byte by byte" : ", whole"));
      VEKLoadDiagnostic d = Scan(c.bytes, split);
      EXPECT_EQ(d.reason, c.reason) << d.Describe();
      EXPECT_EQ(d.line, c.line);
      EXPECT_EQ(d.column, c.column);
      EXPECT_NE(d.detail.find(c.detail), std::string::npos) << d.detail;
    }
  }
}

// Findings after the head and then chunks of chunk bytes.
VEKLoadDiagnostic ScanInChunks(const std::string& bytes, size_t chunk, size_t* passed = nullptr) {
  VEKInputScanner scanner;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t at = bytes.size() < 512 ? bytes.size() : 512;
  size_t total = scanner.Feed(p, at);
  while (at < bytes.size()) {
    const size_t n = std::min(chunk, bytes.size() - at);
    total += scanner.Feed(p + at, n);
    at += n;
  }
  scanner.Finish();
  if (passed) *passed = total;
  return scanner.Findings();
}

std::string Repeated(const std::string& piece, size_t times) {
  std::string s;
  for (size_t i = 0; i < times; ++i) s += piece;
  return s;
}

// Plain markup of the usual shape, one line, at least n bytes: what the scan
// takes in whole windows.
std::string PlainRun(size_t n) {
  std::string s;
  while (s.size() < n) s += "<V1>1.000000000000000</V1><Child Identifier = \"I1\" Name = \"A #1\"></Child>";
  return s;
}

// Whole runs of plain markup are taken at once; a fault anywhere in them, or
// in what follows them, must be found where the byte-by-byte scan finds it,
// however the feeds cut the bytes.
TEST(InputScanner, PlacesFaultsInsideAndAroundRunsOfPlainMarkup) {
  const size_t chunks[] = {1, 7, 16, 63, 64, 65, 4096};
  // Every offset of a run, so every place within and across 16- and 64-byte
  // blocks: the run starts at line 4, column 1.
  const std::string head = Padded("<r>\n");
  const std::string run = PlainRun(400);
  for (const std::string& fault : {std::string("\xFF"), std::string("\0", 1), std::string("\xC3(")}) {
    for (size_t k = 0; k <= 140; ++k) {
      const std::string bytes = head + run.substr(0, k) + fault + run.substr(k);
      for (size_t chunk : chunks) {
        SCOPED_TRACE("offset " + std::to_string(k) + ", chunks of " + std::to_string(chunk));
        size_t passed = 0;
        VEKLoadDiagnostic d = ScanInChunks(bytes, chunk, &passed);
        EXPECT_EQ(d.reason, VEKLoadInvalidUtf8) << d.Describe();
        EXPECT_EQ(d.line, 4u);
        EXPECT_EQ(d.column, k + 1);
        // (A sequence's first byte passes with the feed it ends.)
        if (fault.size() == 1) {
          EXPECT_EQ(passed, head.size() + k);
        }
      }
    }
  }
  // A character of two or three bytes counts one column, wherever a block
  // or a feed cuts it: the fault after it is one column past it.
  for (const char* character : {"\xC3\xA9", "\xE2\x82\xAC"}) {
    for (size_t k = 0; k <= 140; ++k) {
      const std::string bytes = head + run.substr(0, k) + character + "\xFF" + run;
      for (size_t chunk : chunks) {
        SCOPED_TRACE("offset " + std::to_string(k) + ", chunks of " + std::to_string(chunk));
        VEKLoadDiagnostic d = ScanInChunks(bytes, chunk);
        EXPECT_EQ(d.reason, VEKLoadInvalidUtf8) << d.Describe();
        EXPECT_EQ(d.line, 4u);
        EXPECT_EQ(d.column, k + 2);
      }
    }
  }
  // Places written out: the run, then what the case puts after it.
  struct Case {
    const char* what;
    std::string tail;
    VEKLoadReason reason;
    unsigned long long line, column;
    std::string detail;  // a part of it; empty: not checked
  };
  const std::string before = head + PlainRun(130) + "\n";  // the tail begins at line 5, column 1
  const std::vector<Case> cases = {
      {"a line feed in a value", PlainRun(70) + "<a b=\"x\ny\">\xFF", VEKLoadInvalidUtf8, 6, 4, ""},
      {"CR LF pairs in a start tag", "<a\r\nb=\"1\"\r\nc=\"2\">" + PlainRun(70) + "\xFF", VEKLoadInvalidUtf8, 7, 80, ""},
      {"a lone CR and CR CR LF", PlainRun(70) + "\r<a>\r\r\n\xFF", VEKLoadInvalidUtf8, 8, 1, ""},
      {"a tab after a name", "<a\tb=\"1\"><c\t/>" + PlainRun(70) + "\xFF", VEKLoadInvalidUtf8, 5, 88, ""},
      {"a line feed right after \"<\"", PlainRun(70) + "<\n\xFF", VEKLoadInvalidUtf8, 6, 1, ""},
      {"a value holding \">\" and \"<\"", "<a b=\">\" c=\"<\">" + PlainRun(70) + "\xFF", VEKLoadInvalidUtf8, 5, 89, ""},
      {"single-quoted values", "<a b='\"' c='='>" + PlainRun(70) + "\xFF", VEKLoadInvalidUtf8, 5, 89, ""},
      {"quotes and \">\" in text", "<a>\"q\" 'r' > s</a>" + PlainRun(70) + "\xFF", VEKLoadInvalidUtf8, 5, 92, ""},
      {"DOCTYPE after a run", PlainRun(70) + "<!DOCTYPE r>", VEKLoadDoctypeRefused, 5, 74, ""},
      {"a comment then a fault", PlainRun(70) + "<!-- <a> -->" + "\xFF", VEKLoadInvalidUtf8, 5, 86, ""},
      {"more attributes than allowed, \"=\" in values not counted",
       std::string(60, ' ') + "<Element" + Repeated(" a=\"=\"", VEKMaxAttributesPerElement + 1), VEKLoadTooManyAttributes,
       5, 6071, "element \"Element\" at line 5, column 61 "},
      {"the same on a new line", PlainRun(70) + "\n  <Element" + Repeated(" a=\"=\"", VEKMaxAttributesPerElement + 1),
       VEKLoadTooManyAttributes, 6, 6013, "element \"Element\" at line 6, column 3 "},
  };
  for (const Case& c : cases) {
    for (size_t chunk : chunks) {
      SCOPED_TRACE(std::string(c.what) + ", chunks of " + std::to_string(chunk));
      VEKLoadDiagnostic d = ScanInChunks(before + c.tail, chunk);
      EXPECT_EQ(d.reason, c.reason) << d.Describe();
      EXPECT_EQ(d.line, c.line);
      EXPECT_EQ(d.column, c.column);
      EXPECT_NE(d.detail.find(c.detail), std::string::npos) << d.detail;
    }
  }
}

// A run that ends exactly where a feed ends, and a fault on either side of
// that place.
TEST(InputScanner, PlacesFaultsAtTheEdgesOfFeeds) {
  const std::string head = Padded("<r>\n");  // 512 bytes or more: the first feed is exactly 512
  ASSERT_GE(head.size(), 512u);
  const std::string run = PlainRun(1200);
  for (size_t chunk : {64u, 128u, 100u}) {
    // The feeds after the head end at 512 + m * chunk.
    for (size_t m = 2; m <= 8; ++m) {
      for (size_t side : {0u, 1u}) {  // the last byte of a feed, the first of the next
        const size_t at = 512 + m * chunk - 1 + side - head.size();
        const std::string bytes = head + run.substr(0, at) + "\xFF" + run.substr(at);
        SCOPED_TRACE("chunks of " + std::to_string(chunk) + ", fault at offset " + std::to_string(at));
        size_t passed = 0;
        VEKLoadDiagnostic d = ScanInChunks(bytes, chunk, &passed);
        EXPECT_EQ(d.reason, VEKLoadInvalidUtf8) << d.Describe();
        EXPECT_EQ(d.line, 4u);
        EXPECT_EQ(d.column, at + 1);
        EXPECT_EQ(passed, head.size() + at);
      }
    }
    // The run ends with the feed; the input then ends inside a tag.
    const std::string cut = head + run.substr(0, 512 + 3 * chunk - head.size());
    VEKLoadDiagnostic d = ScanInChunks(cut, chunk);
    EXPECT_EQ(d.reason, VEKLoadReasonNone) << d.Describe();
  }
}

TEST(InputScanner, KeepsTheRootAndItsVersion) {
  VEKLoadDiagnostic d = Scan("<?xml version='1.0'?><!-- <x> --><E-BOM a='1' Version = '0.1' b=\"2\"><Child/></E-BOM>", false);
  EXPECT_TRUE(d.rootSeen);
  EXPECT_EQ(d.rootElement, "E-BOM");
  EXPECT_TRUE(d.hasVersion);
  EXPECT_EQ(d.version, "0.1");
  d = Scan("<Catalogue\n/>", false);
  EXPECT_EQ(d.rootElement, "Catalogue");
  EXPECT_FALSE(d.hasVersion);
  // Text before the first tag (a Markdown file that names a header later):
  // no root at all, whatever tag follows; a byte order mark and white space
  // are no such text.
  d = Scan("# E-BOM module\n\n`<ebom/ebom.hpp>` and <E-BOM Version='0.2'>", false);
  EXPECT_FALSE(d.rootSeen);
  EXPECT_EQ(d.rootElement, "");
  EXPECT_FALSE(d.hasVersion);
  d = Scan("\xEF\xBB\xBF \n\t<E-BOM Version='0.2'/>", false);
  EXPECT_TRUE(d.rootSeen);
  EXPECT_EQ(d.rootElement, "E-BOM");
}

TEST(InputScanner, TellsTheEncodingFromTheHead) {
  const std::string utf16 = std::string("\xFF\xFE<\0a\0/\0>\0", 10);
  EXPECT_EQ(Scan(utf16, false).reason, VEKLoadReasonNone);
  EXPECT_EQ(Scan(std::string("\xFE\xFF\0<\0a\0/\0>", 10), false).reason, VEKLoadReasonNone);
  EXPECT_EQ(Scan(utf16 + std::string("\x00\xDC", 2), false).reason, VEKLoadInvalidUtf16);
  EXPECT_EQ(Scan(utf16 + "x", false).reason, VEKLoadInvalidUtf16);  // odd byte at the end
  EXPECT_EQ(Scan("\xEF\xBB\xBF<a/>", false).reason, VEKLoadReasonNone);
  EXPECT_EQ(Scan("<?xml version='1.0' encoding='utf-8'?><a/>", false).reason, VEKLoadReasonNone);
  EXPECT_EQ(Scan("<?xml version='1.0' encoding='windows-1252'?><a/>", false).reason, VEKLoadUnsupportedEncoding);
  EXPECT_EQ(Scan(std::string("\0\0\0<", 4), false).reason, VEKLoadUnsupportedEncoding);
  EXPECT_EQ(Scan(" \n[1, 2]", false).reason, VEKLoadJsonProduct);
  EXPECT_EQ(Scan("", false).reason, VEKLoadNotWellFormed);
}

}  // namespace
