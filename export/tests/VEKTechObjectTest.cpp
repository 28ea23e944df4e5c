/*
 * Drives the technological object writers behind c.tech and compares the saved XML with literal
 * text. Opening with an empty path starts a separate document, opening with a file path loads that
 * file, and until an open succeeds the objects go into the export document that Saved() returns.
 * The writers take no parent argument: they add to the AppObject or PtdLink reached last, so the
 * order of calls decides where an element lands. Saving doesn't end a document, which lets a test
 * save, write more and save again.
 */
#include <sys/stat.h>

#include <string>

#include "VEKExportTestSupport.h"

using namespace vektest;

namespace {

// The start tag is left unclosed on purpose: a test adds ">" when the root has children and "/>"
// when it is empty.
const char kTechRoot[] =
    "\n<E-BOM Version = \"0.2\" xmlns = \"http://www.corvane.com/Schema/G7R4/E-BOM\" xmlns:xsi = "
    "\"http://www.w3.org/1999/XMLSchema-instance\" xsi:schemaLocation = "
    "\"http://www.corvane.com/Schema/G7R4/E-BOM C:\\Corvane\\Schema\\EBOM.xsd\"";

// Expected right after the start tag of an AppObject that the writers create. One that was read
// from a file doesn't gain it, as "deep" shows in AppendsToALoadedFile.
const char kVersionData[] = "\n<Data Application = \"VEKTarnexVersion\" Data = \"0.2\"/>";

// Overlapping matches count, because the search resumes one character after the last hit: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

class TechObjectTest : public ExportTest {
 protected:
  // The check is an EXPECT because gtest's ASSERT macros can't be used in a function that returns
  // a value. After a failed save the test is marked as failed and still goes on to read the file.
  // Pass another name to keep an earlier result on disk.
  std::string SavedTech(const std::string& name = "tech.xml") {
    EXPECT_EQ(c.tech->SaveTechObjectDocument(VEKUnicodeString(Path(name).c_str())), S_OK);
    return VEKReadWholeFile(Path(name));
  }
};

TEST_F(TechObjectTest, CoordinateSystemConstraintShape) {
  ASSERT_EQ(c.tech->OpenTechObjectDocument(""), S_OK);
  // The last three arguments come back as the attributes offset, orient1 and orient2.
  ASSERT_EQ(c.tech->AddCoordinateSystemConstraint("CSC.1", "Mate", "first", "F-data", "second",
                                                  "S-data", 12.5, 1, -1),
            S_OK);
  // This is the whole file, so order and blanks count too: version data, the two links in argument
  // order, then the five attributes. The offset is printed with six decimals, 12.5 as "12.500000".
  const std::string expected =
      std::string(kHeader) + kTechRoot +
      ">\n<TechObjects>"
      "\n<AppObject Application = \"VEKTarnexCoorSys\" Identifier = \"CSC.1\" Name = \"Mate\">" +
      kVersionData +
      "\n<PtdLink Name = \"first\">"
      "\n<Data Application = \"VEKTarnexCoorSys\" Data = \"F-data\"/></PtdLink>"
      "\n<PtdLink Name = \"second\">"
      "\n<Data Application = \"VEKTarnexCoorSys\" Data = \"S-data\"/></PtdLink>"
      "\n<Attribute Name = \"ConstraintVersion\" Type = \"Integer\" Value = \"1\"/>"
      "\n<Attribute Name = \"TypeOfConstraint\" Type = \"String\" Value = \"Vek_Prd_csys\"/>"
      "\n<Attribute Name = \"offset\" Type = \"Double\" Value = \"12.500000\"/>"
      "\n<Attribute Name = \"orient1\" Type = \"Integer\" Value = \"1\"/>"
      "\n<Attribute Name = \"orient2\" Type = \"Integer\" Value = \"-1\"/>"
      "</AppObject></TechObjects></E-BOM>\n\n";
  EXPECT_EQ(SavedTech(), expected);
  // The same id again is refused and writes nothing; the PtdLink writers still
  // reach the second PtdLink of the first constraint.
  EXPECT_EQ(c.tech->AddCoordinateSystemConstraint("CSC.1", "Again", "a", "b", "c", "d", 1, 0, 0),
            E_FAIL);
  // Equality with the first save shows that the refused call left no half-built AppObject or
  // PtdLink behind.
  EXPECT_EQ(SavedTech("again.xml"), expected);
  // The export document is untouched by a separate technological document.
  EXPECT_EQ(Saved(), std::string(kHeader) + "\n<E-BOM " + kRootAttributes + "/>\n\n");
}

TEST_F(TechObjectTest, NewDocumentAloneWritesItsRoot) {
  ASSERT_EQ(c.tech->OpenTechObjectDocument(""), S_OK);
  EXPECT_EQ(SavedTech(), std::string(kHeader) + kTechRoot + "/>\n\n");
  // An empty path is refused here, although for OpenTechObjectDocument it means a new document.
  EXPECT_EQ(c.tech->SaveTechObjectDocument(""), E_FAIL);
}

TEST_F(TechObjectTest, WithoutOpenTheObjectsGoIntoTheExportDocument) {
  ASSERT_EQ(c.links->AddPartDocument("/p/a.VEKPart", nullptr, nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(c.tech->AddAppObject("AO.1", "Object", "App", nullptr, nullptr), S_OK);
  const std::string text = Saved();
  // The fragment starts with the end of the part's own element, which pins TechObjects as its next
  // sibling and as the last child of the export root.
  EXPECT_NE(text.find("Type = \"Part\"/>\n<TechObjects>\n<AppObject Application = \"App\" "
                      "Identifier = \"AO.1\" Name = \"Object\">" +
                      std::string(kVersionData) + "</AppObject></TechObjects></E-BOM>"),
            std::string::npos)
      << text;
}

TEST_F(TechObjectTest, WritersAndTheirParents) {
  ASSERT_EQ(c.tech->OpenTechObjectDocument(""), S_OK);
  // The empty string matters: a pointer to it writes the attribute with an empty value (Alias =
  // ""), while a null pointer leaves the attribute out.
  const VEKUnicodeString src("S"), rel("R"), type("T"), empty(""), ts("2024-01-01");
  // No AppObject and no PtdLink yet.
  EXPECT_EQ(c.tech->AddPtdLink("L", nullptr, nullptr), E_FAIL);
  EXPECT_EQ(c.tech->AddOwner("o", nullptr, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(c.tech->AddAppObjectAttribute("n", "v", "t"), E_FAIL);
  EXPECT_EQ(c.tech->AddAppObjectData("a", "d"), E_FAIL);
  // These four need a PtdLink as parent; the owner, attribute and data calls before them need an
  // AppObject.
  EXPECT_EQ(c.tech->AddPtdLinkDocLink("d", nullptr, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(c.tech->AddPointedObject("p", nullptr, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(c.tech->AddPtdLinkAttribute("n", "v", "t"), E_FAIL);
  EXPECT_EQ(c.tech->AddPtdLinkData("a", "d"), E_FAIL);

  ASSERT_EQ(c.tech->AddAppObject("A", "first", "App", &src, &empty), S_OK);
  ASSERT_EQ(c.tech->AddOwner("own", &src, &rel, &type), S_OK);
  ASSERT_EQ(c.tech->AddPtdLink("L1", &ts, nullptr), S_OK);
  ASSERT_EQ(c.tech->AddPtdLinkDocLink("doc", nullptr, &rel, nullptr), S_OK);
  // B becomes the target of the AppObject writers, but the PtdLink target stays L1 under A.
  ASSERT_EQ(c.tech->AddAppObject("B", "second", "App", nullptr, nullptr), S_OK);
  // Until B has a PtdLink of its own, PtdLink writers go to A's last one.
  ASSERT_EQ(c.tech->AddPointedObject("pt", nullptr, nullptr, &type), S_OK);
  ASSERT_EQ(c.tech->AddPtdLinkAttribute("k", "v", "String"), S_OK);
  // Lands on B, although the PtdLink attribute written just before went to L1 under A.
  ASSERT_EQ(c.tech->AddAppObjectData("App", "blob"), S_OK);
  // A is no longer the latest object, so the id check covers earlier ones as well. The refusal
  // must not make A the target again.
  EXPECT_EQ(c.tech->AddAppObject("A", "dup", "App", nullptr, nullptr), E_FAIL);
  ASSERT_EQ(c.tech->AddAppObjectAttribute("size", "3", "Integer"), S_OK);  // still on B
  const std::string text = SavedTech();
  // One unbroken fragment covers both objects, so an element under the wrong parent or an extra
  // one in between breaks the match.
  EXPECT_NE(
      text.find("\n<AppObject Alias = \"\" Application = \"App\" Identifier = \"A\" Name = "
                "\"first\" SourceId = \"S\">" +
                std::string(kVersionData) +
                "\n<Owner Id = \"own\" RelativeId = \"R\" SourceId = \"S\" Type = \"T\"/>"
                "\n<PtdLink Name = \"L1\" TimeStamp = \"2024-01-01\">"
                "\n<DocLink Id = \"doc\" RelativeId = \"R\"/>"
                "\n<PointedObject Id = \"pt\" Type = \"T\"/>"
                "\n<Attribute Name = \"k\" Type = \"String\" Value = \"v\"/></PtdLink></AppObject>"
                "\n<AppObject Application = \"App\" Identifier = \"B\" Name = \"second\">" +
                std::string(kVersionData) +
                "\n<Data Application = \"App\" Data = \"blob\"/>"
                "\n<Attribute Name = \"size\" Type = \"Integer\" Value = \"3\"/></AppObject>"),
      std::string::npos)
      << text;
}

TEST_F(TechObjectTest, AppendsToALoadedFile) {
  // A file with TechObjects below something else, then one at the root.
  scratch.Write("existing.xml",
                "<?xml version='1.0' encoding='UTF-8' ?>\n<E-BOM Version = \"0.2\">"
                "<Group><TechObjects><AppObject Identifier = \"old\" Name = \"o\"/>"
                "<Wrapper><AppObject Identifier = \"deep\"/></Wrapper></TechObjects></Group>"
                "<TechObjects/></E-BOM>");
  ASSERT_EQ(c.tech->OpenTechObjectDocument(VEKUnicodeString(Path("existing.xml").c_str())), S_OK);
  EXPECT_EQ(c.tech->AddAppObject("old", "again", "App", nullptr, nullptr), E_FAIL);
  // "deep" sits inside Wrapper and not directly under TechObjects, so ids are compared at any
  // depth of the loaded content.
  EXPECT_EQ(c.tech->AddAppObject("deep", "again", "App", nullptr, nullptr), E_FAIL);
  ASSERT_EQ(c.tech->AddAppObject("new", "n", "App", nullptr, nullptr), S_OK);
  const std::string text = SavedTech();
  // The new object becomes the last child of the first TechObjects in document order, the one
  // inside Group, and the one at the root stays empty.
  EXPECT_NE(text.find("\n<Wrapper>\n<AppObject Identifier = \"deep\"/></Wrapper>"
                      "\n<AppObject Application = \"App\" Identifier = \"new\" Name = \"n\">" +
                      std::string(kVersionData) +
                      "</AppObject></TechObjects></Group>"
                      "\n<TechObjects/></E-BOM>"),
            std::string::npos)
      << text;
}

TEST_F(TechObjectTest, FailedOpenKeepsTheDocument) {
  scratch.Write("malformed.xml", "<E-BOM><TechObjects></E-BOM>");
  scratch.Write("other-root.xml", "<Other/>");
  scratch.Write("empty.xml", "");
  scratch.Write("doctype.xml",
                "<?xml version='1.0'?>\n<!DOCTYPE E-BOM [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                "\n<E-BOM>&x;</E-BOM>");
  // Fully expanded, &c; would give 800 characters: a is 10, b is ten times a, and c is eight times
  // b.
  scratch.Write(
      "bomb.xml",
      "<?xml version='1.0'?>\n<!DOCTYPE E-BOM [<!ENTITY a \"aaaaaaaaaa\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
      "\n<E-BOM>&c;</E-BOM>");
  ASSERT_EQ(::mkfifo(Path("fifo.xml").c_str(), 0600), 0);  // would block a reader
  // An open document with a current AppObject and PtdLink has to exist before the refused opens,
  // or there would be nothing to keep.
  ASSERT_EQ(c.tech->OpenTechObjectDocument(""), S_OK);
  ASSERT_EQ(c.tech->AddAppObject("kept", "k", "App", nullptr, nullptr), S_OK);
  ASSERT_EQ(c.tech->AddPtdLink("link", nullptr, nullptr), S_OK);
  const std::string before = SavedTech();
  const char* const refused[] = {"missing.xml", "malformed.xml", "other-root.xml", "empty.xml",
                                 "doctype.xml", "bomb.xml",      "fifo.xml",       ""};
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    // Handing over "" itself would ask for a new document and succeed, so the last entry is
    // replaced by the directory's path.
    const std::string path = *name ? Path(name) : scratch.Path();  // "" names the directory itself
    EXPECT_EQ(c.tech->OpenTechObjectDocument(VEKUnicodeString(path.c_str())), E_FAIL);
  }
  // The explicit length of 3 keeps the null character inside the string; without it the literal
  // would end after "x".
  EXPECT_EQ(c.tech->OpenTechObjectDocument(VEKUnicodeString(std::u16string(u"x\0y", 3))), E_FAIL);
  // The writers still write into the kept document.
  ASSERT_EQ(c.tech->AddPtdLinkData("App", "more"), S_OK);
  // The expectation is the earlier save with one edit: the self-closed link opens up to hold the
  // new Data. The rest must match exactly. If the link were absent, find would return npos and
  // replace would throw.
  std::string expected = before;
  const std::string link = "<PtdLink Name = \"link\"/>";
  expected.replace(expected.find(link), link.size(),
                   "<PtdLink Name = \"link\">\n<Data Application = \"App\" Data = \"more\"/>"
                   "</PtdLink>");
  EXPECT_EQ(SavedTech("after.xml"), expected);
}

TEST_F(TechObjectTest, SuccessfulOpenForgetsThePreviousElements) {
  // No document has been opened yet, so this object and its link belong to the export document.
  ASSERT_EQ(c.tech->AddAppObject("inExport", "e", "App", nullptr, nullptr), S_OK);
  ASSERT_EQ(c.tech->AddPtdLink("link", nullptr, nullptr), S_OK);
  ASSERT_EQ(c.tech->OpenTechObjectDocument(""), S_OK);
  // The open succeeded, so the earlier AppObject and PtdLink are no longer targets, and both calls
  // fail for want of a parent.
  EXPECT_EQ(c.tech->AddPtdLink("l", nullptr, nullptr), E_FAIL);
  EXPECT_EQ(c.tech->AddPtdLinkData("App", "d"), E_FAIL);
  // The identifier of the export document's object is free in the new one.
  ASSERT_EQ(c.tech->AddAppObject("inExport", "n", "App", nullptr, nullptr), S_OK);
  const std::string tech = SavedTech();
  EXPECT_EQ(Count(tech, "<AppObject "), 1u);
  EXPECT_EQ(tech.find("<PtdLink"), std::string::npos);
  // The export document keeps its object and link after the switch, with nothing written behind
  // them.
  const std::string exported = Saved();
  EXPECT_NE(exported.find("<PtdLink Name = \"link\"/></AppObject></TechObjects></E-BOM>"),
            std::string::npos);
}

TEST_F(TechObjectTest, OffsetsAreWrittenWhole) {
  ASSERT_EQ(c.tech->OpenTechObjectDocument(""), S_OK);
  // The smallest int is written as a subtraction because 2147483648 doesn't fit an int before the
  // minus sign applies.
  ASSERT_EQ(c.tech->AddCoordinateSystemConstraint("big", "b", "a", "b", "c", "d", -1e308,
                                                  2147483647, -2147483647 - 1),
            S_OK);
  const std::string text = SavedTech();
  // "%f" turns -1e308 into 317 characters: the sign, 309 digits, the point and six decimals. 400
  // is therefore enough, and snprintf's return value trims the rest.
  std::string expected(400, '\0');
  expected.resize(std::snprintf(&expected[0], expected.size(), "%f", -1e308));
  EXPECT_NE(text.find("Value = \"" + expected + "\""), std::string::npos);
  EXPECT_NE(text.find("Value = \"2147483647\""), std::string::npos);
  EXPECT_NE(text.find("Value = \"-2147483648\""), std::string::npos);
}

}  // namespace
