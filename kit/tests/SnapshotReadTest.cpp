// ModelSnapshot::Read (straight from the parse) against ModelSnapshot::Load
// (the module's loader and the copy of its model): the same snapshot, field
// by field, over every E-BOM file of the source tree's tests and a table of
// the reader's own ways (objects named twice, links to what comes later,
// the state an element leaves behind); and the same refusals.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VEKPexLoadTally.h"
#include "VEKTestFiles.h"
#include "VEKXMLParser.h"
#include "ebomkit/ModelSnapshot.h"
#include "ebomkit/ReadingInput.h"

namespace {

using ebomkit::ModelSnapshot;

// Compares the raw bytes, not the numbers with ==, so that the sign of a zero counts: a
// translation read as -0.0 on one side and 0.0 on the other is a difference here, though == would
// call the two equal.
bool SameBits(const ebom::Position& a, const ebom::Position& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Order counts: attribute i of one list is held against attribute i of the other, so the same
// attributes in another order fail.
void ExpectSameAttributes(const std::vector<ebom::Attribute>& a, const std::vector<ebom::Attribute>& b,
                          const std::string& where) {
  // The sizes must agree before the loop, which indexes b by a's size. In a helper like this
  // ASSERT ends only the helper; the caller goes on with its next comparison.
  ASSERT_EQ(a.size(), b.size()) << where;
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].name, b[i].name) << where << " attribute " << i;
    EXPECT_EQ(a[i].value, b[i].value) << where << " attribute " << i;
    EXPECT_EQ(a[i].type, b[i].type) << where << " attribute " << i;
  }
}

// Two absent links are the same, a link on one side only is a difference, and two present links
// are compared by all four texts.
void ExpectSameLink(const std::optional<ebom::ObjectLink>& a, const std::optional<ebom::ObjectLink>& b,
                    const std::string& where) {
  // Once this holds, the test of a alone speaks for both sides, and b may be dereferenced below
  // without a test of its own.
  ASSERT_EQ(a.has_value(), b.has_value()) << where;
  if (!a) return;
  EXPECT_EQ(a->id, b->id) << where;
  EXPECT_EQ(a->sourceId, b->sourceId) << where;
  EXPECT_EQ(a->relativeId, b->relativeId) << where;
  EXPECT_EQ(a->type, b->type) << where;
}

// Works as ExpectSameLink does: presence first, then the fields, so that neither optional is
// dereferenced while empty.
void ExpectSameData(const std::optional<ebom::Data>& a, const std::optional<ebom::Data>& b, const std::string& where) {
  ASSERT_EQ(a.has_value(), b.has_value()) << where;
  if (!a) return;
  EXPECT_EQ(a->application, b->application) << where;
  EXPECT_EQ(a->data, b->data) << where;
}

