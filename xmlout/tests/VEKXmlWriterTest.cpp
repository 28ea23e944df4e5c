#include "VEKXmlWriter.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <set>
#include <string>

#include <xercesc/dom/DOM.hpp>

#include "VEKDOMHelpers.h"
#include "VEKTestFiles.h"

using namespace xercesc;

namespace {

// Repeats the text that OpenNode writes for the document node, so a change of the header there
// must be made here as well.
const std::string kHeader =
    "<?xml version='1.0' encoding='UTF-8' ?>\n"
    "<!--  data generated with VEKPexXMLGenerator WK-23-Y-2003 -->\n"
    "<!--  edited by Corvane -->\n"
    "<!--  position matrices are RELATIVE  -->\n";

class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = VEKCreateDocument();
    ASSERT_TRUE(doc);
  }

  DOMElement* Element(const char16_t* name) { return doc->createElement(name); }

  // Writes the document and returns the file's bytes.
  std::string Saved(HRESULT expected = S_OK) {
    std::string path = scratch / "out.xml";
    EXPECT_EQ(WriteDocumentToFile(VEKUnicodeString(path.c_str()), doc.get()), expected);
    return VEKReadWholeFile(path);
  }

  VEKDOMDocumentHandle doc;
  VEKScratchDir scratch{"ebom-writer"};
};

TEST_F(WriterTest, WorkedExampleIsReproducedByteForByte) {
  DOMElement* root = Element(u"E-BOM");
  root->setAttribute(u"Version", u"0.2");
  DOMElement* expo = Element(u"Exposition");
  expo->setAttribute(u"Version", u"0.2");
  expo->appendChild(Element(u"Structure"));
  root->appendChild(expo);
  doc->appendChild(root);
  // Elements start on a new line but end tags do not. Of the two final line feeds, WriteNode adds
  // one after each child of the document and WriteDocumentToFile adds the other.
  EXPECT_EQ(Saved(), kHeader +
                         "\n<E-BOM Version = \"0.2\">"
                         "\n<Exposition Version = \"0.2\">"
                         "\n<Structure/></Exposition></E-BOM>\n\n");
}

TEST_F(WriterTest, EmptyDocumentIsHeaderAndFinalLineFeed) { EXPECT_EQ(Saved(), kHeader + "\n"); }

TEST_F(WriterTest, AttributesAreWrittenInNameOrderWhateverTheOrderSet) {
  DOMElement* root = Element(u"E-BOM");
  for (const char16_t* name :
       {u"xmlns", u"Version", u"xsi:schemaLocation", u"Name", u"Identifier", u"Type", u"xmlns:xsi"}) {
    root->setAttribute(name, u"v");
  }
  doc->appendChild(root);
  // Xerces keeps an element's attributes sorted by name and OpenNode follows that order. Names
  // compare by code unit, so capitals come before small letters.
  EXPECT_EQ(Saved(), kHeader +
                         "\n<E-BOM Identifier = \"v\" Name = \"v\" Type = \"v\" Version = \"v\" "
                         "xmlns = \"v\" xmlns:xsi = \"v\" xsi:schemaLocation = \"v\"/>\n\n");
}

TEST_F(WriterTest, NodeKindsAndEscaping) {
  DOMElement* root = Element(u"R");
  root->setAttribute(u"a", u"q\"a&l<g>'\t\n\r.");
  DOMElement* s = Element(u"Structure");
  s->appendChild(doc->createTextNode(u"x & y <>\"' \r\n\t"));
  root->appendChild(s);
  root->appendChild(doc->createComment(u" a & b < c "));
  root->appendChild(doc->createCDATASection(u"<&>"));
  root->appendChild(doc->createProcessingInstruction(u"pi", u"d&<"));
  root->appendChild(doc->createDocumentFragment());  // writes nothing
  doc->appendChild(root);
  // Tab and line feed become references only in the attribute, where a parser would otherwise turn
  // them into spaces. The carriage return is escaped in both places, since a parser would read a
  // bare one as a line feed. Comment, CDATA and processing instruction go out raw, as references
  // are not recognised inside them.
  EXPECT_EQ(Saved(), kHeader +
                         "\n<R a = \"q&quot;a&amp;l&lt;g&gt;'&#9;&#10;&#13;.\">"
                         "\n<Structure>x &amp; y &lt;&gt;&quot;' &#13;\n\t</Structure>"
                         "<!-- a & b < c --><![CDATA[<&>]]><?pi d&<?></R>\n\n");
}

TEST_F(WriterTest, CharactersOutsideTheBmpAreOneUtf8Sequence) {
  DOMElement* root = Element(u"R");
  root->setAttribute(u"n", u"Geh\u00e4use \U0001F527");
  doc->appendChild(root);
  EXPECT_EQ(Saved(), kHeader + "\n<R n = \"Geh\xc3\xa4use \xf0\x9f\x94\xa7\"/>\n\n");
}

