/*
 * Drives the product structure interface as an exporter would and compares the saved XML as text.
 * A test begins a structure, adds a first assembly or part that becomes the Root, adds instances,
 * attributes and representation files, then saves and searches the file for an expected piece. The
 * component keeps state between calls, such as the open assembly, the element that attributes go
 * to and the counter behind generated identifiers, so the order of calls decides the output.
 * Expected numbers are formatted with snprintf, which relies on a numeric locale with a decimal
 * point.
 */
#include <clocale>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "VEKExportTestSupport.h"

using namespace vektest;

namespace {

// V1 to V9 followed by T1 to T3. An instance added with a null position is expected to be written
// with these numbers.
const double kIdentity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// The text of a "Position" element as the writer lays it out, each value as
// "%.15f" writes it in the "C" locale.
std::string PositionText(const double* m) {
  static const char* const names[12] = {"V1", "V2", "V3", "V4", "V5", "V6",
                                        "V7", "V8", "V9", "T1", "T2", "T3"};
  std::string out = "\n<Position>";
  for (int i = 0; i < 12; ++i) {
    // The largest finite double has 309 digits before the point. With a sign, the point and
    // fifteen decimals that makes 326 characters, so 512 leaves room to spare.
    std::vector<char> buf(512);
    std::snprintf(buf.data(), buf.size(), "%.15f", m[i]);
    out += std::string("\n<") + names[i] + ">" + buf.data() + "</" + names[i] + ">";
  }
  return out + "</Position>";
}

// The "Exposition" subtree of a saved file.
std::string ExpositionOf(const std::string& text) {
  // The result starts with the line break before the tag, and covers only the first Exposition. It
  // is empty when a tag is missing, and since a search for an empty string succeeds at once, a
  // caller that searches for the result has to check it first.
  size_t begin = text.find("\n<Exposition");
  size_t end = text.find("</Exposition>");
  if (begin == std::string::npos || end == std::string::npos) return std::string();
  return text.substr(begin, end + std::strlen("</Exposition>") - begin);
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  // The search goes on one character after each hit, so overlapping matches count as well: "aa" is
  // found twice in "aaa".
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

class ProductStructureTest : public ExportTest {
 protected:
  // A failed ASSERT in a helper leaves only the helper. The test that called it goes on, and its
  // later checks then fail as well.
  void Begin() {
    int mode = 0;
    ASSERT_EQ(c.ps->BeginProductStructure(mode), S_OK);
  }
  // Begins and adds a Root assembly "R" without document.
  void BeginWithRoot() {
    Begin();
    int flag = -1;
    ASSERT_EQ(c.ps->AddAssembly("R", &flag, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
  }
  void TearDown() override {
    // Begin switches the numeric locale of the process, so a structure that a test left open is
    // ended here. The result is ignored, because some tests have ended theirs already or never
    // began one.
    c.ps->EndProductStructure();
    ExportTest::TearDown();
  }
};

TEST_F(ProductStructureTest, WorkedExampleThroughTheInterfaces) {
  Begin();
  int flag1 = -1, flag2 = -1, flag3 = -1;
  const VEKUnicodeString d1("/work/products/D1.asm"), d2("/work/parts/D2.VEKPart");
  // The first instance after Begin becomes the Root. Without an instance identifier it gets the
  // reference name and the counter, "A.1", and its Rep is written inside the Root itself.
  ASSERT_EQ(c.ps->AddAssembly("A", &flag1, &d1, nullptr, nullptr, nullptr, nullptr), S_OK);
  // Nothing but the Root has been added yet, so the attribute goes there. After an instance it
  // would go to that instance's Reference.
  ASSERT_EQ(c.ps->AddProductAttribute("N", "W", "T"), S_OK);
  // A quarter turn with three different translations, so a transposed matrix or mixed-up entries
  // would show in the text.
  const double m[12] = {0, -1, 0, 1, 0, 0, 0, 0, 1, 10, 20.5, -0.5};
  const VEKUnicodeString i1("I1"), k1("K1"), i2("I2"), k2("K2");
  // Both parts name the reference "P" and the same document. The file therefore gets two Child
  // elements, but one Reference, one Rep and one Document.
  ASSERT_EQ(c.ps->AddPart("P", &flag2, &d2, m, nullptr, &i1, &k1), S_OK);
  ASSERT_EQ(c.ps->AddPart("P", &flag3, &d2, m, nullptr, &i2, &k2), S_OK);
  ASSERT_EQ(c.ps->EndProductStructure(), S_OK);
  // The flags started at -1, so 0 proves that each call wrote its flag. The third is 0 although
  // the same document was passed just before.
  EXPECT_EQ(flag1, 0);
  EXPECT_EQ(flag2, 0);
  EXPECT_EQ(flag3, 0);

  const std::string text = Saved();
  // The Root's Rep and Attribute come before its instances, and the References follow the closed
  // Root. Line breaks stand before start tags only, and the attributes of an element are in
  // alphabetical order.
  const std::string expected =
      "\n<Exposition Version = \"0.2\">"
      "\n<Structure>"
      "\n<Root Identifier = \"A.1\" Name = \"A\">"
      "\n<Rep Identifier = \"Rep_id_/work/products/D1.asm\" Name = \"ORIGINAL_DATA\">"
      "\n<Shape Id = \"/work/products/D1.asm\" Type = \"asm\"/></Rep>"
      "\n<Attribute Name = \"N\" Type = \"T\" Value = \"W\"/>"
      "\n<Child Identifier = \"I1\" Name = \"K1\">" +
      PositionText(m) +
      "\n<RefLink Id = \"P\"/></Child>"
      "\n<Child Identifier = \"I2\" Name = \"K2\">" +
      PositionText(m) +
      "\n<RefLink Id = \"P\"/></Child></Root>"
      "\n<Reference Identifier = \"P\" Name = \"P\">"
      "\n<Rep Identifier = \"Rep_id_/work/parts/D2.VEKPart\" Name = \"DETAILED\">"
      "\n<Shape Id = \"/work/parts/D2.VEKPart\" Type = \"VEKPart\"/></Rep></Reference>"
      "</Structure></Exposition>";
  EXPECT_EQ(ExpositionOf(text), expected);
  EXPECT_NE(text.find("<Document FilePath = \"/work/products/D1.asm\" Identifier = "
                      "\"/work/products/D1.asm\" Name = \"D1\" SourceUuid = \"D1.asm\" Type = "
                      "\"Assembly\"/>"),
            std::string::npos);
  EXPECT_EQ(Count(text, "<Document FilePath = \"/work/parts/D2.VEKPart\""), 1u);
  EXPECT_NE(text.find("Name = \"D2\" SourceUuid = \"D2.VEKPart\" Type = \"Part\"/>"),
            std::string::npos);
  // rootDocumentId is the reference name "A": no Document carries it.
  EXPECT_NE(text.find("</Exposition></E-BOM>"), std::string::npos);
}

TEST_F(ProductStructureTest, LevelNamesAndTypesFollowTheExtension) {
  struct Level {
    const char* path;
    const char* name;
    const char* type;
  };
  // Letter case matters for some extensions: "stp" gives DETAILED but "STP" gives ORIGINAL_DATA. A
  // trailing number is skipped, so "b.stp.3" has the type "stp". A path without an extension still
  // gets a Rep, with empty name and type.
  const Level levels[] = {
      {"/s/a.qmx", "LIGHT", "qmx"},
      {"/s/a.slp", "LIGHT", "slp"},
      {"/s/a.PLXB", "DETAILED", "PLXB"},
      {"/s/a.igs", "DETAILED", "igs"},
      {"/s/a.VEKPart", "DETAILED", "VEKPart"},
      {"/s/a.VEKShape", "DETAILED", "VEKShape"},
      {"/s/a.stp", "DETAILED", "stp"},
      {"/s/a.step", "DETAILED", "step"},
      {"/s/a.STP", "ORIGINAL_DATA", "STP"},
      {"/s/a.pdf", "ORIGINAL_DATA", "pdf"},
      {"/s/b.stp.3", "DETAILED", "stp"},
      {"/s/noextension", "", ""},
  };
  BeginWithRoot();
  // No other instance has been added, so all these files become Reps of the Root.
  for (const Level& l : levels) ASSERT_EQ(c.ps->AddRepresentationFile(l.path, nullptr), S_OK);
  const std::string text = Saved();
  for (const Level& l : levels) {
    SCOPED_TRACE(l.path);
    EXPECT_NE(
        text.find(std::string("\n<Rep Identifier = \"Rep_id_") + l.path + "\" Name = \"" + l.name +
                  "\">\n<Shape Id = \"" + l.path + "\" Type = \"" + l.type + "\"/></Rep>"),
        std::string::npos);
    // Each representation file is also an "Unknown" document.
    EXPECT_NE(text.find(std::string("Identifier = \"") + l.path + "\""), std::string::npos);
  }
}

TEST_F(ProductStructureTest, RefusedArgumentsChangeNothing) {
  using Call = std::function<HRESULT(ExportComponent&)>;
  // The count 6 keeps the NUL in the path: four units of "/p/a", the NUL and "b". Cut at the NUL
  // it would be an ordinary path and the calls would succeed.
  const VEKUnicodeString id("X.1"), name("X"), withNul(std::u16string(u"/p/a\0b", 6));
  const VEKListValVEKUnicodeString empty;
  VEKListValVEKUnicodeString one, two;
  one.Append("a");
  two.Append("a");
  two.Append("b");
  const struct {
    const char* what;
    Call call;
  } cases[] = {
      {"AddAssembly without reference name",
       [](ExportComponent& x) {
         return x.ps->AddAssembly("", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
       }},
      {"AddPart with an unresolvable document path",
       [&](ExportComponent& x) {
         // The path has to be refused before the reference "P" is entered, or an unused Reference
         // would show up in the second file.
         return x.ps->AddPart("P", nullptr, &withNul, nullptr, nullptr, nullptr, nullptr);
       }},
      {"AddAssembly with an unresolvable issued-from path",
       [&](ExportComponent& x) {
         return x.ps->AddAssembly("S", nullptr, nullptr, nullptr, &withNul, nullptr, nullptr);
       }},
      {"AddProductAttribute with empty name",
       [](ExportComponent& x) { return x.ps->AddProductAttribute("", "v", "t"); }},
      {"AddProductAttribute with empty value",
       [](ExportComponent& x) { return x.ps->AddProductAttribute("n", "", "t"); }},
      {"AddCoordinateSystem with empty identifier",
       [&](ExportComponent& x) { return x.ps->AddCoordinateSystem("", name, kIdentity); }},
      {"AddCoordinateSystem with empty name",
       [&](ExportComponent& x) { return x.ps->AddCoordinateSystem(id, "", kIdentity); }},
      {"AddCoordinateSystem without position",
       [&](ExportComponent& x) { return x.ps->AddCoordinateSystem(id, name, nullptr); }},
      {"AddProductAttributes with lists of different lengths",
       [&](ExportComponent& x) { return x.ps->AddProductAttributes(one, two, nullptr); }},
      {"AddProductAttributes with a types list of another length",
       [&](ExportComponent& x) { return x.ps->AddProductAttributes(one, one, &two); }},
      {"AddDocumentAttributes with empty lists",
       [&](ExportComponent& x) { return x.ps->AddDocumentAttributes(empty, empty); }},
      {"AddDocumentAttributes with lists of different lengths",
       [&](ExportComponent& x) { return x.ps->AddDocumentAttributes(one, two); }},
      {"AddRepresentationFile with empty path",
       [](ExportComponent& x) { return x.ps->AddRepresentationFile("", nullptr); }},
      {"EndAssembly at the Root", [](ExportComponent& x) { return x.ps->EndAssembly(); }},
  };
  // Each case runs on a new component that holds only the Root "R". Saving just before and just
  // after the refused call and comparing the whole files reveals a half-added Document, Reference
  // or attribute, which the return value alone would not.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ExportComponent x;
    ASSERT_TRUE(x.Ok());
    int mode = 0;
    ASSERT_EQ(x.ps->BeginProductStructure(mode), S_OK);
    ASSERT_EQ(x.ps->AddAssembly("R", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
    const VEKUnicodeString before(Path("before.xml").c_str()), after(Path("after.xml").c_str());
    ASSERT_EQ(x.persist->Save(before), S_OK);
    EXPECT_EQ(k.call(x), E_FAIL);
    ASSERT_EQ(x.persist->Save(after), S_OK);
    EXPECT_EQ(VEKReadWholeFile(Path("before.xml")), VEKReadWholeFile(Path("after.xml")));
    x.ps->EndProductStructure();
  }
}

TEST_F(ProductStructureTest, OperationsWithoutEffect) {
  const VEKListValVEKUnicodeString empty;
  // Called before Begin on purpose: operations that need a structure answer E_FAIL here, so
  // E_NOTIMPL shows that the state is not even looked at.
  EXPECT_EQ(c.ps->AddInstanceAttribute("n", "v"), E_NOTIMPL);
  EXPECT_EQ(c.ps->AddInstanceAttributes(empty, empty), E_NOTIMPL);
  EXPECT_EQ(c.ps->AddExternalReference("/x"), E_NOTIMPL);
  EXPECT_EQ(c.ps->AddPublication("p"), E_NOTIMPL);
  EXPECT_EQ(c.ps->EndPublication(), E_NOTIMPL);
  EXPECT_EQ(c.ps->AddMaterial("m"), E_NOTIMPL);
  EXPECT_EQ(c.ps->Synchronize(), S_OK);
  // Empty lists add nothing and succeed for product attributes.
  BeginWithRoot();
  // AddDocumentAttributes differs here: it refuses two empty lists with E_FAIL.
  EXPECT_EQ(c.ps->AddProductAttributes(empty, empty, nullptr), S_OK);
}

TEST_F(ProductStructureTest, NestedAssembliesAndRepeatedInstanceIdentifiers) {
  BeginWithRoot();
  const VEKUnicodeString s1("S1.1"), s2("S2.1"), bolt("Bolt.1"), bolt2("Bolt.2");
  // AddAssembly opens the new instance, and what follows goes inside it until EndAssembly steps
  // back to the parent. AddPart opens nothing, so it needs no matching call.
  ASSERT_EQ(c.ps->AddAssembly("S", nullptr, nullptr, nullptr, nullptr, &s1, nullptr), S_OK);
  ASSERT_EQ(c.ps->AddPart("Bolt", nullptr, nullptr, nullptr, nullptr, &bolt, nullptr), S_OK);
  // The same identifier under the same parent: accepted, nothing added.
  ASSERT_EQ(c.ps->AddPart("Bolt", nullptr, nullptr, nullptr, nullptr, &bolt, nullptr), S_OK);
  ASSERT_EQ(c.ps->AddPart("Bolt", nullptr, nullptr, nullptr, nullptr, &bolt2, nullptr), S_OK);
  ASSERT_EQ(c.ps->EndAssembly(), S_OK);
  ASSERT_EQ(c.ps->AddAssembly("S", nullptr, nullptr, nullptr, nullptr, &s2, nullptr), S_OK);
  // The same identifier under another parent is a new instance.
  ASSERT_EQ(c.ps->AddPart("Bolt", nullptr, nullptr, nullptr, nullptr, &bolt, nullptr), S_OK);
  ASSERT_EQ(c.ps->EndAssembly(), S_OK);
  EXPECT_EQ(c.ps->EndAssembly(), E_FAIL);  // at the Root
  const std::string text = Saved();
  const std::string link = "\n<RefLink Id = \"Bolt\"/></Child>";
  // S1.1 and S2.1 each carry their own children, while "S" and "Bolt" have one Reference each, in
  // the order of first use. The References are empty because no document was given.
  const std::string expected =
      "\n<Root Identifier = \"R.1\" Name = \"R\">"
      "\n<Child Identifier = \"S1.1\" Name = \"S\">" +
      PositionText(kIdentity) +
      "\n<RefLink Id = \"S\"/>"
      "\n<Child Identifier = \"Bolt.1\" Name = \"Bolt\">" +
      PositionText(kIdentity) + link + "\n<Child Identifier = \"Bolt.2\" Name = \"Bolt\">" +
      PositionText(kIdentity) + link +
      "</Child>"
      "\n<Child Identifier = \"S2.1\" Name = \"S\">" +
      PositionText(kIdentity) +
      "\n<RefLink Id = \"S\"/>"
      "\n<Child Identifier = \"Bolt.1\" Name = \"Bolt\">" +
      PositionText(kIdentity) + link +
      "</Child></Root>"
      "\n<Reference Identifier = \"S\" Name = \"S\"/>"
      "\n<Reference Identifier = \"Bolt\" Name = \"Bolt\"/></Structure>";
  EXPECT_NE(text.find(expected), std::string::npos) << text;
}

TEST_F(ProductStructureTest, ARepeatedAssemblyInstanceKeepsEndAssemblyPaired) {
  BeginWithRoot();
  const VEKUnicodeString x("X"), b1("B.1"), b2("B.2"), n1("N.1");
  ASSERT_EQ(c.ps->AddAssembly("S", nullptr, nullptr, nullptr, nullptr, &x, nullptr), S_OK);
  ASSERT_EQ(c.ps->AddPart("Bolt", nullptr, nullptr, nullptr, nullptr, &b1, nullptr), S_OK);
  ASSERT_EQ(c.ps->EndAssembly(), S_OK);
  // The same assembly instance again: nothing added, its instances go inside
  // the existing Child and its EndAssembly returns to the Root.
  ASSERT_EQ(c.ps->AddAssembly("S", nullptr, nullptr, nullptr, nullptr, &x, nullptr), S_OK);
  ASSERT_EQ(c.ps->AddPart("Bolt", nullptr, nullptr, nullptr, nullptr, &b1, nullptr), S_OK);
  ASSERT_EQ(c.ps->AddPart("Bolt", nullptr, nullptr, nullptr, nullptr, &b2, nullptr), S_OK);
  ASSERT_EQ(c.ps->EndAssembly(), S_OK);
  // The part "Nut" shows where the calls have arrived. If the repeated AddAssembly had not opened
  // the existing instance, the EndAssembly above would have been refused at the Root, and B.2
  // would have been added beside X instead of inside it.
  ASSERT_EQ(c.ps->AddPart("Nut", nullptr, nullptr, nullptr, nullptr, &n1, nullptr), S_OK);
  EXPECT_EQ(c.ps->EndAssembly(), E_FAIL);  // at the Root
  const std::string text = Saved();
  const std::string expected =
      "\n<Root Identifier = \"R.1\" Name = \"R\">"
      "\n<Child Identifier = \"X\" Name = \"S\">" +
      PositionText(kIdentity) +
      "\n<RefLink Id = \"S\"/>"
      "\n<Child Identifier = \"B.1\" Name = \"Bolt\">" +
      PositionText(kIdentity) +
      "\n<RefLink Id = \"Bolt\"/></Child>"
      "\n<Child Identifier = \"B.2\" Name = \"Bolt\">" +
      PositionText(kIdentity) +
      "\n<RefLink Id = \"Bolt\"/></Child></Child>"
      "\n<Child Identifier = \"N.1\" Name = \"Nut\">" +
      PositionText(kIdentity) + "\n<RefLink Id = \"Nut\"/></Child></Root>";
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  // The four are X, B.1, B.2 and N.1. The repeated X and the repeated B.1 add none.
  EXPECT_EQ(Count(text, "<Child "), 4u);
}

TEST_F(ProductStructureTest, GeneratedIdentifiersCountPerComponent) {
  Begin();
  ASSERT_EQ(c.ps->AddAssembly("Top", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
  const VEKUnicodeString given("given"), empty("");
  ASSERT_EQ(c.ps->AddPart("P", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
  // A given identifier uses up no number: "Top" took 1 and "P" took 2, so the next generated one
  // is "Q.3".
  ASSERT_EQ(c.ps->AddPart("P", nullptr, nullptr, nullptr, nullptr, &given, nullptr), S_OK);
  // Empty texts count as not given. The identifier is generated and the name falls back to the
  // reference name.
  ASSERT_EQ(c.ps->AddPart("Q", nullptr, nullptr, nullptr, nullptr, &empty, &empty), S_OK);
  const std::string text = Saved();
  EXPECT_NE(text.find("<Root Identifier = \"Top.1\" Name = \"Top\">"), std::string::npos);
  EXPECT_NE(text.find("<Child Identifier = \"P.2\" Name = \"P\">"), std::string::npos);
  EXPECT_NE(text.find("<Child Identifier = \"given\" Name = \"P\">"), std::string::npos);
  EXPECT_NE(text.find("<Child Identifier = \"Q.3\" Name = \"Q\">"), std::string::npos);
}

TEST_F(ProductStructureTest, RootFromAPartTakesNoChildren) {
  Begin();
  // A Root made by AddPart is no assembly, so nothing is open. Further instances are refused, and
  // so is EndAssembly.
  ASSERT_EQ(c.ps->AddPart("Single", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(c.ps->AddPart("P", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(c.ps->AddAssembly("S", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(c.ps->EndAssembly(), E_FAIL);
  // Attributes still go to the Root.
  EXPECT_EQ(c.ps->AddProductAttribute("mass", "2", "Double"), S_OK);
  const std::string text = Saved();
  // The Structure ends right after the Root, so the refused "P" and "S" left neither a Child nor a
  // Reference.
  EXPECT_NE(text.find("<Root Identifier = \"Single.1\" Name = \"Single\">\n<Attribute Name = "
                      "\"mass\" Type = \"Double\" Value = \"2\"/></Root></Structure>"),
            std::string::npos)
      << text;
}

TEST_F(ProductStructureTest, InstancesNeedABegunProductStructure) {
  // Without BeginProductStructure there is no Structure to add to.
  EXPECT_EQ(c.ps->AddAssembly("A", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(c.ps->AddCoordinateSystem("CS", "CS", kIdentity), E_FAIL);
  EXPECT_EQ(c.ps->AddProductAttribute("n", "v", "t"), E_FAIL);
  // The refused calls did not even create an Exposition: the E-BOM element is still empty.
  EXPECT_EQ(Saved(), std::string(kHeader) + "\n<E-BOM " + kRootAttributes + "/>\n\n");
}

TEST_F(ProductStructureTest, ASecondBeginStartsAnEmptyExposition) {
  BeginWithRoot();
  ASSERT_EQ(c.ps->AddPart("Old", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
  // The first Exposition has not been saved, so it has no place in the document yet and this Begin
  // drops it. One that a save has placed stays, as the next test shows.
  Begin();
  ASSERT_EQ(c.ps->AddAssembly("New", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
  const std::string text = Saved();
  EXPECT_EQ(Count(text, "<Exposition "), 1u);
  EXPECT_EQ(text.find("Old"), std::string::npos);
  // The counter runs on across Begin: "R" took 1 and "Old" took 2, so the new Root is "New.3".
  EXPECT_NE(text.find("<Structure>\n<Root Identifier = \"New.3\" Name = \"New\"/></Structure>"),
            std::string::npos)
      << text;
}

TEST_F(ProductStructureTest, ASecondBeginLeavesNothingPointingIntoTheFirst) {
  BeginWithRoot();
  // This save places the first Exposition in the document, which is what makes it outlast the
  // second Begin. The text is kept to compare with the later file.
  const std::string first = ExpositionOf(Saved("first.xml"));
  ASSERT_NE(first.find("<Root Identifier = \"R.1\" Name = \"R\"/>"), std::string::npos);
  Begin();
  // Before the new Root there is nothing to add to.
  EXPECT_EQ(c.ps->AddProductAttribute("n", "v", "t"), E_FAIL);
  EXPECT_EQ(c.ps->AddRepresentationFile("/p/early.pdf", nullptr), E_FAIL);
  // A Root from a part takes no children, as after the first Begin.
  ASSERT_EQ(c.ps->AddPart("Single", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
  // "R" was an open assembly before the second Begin. Were it still the open one, this part would
  // be accepted as its child.
  EXPECT_EQ(c.ps->AddPart("P", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(c.ps->EndAssembly(), E_FAIL);
  // The Exposition the first save placed is written unchanged beside the new one.
  const std::string text = Saved();
  // The first Exposition must appear character for character, so a stray addition to the old Root
  // would break the match.
  EXPECT_NE(text.find(first), std::string::npos) << text;
  EXPECT_NE(text.find("<Structure>\n<Root Identifier = \"Single.2\" Name = \"Single\"/>"
                      "</Structure>"),
            std::string::npos)
      << text;
  EXPECT_EQ(Count(text, "<Exposition "), 2u);
}

// The numbers of a Position are written by the component at save time: an
// Exposition that an earlier save placed keeps them after a new Begin, and
// every writer of the document (the tech-object save without a document of
// its own writes the same one) writes them.
TEST_F(ProductStructureTest, PositionsOfAnEarlierExpositionAreWrittenByEverySave) {
  BeginWithRoot();
  const double m[12] = {0, -1, 0, 1, 0, 0, 0, 0, 1, 10, 20.5, -0.5};
  const VEKUnicodeString id("first");
  ASSERT_EQ(c.ps->AddPart("P", nullptr, nullptr, m, nullptr, &id, nullptr), S_OK);
  const std::string first = ExpositionOf(Saved("first.xml"));
  ASSERT_NE(first.find(PositionText(m)), std::string::npos) << first;
  Begin();
  ASSERT_EQ(c.ps->AddAssembly("New", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(c.ps->AddPart("Q", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
  const std::string text = Saved();
  EXPECT_NE(text.find(first), std::string::npos) << text;
  // One Position belongs to "P" in the old Exposition and one to "Q" in the new. A Root is written
  // without one, and only "Q", added with a null position, has the identity numbers.
  EXPECT_EQ(Count(text, "<Position>"), 2u);
  EXPECT_EQ(Count(text, PositionText(kIdentity)), 1u);
  ASSERT_EQ(c.tech->SaveTechObjectDocument(VEKUnicodeString(Path("tech.xml").c_str())), S_OK);
  // The whole files are compared, so both ways of saving must agree on everything and not just on
  // the positions.
  EXPECT_EQ(VEKReadWholeFile(Path("tech.xml")), text);
}

// The instances are held outside the DOM and written after the Root's own
// children, in pieces: a deep chain with many parts at its end (far more
// text than one piece) is written whole and in order, by every save, also
// after instances were added to it since the last one. Identifiers that
// differ only after a NUL are different instances written alike.
TEST_F(ProductStructureTest, ManyNestedInstancesAreWrittenWholeByEverySave) {
  BeginWithRoot();
  ASSERT_EQ(c.ps->AddProductAttribute("N", "V", "T"), S_OK);
  // One Position takes at least 346 characters here, so the 340 instances come to well over
  // 100,000.
  const int depth = 40, parts = 300;
  std::string expected = "\n<Attribute Name = \"N\" Type = \"T\" Value = \"V\"/>";
  for (int d = 0; d < depth; ++d) {
    const VEKUnicodeString id(("A" + std::to_string(d)).c_str());
    ASSERT_EQ(c.ps->AddAssembly("S", nullptr, nullptr, nullptr, nullptr, &id, nullptr), S_OK);
    // The Child is left open on purpose. Its end tag follows only after all the deeper instances
    // and is collected in closing.
    expected += "\n<Child Identifier = \"A" + std::to_string(d) + "\" Name = \"S\">" +
                PositionText(kIdentity) + "\n<RefLink Id = \"S\"/>";
  }
  for (int k = 0; k < parts; ++k) {
    // Each part has its own translation, so a lost, repeated or swapped piece would show. Dividing
    // by 3 also gives values with no exact decimal form.
    const double m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5 * k, -1.0 * k, k / 3.0};
    const VEKUnicodeString id(("P" + std::to_string(k)).c_str());
    ASSERT_EQ(c.ps->AddPart("B", nullptr, nullptr, m, nullptr, &id, nullptr), S_OK);
    expected += "\n<Child Identifier = \"P" + std::to_string(k) + "\" Name = \"B\">" +
                PositionText(m) + "\n<RefLink Id = \"B\"/></Child>";
  }
  std::string closing;
  for (int d = 0; d < depth; ++d) closing += "</Child>";
  const std::string first = Saved("first.xml");
  // Saved while all forty assemblies are still open, so the writer has to supply the end tags
  // without having seen an EndAssembly.
  EXPECT_NE(first.find("\n<Root Identifier = \"R.1\" Name = \"R\">" + expected + closing +
                       "</Root>\n<Reference Identifier = \"S\""),
            std::string::npos);
  // Two more at the end of the chain, then one at the top.
  std::u16string units = u"Z";
  // The NUL is appended by itself, because a string made from a plain literal would end at it. The
  // two identifiers are then Z, NUL, 1 and Z, NUL, 2.
  units += u'\0';
  const VEKUnicodeString z1(units + u"1"), z2(units + u"2"), top("T");
  ASSERT_EQ(c.ps->AddPart("B", nullptr, nullptr, nullptr, nullptr, &z1, nullptr), S_OK);
  ASSERT_EQ(c.ps->AddPart("B", nullptr, nullptr, nullptr, nullptr, &z2, nullptr), S_OK);
  // Each call steps up one level, so exactly forty lead from the end of the chain to the Root,
  // where "T" is added.
  for (int d = 0; d < depth; ++d) ASSERT_EQ(c.ps->EndAssembly(), S_OK);
  ASSERT_EQ(c.ps->AddPart("B", nullptr, nullptr, nullptr, nullptr, &top, nullptr), S_OK);
  const std::string z = "\n<Child Identifier = \"Z\" Name = \"B\">" + PositionText(kIdentity) +
                        "\n<RefLink Id = \"B\"/></Child>";
  const std::string t = "\n<Child Identifier = \"T\" Name = \"B\">" + PositionText(kIdentity) +
                        "\n<RefLink Id = \"B\"/></Child>";
  const std::string second = Saved("second.xml");
  // The same text appears twice in a row: both identifiers are written as "Z", yet the second was
  // not taken for a repeat. "T" comes after the closed chain.
  EXPECT_NE(second.find(expected + z + z + closing + t + "</Root>"), std::string::npos);
}

// Instance and attribute texts are written escaped, and end, as a DOM
// attribute ends, at a NUL unit.
TEST_F(ProductStructureTest, InstanceAndAttributeTextsAreEscaped) {
  BeginWithRoot();
  const std::u16string raw = std::u16string(u"a\"&<>\t\n\rb") + u'\0' + u"tail";
  const VEKUnicodeString text(raw);
  // One text serves as reference name, instance identifier and instance name, so a single Child
  // shows the escaping in all three places.
  ASSERT_EQ(c.ps->AddPart(text, nullptr, nullptr, nullptr, nullptr, &text, &text), S_OK);
  ASSERT_EQ(c.ps->AddProductAttribute(text, text, text), S_OK);
  // Tab, line feed and carriage return have to be written as character references, because an XML
  // parser turns the plain characters in an attribute value into spaces.
  const std::string escaped = "a&quot;&amp;&lt;&gt;&#9;&#10;&#13;b";
  const std::string saved = Saved();
  EXPECT_NE(saved.find("\n<Child Identifier = \"" + escaped + "\" Name = \"" + escaped + "\">" +
                       PositionText(kIdentity) + "\n<RefLink Id = \"" + escaped + "\"/></Child>"),
            std::string::npos)
      << saved;
  EXPECT_NE(saved.find("\n<Attribute Name = \"" + escaped + "\" Type = \"" + escaped +
                       "\" Value = \"" + escaped + "\"/>"),
            std::string::npos)
      << saved;
  // The part after the NUL must not appear anywhere in the file, including the Reference.
  EXPECT_EQ(saved.find("tail"), std::string::npos);
}

TEST_F(ProductStructureTest, PositionTextsAreWrittenWhole) {
  BeginWithRoot();
  // The large values test the length of the text, up to 309 digits before the point. The small
  // ones test rounding: 1e-20 becomes all zeros, the negative denormal keeps its minus sign, and
  // 5e-16 lies at the edge of half a unit in the last decimal.
  const double m[12] = {1e300,
                        -1e308,
                        std::numeric_limits<double>::max(),
                        -std::numeric_limits<double>::denorm_min(),
                        std::numeric_limits<double>::min(),
                        -0.5,
                        1e-20,
                        123456789.123456789,
                        -0.0,
                        5e-16,
                        1e110,
                        0.1};
  const VEKUnicodeString id("big");
  ASSERT_EQ(c.ps->AddPart("P", nullptr, nullptr, m, nullptr, &id, nullptr), S_OK);
  const std::string text = Saved();
  // The expected text comes from snprintf, so each number has to agree with the C library digit
  // for digit.
  EXPECT_NE(text.find(PositionText(m)), std::string::npos) << text;
  EXPECT_NE(text.find("<V6>-0.500000000000000</V6>"), std::string::npos);
  // Whole numbers, written by a shorter road up to 1e15, and their edges.
  const double whole[12] = {0.0, -0.0, 1, -1, 999999999999999.0, -999999999999999.0,
                            1e15, -1e15, 9007199254740992.0, 4503599627370497.0, 3.0 / 3.0,
                            -123456};
  const VEKUnicodeString wholeId("whole");
  ASSERT_EQ(c.ps->AddPart("P", nullptr, nullptr, whole, nullptr, &wholeId, nullptr), S_OK);
  const std::string wholeText = Saved("whole.xml");
  EXPECT_NE(wholeText.find(PositionText(whole)), std::string::npos) << wholeText;
  // -0.0 compares equal to 0.0, so a writer that goes by the value alone would lose the sign that
  // "%.15f" keeps.
  EXPECT_NE(wholeText.find("<V2>-0.000000000000000</V2>"), std::string::npos);
  EXPECT_NE(wholeText.find("<V5>999999999999999.000000000000000</V5>"), std::string::npos);
  // Fractions below 2^52, written from their exact product with 10^15 in
  // integers, and the edges of that road: ties at the sixteenth decimal
  // (to even), a fraction past 2^52 and one just below 2^50, the smallest
  // value it takes (2^-75) and the first it leaves (2^-76), negative ones
  // that round to zero.
  const double fractions[12] = {std::ldexp(1, -16),       std::ldexp(3, -16),
                                -std::ldexp(5, -17),      std::ldexp(1, 52) + 0.5,
                                1e15 + 0.125,             std::ldexp(1, -75),
                                -std::ldexp(1, -76),      -std::ldexp(1, -60),
                                1.0 / 3,                  -2.0 / 3,
                                0.1,                      -123456.789};
  const VEKUnicodeString fractionsId("fractions");
  ASSERT_EQ(c.ps->AddPart("P", nullptr, nullptr, fractions, nullptr, &fractionsId, nullptr), S_OK);
  const std::string fractionsText = Saved("fractions.xml");
  EXPECT_NE(fractionsText.find(PositionText(fractions)), std::string::npos) << fractionsText;
  // Two to the power -16 is 0.0000152587890625, an exact tie at the sixteenth decimal. The digit
  // before it, 2, is even and stays. Three times that is 0.0000457763671875, where the odd 7 goes
  // up to 8.
  EXPECT_NE(fractionsText.find("<V1>0.000015258789062</V1>"), std::string::npos);
  EXPECT_NE(fractionsText.find("<V2>0.000045776367188</V2>"), std::string::npos);
}

TEST_F(ProductStructureTest, ProductAttributes) {
  BeginWithRoot();
  // An empty type is accepted and written as an empty Type, whereas an empty name or value is
  // refused.
  EXPECT_EQ(c.ps->AddProductAttribute("colour", "red", ""), S_OK);
  EXPECT_EQ(c.ps->AddProductAttribute("colour", "blue", ""), E_FAIL);  // first one stays
  VEKListValVEKUnicodeString names, values, types;
  for (const char* n : {"a", "b", "c"}) names.Append(n);
  for (const char* v : {"1", "", "3"}) values.Append(v);
  for (const char* t : {"Integer", "Integer", "String"}) types.Append(t);
  // The second entry has an empty value and is refused, but the call goes on to the third. So "a"
  // and "c" are written although the result is E_FAIL, and a caller must not take that result to
  // mean that nothing was added.
  EXPECT_EQ(c.ps->AddProductAttributes(names, values, &types), E_FAIL);
  const std::string text = Saved();
  EXPECT_NE(text.find("<Root Identifier = \"R.1\" Name = \"R\">"
                      "\n<Attribute Name = \"colour\" Type = \"\" Value = \"red\"/>"
                      "\n<Attribute Name = \"a\" Type = \"Integer\" Value = \"1\"/>"
                      "\n<Attribute Name = \"c\" Type = \"String\" Value = \"3\"/></Root>"),
            std::string::npos)
      << text;
}

TEST_F(ProductStructureTest, CoordinateSystemsShareOneReference) {
  BeginWithRoot();
  const double m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7};
  // The first argument becomes the Child's Identifier and the second its Name. The caller gives no
  // reference name: the instances all link to "CoordSysReference".
  ASSERT_EQ(c.ps->AddCoordinateSystem("CS.1", "Origin", m), S_OK);
  ASSERT_EQ(c.ps->AddCoordinateSystem("CS.2", "Axis", kIdentity), S_OK);
  // The attribute goes to the Reference of the instance added last. Here that is the shared one,
  // so it describes "CS.1" as well as "CS.2".
  ASSERT_EQ(c.ps->AddProductAttribute("kind", "csys", "String"), S_OK);
  const std::string text = Saved();
  EXPECT_NE(text.find("\n<Child Identifier = \"CS.1\" Name = \"Origin\">" + PositionText(m) +
                      "\n<RefLink Id = \"CoordSysReference\"/></Child>"
                      "\n<Child Identifier = \"CS.2\" Name = \"Axis\">" +
                      PositionText(kIdentity) +
                      "\n<RefLink Id = \"CoordSysReference\"/></Child></Root>"
                      "\n<Reference Identifier = \"CoordSysReference\" Name = "
                      "\"CoordSysReference\">"
                      "\n<Attribute Name = \"kind\" Type = \"String\" Value = \"csys\"/>"
                      "</Reference></Structure>"),
            std::string::npos)
      << text;
}

TEST_F(ProductStructureTest, OneRepPerFileAndReference) {
  BeginWithRoot();
  const VEKUnicodeString doc("/p/gear.VEKPart"), other("/p/gear2.VEKPart");
  const VEKUnicodeString i1("G.1"), i2("G.2"), j1("H.1");
  ASSERT_EQ(c.ps->AddPart("Gear", nullptr, &doc, nullptr, nullptr, &i1, nullptr), S_OK);
  // A second instance with the same file adds a Child but no second Rep, and the explicit
  // AddRepresentationFile after it succeeds without adding one either.
  ASSERT_EQ(c.ps->AddPart("Gear", nullptr, &doc, nullptr, nullptr, &i2, nullptr), S_OK);
  ASSERT_EQ(c.ps->AddRepresentationFile(doc, nullptr), S_OK);
  // Reps are kept per reference, so the same file gets a Rep under "Other" too. The next call then
  // adds its file there, as "Other" is now the current reference.
  ASSERT_EQ(c.ps->AddPart("Other", nullptr, &doc, nullptr, nullptr, &j1, nullptr), S_OK);
  ASSERT_EQ(c.ps->AddRepresentationFile(other, nullptr), S_OK);
  const std::string text = Saved();
  const std::string rep =
      "\n<Rep Identifier = \"Rep_id_/p/gear.VEKPart\" Name = \"DETAILED\">"
      "\n<Shape Id = \"/p/gear.VEKPart\" Type = \"VEKPart\"/></Rep>";
  EXPECT_NE(text.find("\n<Reference Identifier = \"Gear\" Name = \"Gear\">" + rep + "</Reference>"),
            std::string::npos);
  EXPECT_NE(text.find("\n<Reference Identifier = \"Other\" Name = \"Other\">" + rep +
                      "\n<Rep Identifier = \"Rep_id_/p/gear2.VEKPart\""),
            std::string::npos)
      << text;
  // Five calls passed a path but only two paths differ, and a Document is written once for each
  // path in the whole file.
  EXPECT_EQ(Count(text, "<Document "), 2u);
}

TEST_F(ProductStructureTest, RepresentationFileBeforeTheRootWritesOnlyTheDocument) {
  Begin();
  // The document is entered before the missing Root is noticed, so this E_FAIL leaves something
  // behind: the Document is in the saved file, but no Rep is.
  EXPECT_EQ(c.ps->AddRepresentationFile("/p/early.pdf", nullptr), E_FAIL);
  const std::string text = Saved();
  EXPECT_NE(text.find("<Document FilePath = \"/p/early.pdf\" Identifier = \"/p/early.pdf\" "
                      "Name = \"early\" SourceUuid = \"early.pdf\" Type = \"Unknown\"/>"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("<Rep "), std::string::npos);
}

TEST_F(ProductStructureTest, NullAlreadyExportedFlagIsAccepted) {
  Begin();
  const VEKUnicodeString doc("/p/top.asm");
  EXPECT_EQ(c.ps->AddAssembly("Top", nullptr, &doc, nullptr, nullptr, nullptr, nullptr), S_OK);
  // The same document is passed a second time, again with nowhere to put the flag. The identifier
  // "P.2" in the file shows that the part was added all the same.
  EXPECT_EQ(c.ps->AddPart("P", nullptr, &doc, nullptr, nullptr, nullptr, nullptr), S_OK);
  EXPECT_NE(Saved().find("<Child Identifier = \"P.2\""), std::string::npos);
}

}  // namespace