// Walks the four registries in turn, each by index. Links between entries (pointsTo, issuedFrom,
// reference, children, root) are compared as the values stored, which are positions in these
// registries; the reading must therefore add entries in the loader's order, not merely find the
// same ones.
void ExpectSame(const ModelSnapshot& read, const ModelSnapshot& loaded, const std::string& file) {
  EXPECT_EQ(read.root, loaded.root) << file;
  // A differing count ends the whole comparison of this file: the loops below index both snapshots
  // by the read one's size.
  ASSERT_EQ(read.documents.size(), loaded.documents.size()) << file;
  for (size_t i = 0; i < read.documents.size(); ++i) {
    const ebomkit::ModelDocument &a = read.documents[i], &b = loaded.documents[i];
    const std::string where = file + " document " + std::to_string(i);
    EXPECT_EQ(a.id, b.id) << where;
    EXPECT_EQ(a.name, b.name) << where;
    EXPECT_EQ(a.path, b.path) << where;
    EXPECT_EQ(a.type, b.type) << where;
    EXPECT_EQ(a.sourceUuid, b.sourceUuid) << where;
    EXPECT_EQ(a.exposition, b.exposition) << where;
    EXPECT_EQ(a.pointsTo, b.pointsTo) << where;
    EXPECT_EQ(a.issuedFrom, b.issuedFrom) << where;
    ExpectSameAttributes(a.attributes, b.attributes, where);
    // Compares the lookup by identifier as well as the lists, since a snapshot could hold equal
    // documents and still answer FindDocument differently. Both sides must give the same answer;
    // it is not required to be i.
    EXPECT_EQ(read.FindDocument(a.id), loaded.FindDocument(b.id)) << where;
  }
  ASSERT_EQ(read.references.size(), loaded.references.size()) << file;
  for (size_t i = 0; i < read.references.size(); ++i) {
    const ebomkit::ModelReference &a = read.references[i], &b = loaded.references[i];
    const std::string where = file + " reference " + std::to_string(i);
    EXPECT_EQ(a.id, b.id) << where;
    EXPECT_EQ(a.name, b.name) << where;
    ExpectSameAttributes(a.attributes, b.attributes, where);
    ASSERT_EQ(a.reps.size(), b.reps.size()) << where;
    for (size_t k = 0; k < a.reps.size(); ++k) {
      EXPECT_EQ(a.reps[k].identifier, b.reps[k].identifier) << where;
      EXPECT_EQ(a.reps[k].name, b.reps[k].name) << where;
      // The shape's presence is settled before its fields are touched; a rep without a shape on
      // both sides passes with nothing further to compare.
      ASSERT_EQ(a.reps[k].shape.has_value(), b.reps[k].shape.has_value()) << where;
      if (a.reps[k].shape) {
        EXPECT_EQ(a.reps[k].shape->id, b.reps[k].shape->id) << where;
        EXPECT_EQ(a.reps[k].shape->type, b.reps[k].shape->type) << where;
      }
    }
  }
  ASSERT_EQ(read.components.size(), loaded.components.size()) << file;
  for (size_t i = 0; i < read.components.size(); ++i) {
    const ebomkit::ModelComponent &a = read.components[i], &b = loaded.components[i];
    const std::string where = file + " component " + std::to_string(i);
    EXPECT_EQ(a.id, b.id) << where;
    EXPECT_EQ(a.name, b.name) << where;
    // Goes through SameBits rather than EXPECT_EQ, so a failure names the component but does not
    // print the two positions.
    EXPECT_TRUE(SameBits(a.position, b.position)) << where;
    EXPECT_EQ(a.reference, b.reference) << where;
    EXPECT_EQ(a.children, b.children) << where;
  }
  ASSERT_EQ(read.appObjects.size(), loaded.appObjects.size()) << file;
  for (size_t i = 0; i < read.appObjects.size(); ++i) {
    const ebom::TechObject &a = read.appObjects[i], &b = loaded.appObjects[i];
    const std::string where = file + " object " + std::to_string(i);
    EXPECT_EQ(a.id, b.id) << where;
    EXPECT_EQ(a.name, b.name) << where;
    EXPECT_EQ(a.application, b.application) << where;
    ExpectSameLink(a.owner, b.owner, where);
    ASSERT_EQ(a.data.size(), b.data.size()) << where;
    // The sizes were asserted equal on the line before, so k is valid for both lists.
    for (size_t k = 0; k < a.data.size(); ++k) ExpectSameData(a.data[k], b.data[k], where);
    ExpectSameAttributes(a.attributes, b.attributes, where);
    ASSERT_EQ(a.ptdLinks.size(), b.ptdLinks.size()) << where;
    for (size_t k = 0; k < a.ptdLinks.size(); ++k) {
      EXPECT_EQ(a.ptdLinks[k].name, b.ptdLinks[k].name) << where;
      EXPECT_EQ(a.ptdLinks[k].pointedObject, b.ptdLinks[k].pointedObject) << where;
      ExpectSameData(a.ptdLinks[k].data, b.ptdLinks[k].data, where);
      ExpectSameLink(a.ptdLinks[k].docLink, b.ptdLinks[k].docLink, where);
    }
  }
}

// What each way gives: the snapshot, or the message of its refusal.
struct Outcome {
  // Stays empty when the way refused; refusal then holds the message. After a success refusal is
  // the empty text, so two successes also compare equal there.
  std::optional<ModelSnapshot> snapshot;
  std::string refusal;
};

// Runs way once and turns a ToolError into a value, so that two refusals can be compared like two
// snapshots. Any other exception passes through and fails the test, as it is no refusal.
template <class Way>
Outcome Take(Way way) {
  Outcome o;
  try {
    o.snapshot = way();
  } catch (const ebomkit::ToolError& e) {
    o.refusal = e.what();
  }
  return o;
}

// Takes the file both ways without expecting success from either: a file that both refuse in the
// same words passes, and so does one that both accept with equal snapshots. One refusing what the
// other accepts fails.
void ExpectSameOutcome(const std::string& file) {
  const Outcome read = Take([&] { return ModelSnapshot::Read(file, false); });
  const Outcome loaded = Take([&] { return ModelSnapshot::Load(file, false); });
  EXPECT_EQ(read.refusal, loaded.refusal) << file;
  // Guards the dereference of loaded.snapshot below, where only the read side is tested.
  ASSERT_EQ(read.snapshot.has_value(), loaded.snapshot.has_value()) << file;
  if (read.snapshot) ExpectSame(*read.snapshot, *loaded.snapshot, file);
}