TEST_F(WriterTest, DeepNestingIsWrittenWithoutExhaustingTheStack) {
  const int depth = 100000;
  DOMElement* root = Element(u"E-BOM");
  doc->appendChild(root);
  DOMNode* parent = root;
  for (int i = 0; i < depth; ++i) parent = parent->appendChild(Element(u"Child"));
  std::string text = Saved();
  // "\n<E-BOM>", 16 bytes a level, "\n<Child/>" innermost, "</E-BOM>", "\n\n"
  EXPECT_EQ(text.size(), kHeader.size() + 8 + (depth - 1) * 16 + 9 + 8 + 2);
  EXPECT_EQ(text.substr(text.size() - 18), "</Child></E-BOM>\n\n");
}

TEST_F(WriterTest, OpenInMissingDirectoryFailsAndCreatesNothing) {
  doc->appendChild(Element(u"E-BOM"));
  std::string path = scratch / "missing/out.xml";
  HRESULT r = WriteDocumentToFile(VEKUnicodeString(path.c_str()), doc.get());
  EXPECT_LT(r, 0);
  EXPECT_NE(r, E_FAIL);  // the file service's own code
  struct stat st;
  EXPECT_NE(::stat((scratch / "missing").c_str(), &st), 0);
}

TEST_F(WriterTest, DirectoryAsPathFails) {
  doc->appendChild(Element(u"E-BOM"));
  EXPECT_LT(WriteDocumentToFile(VEKUnicodeString(scratch.Path().c_str()), doc.get()), 0);
}

TEST_F(WriterTest, FullDiskIsReportedAsFailure) {
  doc->appendChild(Element(u"E-BOM"));
  EXPECT_LT(WriteDocumentToFile(VEKUnicodeString("/dev/full"), doc.get()), 0);
}

// A write that fails half-way (here: the file size limit, which stops root
// too) must leave the previous export exactly as it was, and no temporary.
TEST_F(WriterTest, FailedSaveLeavesThePreviousFileAndNoTemporary) {
  const std::string path = scratch.Write("out.xml", "previous export");
  DOMElement* root = Element(u"E-BOM");
  root->setAttribute(u"Big", std::u16string(5000, u'x').c_str());
  doc->appendChild(root);

  struct rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  HRESULT r = WriteDocumentToFile(VEKUnicodeString(path.c_str()), doc.get());
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_LT(r, 0);
  EXPECT_EQ(VEKReadWholeFile(path), "previous export");
  EXPECT_EQ(VEKEntryNames(scratch.Path()), std::set<std::string>{"out.xml"});
  // A good save replaces it: "\n<E-BOM Big = \"", the value, "\"/>", "\n\n".
  EXPECT_EQ(Saved().size(), kHeader.size() + 15 + 5000 + 3 + 2);
}

TEST_F(WriterTest, ReplacedFileKeepsItsPermissions) {
  const std::string path = scratch.Write("out.xml", "previous export");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  doc->appendChild(Element(u"E-BOM"));
  EXPECT_EQ(Saved(), kHeader + "\n<E-BOM/>\n\n");
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(XmlOutputFile, WriteBeforeOpenAndCloseTwiceFail) {
  VEKXmlOutputFile f;
  EXPECT_EQ(f.Write(VEKUnicodeString("x")), E_FAIL);
  EXPECT_EQ(f.Close(), E_FAIL);
}

TEST(XmlOutputFile, BufferGrowsGeometricallyAndIsReused) {
  VEKXmlOutputFile f;
  ASSERT_EQ(f.Open(VEKUnicodeString("/dev/null")), S_OK);
  ASSERT_EQ(f.Write(VEKUnicodeString("small")), S_OK);
  // Five units need 4 * 5 + 4 = 24 bytes, raised to the first allocation's minimum of 1024.
  EXPECT_EQ(f.BufferCapacity(), 1024u);
  std::string big(300, 'x');  // needs 1204 bytes: max(1024 * 1.5, 1204)
  ASSERT_EQ(f.Write(VEKUnicodeString(big.c_str())), S_OK);
  EXPECT_EQ(f.BufferCapacity(), 1536u);
  // Needs 4 * 11 + 4 = 48 bytes, so the buffer is kept and does not shrink.
  ASSERT_EQ(f.Write(VEKUnicodeString("small again")), S_OK);
  EXPECT_EQ(f.BufferCapacity(), 1536u);
  std::string huge(10000, 'x');  // the need wins over 1.5 times
  ASSERT_EQ(f.Write(VEKUnicodeString(huge.c_str())), S_OK);
  // 4 * 10000 + 4 = 40004, against 1536 * 3 / 2 = 2304.
  EXPECT_EQ(f.BufferCapacity(), 40004u);
  EXPECT_EQ(f.Close(), S_OK);
}

}  // namespace
