/*
 * Drives the document-link calls through a fixture, saves the result and compares the XML as text.
 * The tests cover default attributes, the nesting of assemblies and the links it produces, source
 * keys, issued documents and refused input. Expected fragments are spelled out with their line
 * breaks and attribute order, so joining several into one search string also checks that they are
 * adjacent and in order. State builds up within a test: an assembly stays the parent of later
 * documents until it is ended, which makes the order of calls part of what is tested.
 */
#include <string>

#include "VEKExportTestSupport.h"

using namespace vektest;

namespace {

// Moves on by one character after a match, so overlapping matches count too: "aa" occurs twice in
// "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

// The start tag of the "Document" for path.
std::string DocumentTag(const std::string& text, const std::string& path) {
  // The closing quote is part of the search, so "/a/p1.VEKPart" cannot match a longer path that
  // begins the same way. FilePath has to be the first attribute for this to find anything.
  size_t p = text.find("<Document FilePath = \"" + path + "\"");
  if (p == std::string::npos) return std::string();
  // Keeps the closing '>', so the tag of a document without children ends in "/>".
  return text.substr(p, text.find('>', p) + 1 - p);
}

// A complete link as it is saved, with the line break in front, so that several can be strung
// together after a start tag.
std::string PointsTo(const std::string& type, const std::string& id) {
  return "\n<PointsTo>\n<DocLink Id = \"" + id + "\" Type = \"" + type + "\"/></PointsTo>";
}

class DocumentLinksTest : public ExportTest {
 protected:
  // A newly added assembly becomes the parent of what follows, so a test pairs this with
  // EndAssemblyDocument when it wants to leave that level.
  HRESULT Assembly(const char* path, int* found = nullptr, const VEKUnicodeString* type = nullptr) {
    return c.links->AddAssemblyDocument(path, found, nullptr, nullptr, type);
  }
  HRESULT Part(const char* path, int* found = nullptr, const VEKUnicodeString* type = nullptr) {
    return c.links->AddPartDocument(path, found, nullptr, nullptr, type);
  }
};

// Only the exact words "Assembly", "Part" and "Unknown" replace the default, which depends on the
// call used. "assembly" in lower case, an empty word and "Drawing" fall back to it.
TEST_F(DocumentLinksTest, TypeWords) {
  struct Word {
    const char* given;  // null: none given
    const char* assemblyType;
    const char* partType;
  };
  const Word words[] = {
      {nullptr, "Assembly", "Part"},    {"Assembly", "Assembly", "Assembly"},
      {"Part", "Part", "Part"},         {"Unknown", "Unknown", "Unknown"},
      {"assembly", "Assembly", "Part"}, {"", "Assembly", "Part"},
      {"Drawing", "Assembly", "Part"},
  };
  int i = 0;
  for (const Word& w : words) {
    SCOPED_TRACE(w.given ? w.given : "(none)");
    const VEKUnicodeString type(w.given ? w.given : "");
    // The counter moves on after the second path, so a pair shares its number ("/t/a0.asm",
    // "/t/p0.VEKPart") and each round gets documents that are not present yet.
    const std::string a = "/t/a" + std::to_string(i) + ".asm";
    const std::string p = "/t/p" + std::to_string(i++) + ".VEKPart";
    ASSERT_EQ(Assembly(a.c_str(), nullptr, w.given ? &type : nullptr), S_OK);
    ASSERT_EQ(Part(p.c_str(), nullptr, w.given ? &type : nullptr), S_OK);
    // Without this the assembly of the next round would be nested in this one.
    ASSERT_EQ(c.links->EndAssemblyDocument(), S_OK);
    const std::string text = Saved();
    EXPECT_NE(DocumentTag(text, a).find(std::string("Type = \"") + w.assemblyType + "\""),
              std::string::npos);
    EXPECT_NE(DocumentTag(text, p).find(std::string("Type = \"") + w.partType + "\""),
              std::string::npos);
    // The link repeats the type of the part it points to, so it follows the given word as well.
    EXPECT_NE(text.find(PointsTo(w.partType, p)), std::string::npos);
  }
}

// For "bolt.VEKPart.3" the source key drops the trailing version number and the name drops the
// extension too. "README" has no extension, yet its key keeps the dot: "README.".
TEST_F(DocumentLinksTest, DefaultFieldsOfADocument) {
  ASSERT_EQ(Part("/d/bolt.VEKPart.3"), S_OK);
  ASSERT_EQ(Part("/d/README"), S_OK);
  const std::string text = Saved();
  EXPECT_EQ(DocumentTag(text, "/d/bolt.VEKPart.3"),
            "<Document FilePath = \"/d/bolt.VEKPart.3\" Identifier = \"/d/bolt.VEKPart.3\" "
            "Name = \"bolt\" SourceUuid = \"bolt.VEKPart\" Type = \"Part\"/>");
  EXPECT_EQ(DocumentTag(text, "/d/README"),
            "<Document FilePath = \"/d/README\" Identifier = \"/d/README\" Name = \"README\" "
            "SourceUuid = \"README.\" Type = \"Part\"/>");
}

TEST_F(DocumentLinksTest, AssembliesLinkTheirComponentsOnce) {
  // Starts at a value the calls do not report: 0 means a new document was made, 1 that it was
  // already present.
  int found = -1;
  ASSERT_EQ(Assembly("/a/top.asm", &found), S_OK);
  EXPECT_EQ(found, 0);
  // Linked from top and now the parent itself, so both bolt calls below are made inside sub.
  ASSERT_EQ(Assembly("/a/sub.asm"), S_OK);
  ASSERT_EQ(Part("/a/bolt.VEKPart", &found), S_OK);
  EXPECT_EQ(found, 0);
  ASSERT_EQ(Part("/a/bolt.VEKPart", &found), S_OK);  // the same part again
  EXPECT_EQ(found, 1);
  ASSERT_EQ(c.links->EndAssemblyDocument(), S_OK);  // closes sub
  // An assembly already present is linked from top but not opened again.
  ASSERT_EQ(Assembly("/a/sub.asm", &found), S_OK);
  EXPECT_EQ(found, 1);
  ASSERT_EQ(Part("/a/nut.VEKPart"), S_OK);  // linked from top
  // The current parent itself: no link to itself.
  ASSERT_EQ(Assembly("/a/top.asm", &found), S_OK);
  // One call is enough although top was added twice, because adding it again did not open a second
  // level.
  ASSERT_EQ(c.links->EndAssemblyDocument(), S_OK);  // closes top
  ASSERT_EQ(c.links->EndAssemblyDocument(), S_OK);  // at depth 0
  ASSERT_EQ(Part("/a/loose.VEKPart"), S_OK);        // no parent: no link
  const std::string text = Saved();
  // Start tag, two links and end tag in one string: top holds sub and then nut, with no second
  // link to sub, none to itself and none to bolt.
  EXPECT_NE(text.find(DocumentTag(text, "/a/top.asm") + PointsTo("Assembly", "/a/sub.asm") +
                      PointsTo("Part", "/a/nut.VEKPart") + "</Document>"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(DocumentTag(text, "/a/sub.asm") + PointsTo("Part", "/a/bolt.VEKPart") +
                      "</Document>"),
            std::string::npos);
  // top, sub, bolt, nut and loose: the repeated calls made no further documents.
  EXPECT_EQ(Count(text, "<Document "), 5u);
  // top to sub, top to nut and sub to bolt.
  EXPECT_EQ(Count(text, "<PointsTo>"), 3u);
  const std::string loose = DocumentTag(text, "/a/loose.VEKPart");
  EXPECT_EQ(loose.substr(loose.size() - 2), "/>");  // no children
}

// A Document's links stay in the order they were made, whether it holds
// them whole (the first ones, while it has no other child) or as bare
// elements (past a few hundred, or after an Exposition that a save placed
// in it), and before that Exposition.
TEST_F(DocumentLinksTest, LinksKeepTheirOrderAroundAnExposition) {
  // Left open for the whole test, so the late part added after the first save is still linked from
  // it.
  ASSERT_EQ(Assembly("/a/top.asm"), S_OK);  // the top-level document
  const int parts = 300;
  std::string links;
  for (int k = 0; k < parts; ++k) {
    const std::string path = "/a/p" + std::to_string(k) + ".VEKPart";
    ASSERT_EQ(Part(path.c_str()), S_OK);
    // Collects the expected text in the order of the calls; one swapped or missing link breaks the
    // single long match below.
    links += PointsTo("Part", path);
  }
  int mode = 0;
  ASSERT_EQ(c.ps->BeginProductStructure(mode), S_OK);
  // Gives the save a product structure to write, and with it the Exposition whose place among the
  // links is checked.
  ASSERT_EQ(c.ps->AddAssembly("R", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(c.ps->EndProductStructure(), S_OK);
  const std::string first = Saved("first.xml");
  const std::string top = DocumentTag(first, "/a/top.asm");
  // An empty tag would weaken the search below, which could then match the links wherever they
  // stood.
  ASSERT_FALSE(top.empty());
  EXPECT_NE(first.find(top + links + "\n<Exposition Version"), std::string::npos) << first;
  // A later link comes after those, and a save moves the Exposition to the
  // end again.
  ASSERT_EQ(Part("/a/late.VEKPart"), S_OK);
  const std::string second = Saved("second.xml");
  EXPECT_NE(second.find(top + links + PointsTo("Part", "/a/late.VEKPart") + "\n<Exposition Version"),
            std::string::npos)
      << second;
  // 300 links plus the late one: the second save neither lost nor repeated those of the first.
  EXPECT_EQ(Count(second, "<PointsTo>"), static_cast<size_t>(parts + 1));
}

// The key is the last path segment without its version number, then, when qualified, ";" and the
// second qualifier followed by the first: "gear.VEKPart" with A and B gives "gear.VEKPart;BA".
TEST_F(DocumentLinksTest, DocumentSourceKeys) {
  const VEKUnicodeString a("A"), b("B"), empty("");
  // Before any document: kept for the next assembly or part document.
  EXPECT_EQ(c.links->SetDocumentSource("D:\\x\\gear.VEKPart", &a, &b), S_OK);
  ASSERT_EQ(Part("/s/first.VEKPart"), S_OK);
  ASSERT_EQ(Part("/s/second.VEKPart"), S_OK);
  // Applies to the document just added. An empty second qualifier leaves the key unqualified even
  // though the first is given.
  EXPECT_EQ(c.links->SetDocumentSource("D:\\x\\gear.VEKPart", &a, &empty), S_OK);
  ASSERT_EQ(Part("/s/third.VEKPart"), S_OK);
  // A null second qualifier acts like an empty one, and "other.igs.2" loses its version number.
  EXPECT_EQ(c.links->SetDocumentSource("/s/other.igs.2", &a, nullptr), S_OK);
  // Refused, and the third document keeps the key it was given just before.
  EXPECT_EQ(c.links->SetDocumentSource("", &a, &b), E_FAIL);
  const std::string text = Saved();
  EXPECT_NE(DocumentTag(text, "/s/first.VEKPart").find("SourceUuid = \"gear.VEKPart;BA\""),
            std::string::npos);
  EXPECT_NE(DocumentTag(text, "/s/second.VEKPart").find("SourceUuid = \"gear.VEKPart\""),
            std::string::npos);
  EXPECT_NE(DocumentTag(text, "/s/third.VEKPart").find("SourceUuid = \"other.igs\""),
            std::string::npos);
}

// An instance's document gets the key of its resolved path, as the document
// links give it; resolving may change the last segment of the given path.
// A later key replaces an earlier one, and the same key set again leaves it.
TEST_F(DocumentLinksTest, InstancesKeyTheirResolvedDocument) {
  // The path as given, the path after resolving, and the key taken from the resolved one.
  struct Case {
    const char* given;
    const char* filePath;
    const char* key;
  };
  // In "/r/dir.v2/README" the dot of the directory is not taken for an extension. "/r/last/.."
  // resolves to "/r", so the key is "r." and not one made from "last" or "..".
  const Case cases[] = {
      {"/r/sub/../bolt.VEKPart.3", "/r/bolt.VEKPart.3", "bolt.VEKPart"},
      {"/r/./x//nut.igs", "/r/x/nut.igs", "nut.igs"},
      {"/r/dir.v2/README", "/r/dir.v2/README", "README."},
      {"C:\\r\\q\\..\\gear.VEKPart", "C:\\r\\gear.VEKPart", "gear.VEKPart"},
      {"/r/last/..", "/r", "r."},
  };
  int mode = 0;
  ASSERT_EQ(c.ps->BeginProductStructure(mode), S_OK);
  ASSERT_EQ(c.ps->AddAssembly("Top", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
  int k = 0;
  for (const Case& t : cases) {
    // Instances of the same part "P" get separate identifiers, I0 to I4, while each names a
    // different document.
    const VEKUnicodeString doc(t.given), id(("I" + std::to_string(k++)).c_str());
    ASSERT_EQ(c.ps->AddPart("P", nullptr, &doc, nullptr, nullptr, &id, nullptr), S_OK) << t.given;
  }
  const std::string first = Saved("first.xml");
  for (const Case& t : cases) {
    EXPECT_NE(DocumentTag(first, t.filePath).find(std::string("SourceUuid = \"") + t.key + "\""),
              std::string::npos)
        << t.given << "\n" << first;
  }
  // A qualified key on the current (last) document, then an instance of the
  // first one, an instance of the last one and its link.
  const VEKUnicodeString a("A"), b("B"), bolt(cases[0].given), last(cases[4].given);
  const VEKUnicodeString again("I9"), more("I10");
  // Given as "/r/last/..", yet it qualifies the key of the document stored as "/r".
  EXPECT_EQ(c.links->SetDocumentSource(last, &a, &b), S_OK);
  const std::string qualified = Saved("qualified.xml");
  EXPECT_NE(DocumentTag(qualified, "/r").find("SourceUuid = \"r.;BA\""), std::string::npos);
  // An instance of another document has to leave the qualified key of "/r" alone.
  ASSERT_EQ(c.ps->AddPart("P", nullptr, &bolt, nullptr, nullptr, &again, nullptr), S_OK);
  const std::string kept = Saved("kept.xml");
  EXPECT_NE(DocumentTag(kept, "/r").find("SourceUuid = \"r.;BA\""), std::string::npos);
  // An instance of "/r" itself sets the plain key again, and the qualifiers are gone.
  ASSERT_EQ(c.ps->AddPart("P", nullptr, &last, nullptr, nullptr, &more, nullptr), S_OK);
  const std::string plain = Saved("plain.xml");
  EXPECT_NE(DocumentTag(plain, "/r").find("SourceUuid = \"r.\""), std::string::npos);
  // Asks for the qualified key once more before the part link, so the plain "r." in the last save
  // shows that a link sets the key just as an instance does.
  EXPECT_EQ(c.links->SetDocumentSource(last, &a, &b), S_OK);
  ASSERT_EQ(Part(cases[4].given), S_OK);
  const std::string linked = Saved("linked.xml");
  EXPECT_NE(DocumentTag(linked, "/r").find("SourceUuid = \"r.\""), std::string::npos);
}

TEST_F(DocumentLinksTest, IssuedDocumentsAndTheirAttributes) {
  VEKListValVEKUnicodeString names, values;
  names.Append("Revision");
  values.Append("B");
  // Refused because attributes go to the latest issued document and none has been added.
  EXPECT_EQ(c.ps->AddDocumentAttributes(names, values), E_FAIL);  // no issued document yet
  ASSERT_EQ(Part("/i/source.VEKPart"), S_OK);
  const VEKUnicodeString source("/i/source.VEKPart"), unknown("/i/never.igs.4");
  int found = -1;
  ASSERT_EQ(
      c.links->AddIssuedDocument("/i/drawing.pdf", &found, &source, nullptr, nullptr, nullptr),
      S_OK);
  EXPECT_EQ(found, 0);
  // The lists now hold Revision B, Revision C and Author kim, of which two attributes are written.
  names.Append("Revision");  // a repeated name keeps the first value
  values.Append("C");
  names.Append("Author");
  values.Append("kim");
  EXPECT_EQ(c.ps->AddDocumentAttributes(names, values), S_OK);
  // The source is not among the documents, so the link takes its type from the extension:
  // "/i/never.igs.4" gives "igs". A source that is present gives its own type, "Part" for the
  // drawing.
  ASSERT_EQ(
      c.links->AddIssuedDocument("/i/export.stp", nullptr, &unknown, nullptr, nullptr, nullptr),
      S_OK);
  const VEKUnicodeString id("custom-id"), name("Custom");
  // No source, so no IssuedFrom is written. The given identifier and name replace the defaults,
  // while the source key still comes from the path.
  ASSERT_EQ(c.links->AddIssuedDocument("/i/x.txt", nullptr, nullptr, &id, &name, nullptr), S_OK);
  ASSERT_EQ(
      c.links->AddIssuedDocument("/i/drawing.pdf", &found, &source, nullptr, nullptr, nullptr),
      S_OK);
  // The drawing is found again, and its existing IssuedFrom is not repeated.
  EXPECT_EQ(found, 1);
  const std::string text = Saved();
  EXPECT_NE(text.find("<Document FilePath = \"/i/drawing.pdf\" Identifier = \"/i/drawing.pdf\" "
                      "Name = \"drawing\" SourceUuid = \"drawing.pdf\" Type = \"Unknown\">"
                      "\n<IssuedFrom>\n<DocLink Id = \"/i/source.VEKPart\" Type = \"Part\"/>"
                      "\n<Attribute Name = \"Revision\" Type = \"String\" Value = \"B\"/>"
                      "\n<Attribute Name = \"Author\" Type = \"String\" Value = \"kim\"/>"
                      "</IssuedFrom></Document>"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n<IssuedFrom>\n<DocLink Id = \"/i/never.igs.4\" Type = \"igs\"/>"
                      "</IssuedFrom>"),
            std::string::npos);
  EXPECT_NE(text.find("<Document FilePath = \"/i/x.txt\" Identifier = \"custom-id\" Name = "
                      "\"Custom\" SourceUuid = \"x.txt\" Type = \"Unknown\"/>"),
            std::string::npos);
  // One for the drawing and one for the export.
  EXPECT_EQ(Count(text, "<IssuedFrom>"), 2u);
}

// Documents are matched by identifier, and an empty one counts as no match: the same path added
// twice gives two documents, and found stays 0.
TEST_F(DocumentLinksTest, EmptyCallerIdentifiersNeverMatch) {
  const VEKUnicodeString empty("");
  int found = -1;
  ASSERT_EQ(c.links->AddPartDocument("/e/a.VEKPart", &found, &empty, nullptr, nullptr), S_OK);
  ASSERT_EQ(c.links->AddPartDocument("/e/a.VEKPart", &found, &empty, nullptr, nullptr), S_OK);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(Count(Saved(), "Identifier = \"\""), 2u);
}

// Ending an assembly when none is open succeeds quietly, whereas an empty path or one containing a
// NUL is refused.
TEST_F(DocumentLinksTest, RefusalsAndNoOps) {
  EXPECT_EQ(c.links->BeginLinkExport(), S_OK);
  EXPECT_EQ(c.links->EndLinkExport(), S_OK);
  EXPECT_EQ(c.links->EndAssemblyDocument(), S_OK);
  // The explicit length of 4 keeps the NUL and the "b" in the string; without it the text would
  // end at "/a", an acceptable path.
  const VEKUnicodeString withNul(std::u16string(u"/a\0b", 4));
  EXPECT_EQ(c.links->AddAssemblyDocument("", nullptr, nullptr, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(c.links->AddPartDocument(withNul, nullptr, nullptr, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(c.links->AddIssuedDocument("", nullptr, nullptr, nullptr, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(c.links->SetDocumentSource(withNul, nullptr, nullptr), E_FAIL);
  // A root without children shows that the refused calls left nothing half written.
  EXPECT_EQ(Saved(), std::string(kHeader) + "\n<E-BOM " + kRootAttributes + "/>\n\n");
}

}  // namespace