// The parser is initialized once for the suite, before its first test, because all the tests
// parse. The directory is an ordinary member, so each test works with an object of its own.
class SnapshotReadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { VEKXMLParser::Initialize(); }
  VEKScratchDir dir_{"ebom-snapshot-read"};
};

TEST_F(SnapshotReadTest, SameAsTheLoaderOverTheTreesFiles) {
  size_t files = 0;
  for (const char* folder : {"kit/tests/data", "import/tests/data", "clientapi/tests/data", "export/tests/data",
                             "fuzz/regressions", "fuzz/seeds", "tools/tests"}) {
    const std::filesystem::path root = std::filesystem::path(EBOM_SOURCE_DIR) / folder;
    // A folder missing from this tree is passed over, not reported; the count at the end keeps the
    // test from passing on next to nothing.
    if (!std::filesystem::exists(root)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      // The recursive walk also yields the directories themselves, which cannot be read as files.
      if (!entry.is_regular_file()) continue;
      const std::string name = entry.path().filename().string();
      // Takes files ending in .xml and, whatever their ending, those whose name starts with
      // "crash-". rfind from position 0 can only match at the start, so "my-crash-1" without .xml
      // is left out.
      if (entry.path().extension() != ".xml" && name.rfind("crash-", 0) != 0) continue;
      ExpectSameOutcome(entry.path().string());
      ++files;
    }
  }
  // At least 31 files must have been compared, so that a wrong source directory or moved folders
  // show as a failure.
  EXPECT_GT(files, 30u);
}

// Files in the export's layout that the read takes itself (the loader's
// tally of the file before stays as it was), each showing one way of the
// reader.
TEST_F(SnapshotReadTest, SameAsTheLoaderForEachWayOfTheReader) {
  // Opens the E-BOM element and leaves it open; the loop adds the body and the closing tag, so
  // each body holds only what stands inside.
  const std::string head = "<?xml version=\"1.0\"?>\n<E-BOM Version=\"0.2\">\n";
  // Gives three of the twelve numbers, which leaves the others to the default of each way, and a
  // negative zero in T3 that only a comparison by bits can check.
  const std::string p = "<Position><V1>0.5</V1><T1>-2.000</T1><T3>-0.000</T3></Position>";
  // The name is not part of the file; it labels the failure messages, where the file path would be
  // the same for every case.
  const struct {
    const char* name;
    std::string body;
  } cases[] = {
      {"reference named again takes the later name",
       "<Reference Identifier=\"A\" Name=\"first\"/><Reference Identifier=\"A\" Name=\"second\"/>"
       "<Reference Identifier=\"A\"/>"},
      {"a RefLink adds the reference it names where it stands",
       "<Structure><Root Identifier=\"R\" Name=\"R\"><Child Identifier=\"c\" Name=\"c\">" + p +
           "<RefLink Id=\"Later\"/></Child><Child Identifier=\"d\"><RefLink Id=\"\"/><RefLink Id=\"R\"/></Child>"
           "</Root></Structure><Reference Identifier=\"Later\" Name=\"L\"/>"},
      {"attributes of one name take the first one's type",
       "<Reference Identifier=\"A\" Name=\"A\"><Attribute Name=\"x\" Value=\"1\" Type=\"Integer\"/>"
       "<Attribute Name=\"y\" Value=\"2\"/><Attribute Name=\"x\" Value=\"3\" Type=\"Double\"/></Reference>"},
      {"a Root whose identifier an earlier instance has takes that instance",
       "<Structure><Root Identifier=\"R\" Name=\"R\"><Child Identifier=\"S\" Name=\"s\"/></Root></Structure>"
       "<Structure><Root Identifier=\"S\" Name=\"other\"><Child Identifier=\"t\"/></Root></Structure>"},
      {"a Position after an instance's end is its parent's",
       "<Structure><Root Identifier=\"R\" Name=\"R\"><Child Identifier=\"a\"/>" + p + "</Root></Structure>"},
      {"documents: found again, linked before they come, issued from, exposition",
       "<Document Identifier=\"d1\" Name=\"one\" FilePath=\"/d1\" Type=\"Part\" SourceUuid=\"u\">"
       "<PointsTo><DocLink Id=\"d2\" Type=\"Drawing\"/></PointsTo><PointsTo><DocLink Id=\"d2\"/></PointsTo>"
       "<DocLink Id=\"\" Type=\"x\"/><DocLink Type=\"none\"/><Exposition/>"
       "<IssuedFrom><DocLink Id=\"d3\" Type=\"model\"/><Attribute Name=\"Rev\" Value=\"B\" Type=\"Integer\"/>"
       "</IssuedFrom><Attribute Name=\"outside\" Value=\"v\"/></Document>"
       "<Document Identifier=\"d2\" Name=\"two\"/><Document Name=\"no id\"/><Document Identifier=\"d1\" Type=\"Assembly\"/>"},
      {"reps and shapes, a Shape after a later Reference goes to the last rep",
       "<Reference Identifier=\"A\" Name=\"A\"><Rep Identifier=\"r1\" Name=\"ORIGINAL_DATA\"><Shape Id=\"/a\" Type=\"T\"/>"
       "<Shape Id=\"/b\"/></Rep><Rep Identifier=\"r2\"/></Reference><Reference Identifier=\"B\"><Shape Id=\"/c\"/></Reference>"},
      {"technological objects: found again, data, owner, PtdLinks and what follows them",
       "<TechObjects><AppObject Identifier=\"o\" Name=\"n\" Application=\"app\"><Data Data=\"1\" Application=\"v\"/>"
       "<Owner Id=\"i\" SourceId=\"s\" RelativeId=\"r\" Type=\"t\"/><Attribute Name=\"k\" Value=\"v\" Type=\"String\"/>"
       "<PtdLink Name=\"l\"><PointedObject Id=\"p\"/><Data Data=\"d\" Application=\"a\"/>"
       "<DocLink Id=\"x\" SourceId=\"y\" RelativeId=\"z\" Type=\"w\"/></PtdLink><DocLink Id=\"after\"/>"
       "<Data Data=\"2\"/></AppObject><AppObject Identifier=\"o\" Name=\"ignored\"><PtdLink Name=\"m\"/></AppObject>"
       "</TechObjects>"},
      {"names outside the E-BOM vocabulary and elements out of their place",
       "<Unknown><Child Identifier=\"loose\"/></Unknown><Attribute Name=\"nowhere\" Value=\"v\"/>"
       "<Structure><Root Identifier=\"R\"><Child Identifier=\"é\" Name=\"«ü»\"><Position><V9>7</V9></Position>"
       "<V1>3</V1></Child></Root></Structure>"},
  };
  // A file whose load counts an error, so that a tally left as it was shows
  // that no loader ran.
  const std::string marked = dir_.Path() + "/marked.xml";
  // A Structure without a Root makes structuresWithoutRoot 1. Every Structure in the table has its
  // Root, so a loader run over a case would not leave that 1 in the tally.
  ASSERT_TRUE(VEKWriteWholeFile(marked, head + "<Structure/>\n</E-BOM>\n"));
  // The steps in this loop depend on their order: load the marked file, read the case, look at the
  // tally, and only then load the case, since that load replaces the tally. For the same reason
  // the marked file is loaded again in every round.
  for (const auto& c : cases) {
    const std::string file = dir_.Path() + "/case.xml";
    ASSERT_TRUE(VEKWriteWholeFile(file, head + c.body + "\n</E-BOM>\n")) << c.name;
    (void)ModelSnapshot::Load(marked, false);
    // Makes sure that the mark is in place; without it the check after the read would prove
    // nothing.
    ASSERT_EQ(VEKPexLastLoadTally().structuresWithoutRoot, 1u);
    const ModelSnapshot read = ModelSnapshot::Read(file, false);
    EXPECT_EQ(VEKPexLastLoadTally().structuresWithoutRoot, 1u) << c.name << ": the loader read it";
    ExpectSame(read, ModelSnapshot::Load(file, false), c.name);
  }
}

// What the read leaves to the loader it loads in full, refusals in the
// loader's words.
TEST_F(SnapshotReadTest, LeavesTheRestToTheLoader) {
  // Whole documents this time, without the common head, because the version, the outermost element
  // and the nesting are themselves what varies. The fifth is not well-formed: its Reference is
  // never closed.
  const char* cases[] = {
      "<E-BOM Version=\"0.1\"/>",
      "<Other Version=\"0.2\"><E-BOM Version=\"0.2\"/></Other>",
      "<E-BOM Version=\"0.2\"><Structure><Root Identifier=\"R\"><Position><V1> 1e2 </V1><V2>abc</V2><V3>+1</V3>"
      "</Position></Root></Structure></E-BOM>",
      "<E-BOM Version=\"0.2\"><Structure><Root Identifier=\"R\"><Position><V1></V1><T2>inf</T2></Position>"
      "</Root></Structure></E-BOM>",
      "<E-BOM Version=\"0.2\"><Reference Identifier=\"A\"></E-BOM>",
      "<E-BOM Version=\"0.2\"><E-BOM Version=\"1\"/></E-BOM>",
  };
  // Some of these may load and others be refused, so the loop compares outcomes, not snapshots.
  for (const char* body : cases) {
    const std::string file = dir_.Path() + "/left.xml";
    ASSERT_TRUE(VEKWriteWholeFile(file, std::string("<?xml version=\"1.0\"?>\n") + body + "\n"));
    ExpectSameOutcome(file);
  }
}

}  // namespace
