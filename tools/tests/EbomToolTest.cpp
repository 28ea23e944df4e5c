// Runs the built ebom tool: the example exported and read back, the agreement
// of the client tree with the product that went in, and the message and exit
// status of every class of error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "ToolRun.h"

namespace {

using nlohmann::json;

// The macro and the file name are joined as adjacent string literals, so EBOM_EXAMPLES_DIR has to
// expand to a quoted string. Several tests below state counts taken from this product (19
// instances, 13 documents, 2 technological objects), so a change to the example means changing
// those numbers and the stored outputs with it.
const std::string kExample = EBOM_EXAMPLES_DIR "/gearbox.json";
// Holds a directory without a closing slash, so each use adds "/" before the file name. kFixtures
// further down is joined to names without one, so its macro has to end in the slash itself.
const std::string kData = EBOM_TEST_DATA_DIR;

// Gives each test that uses it a fresh export of the example. Googletest builds a new fixture
// object per test, so a test may write into dir_ without another test seeing it.
class GearboxTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the bodies can take it that
  // exported_ names a complete file.
  void SetUp() override {
    exported_ = dir_.Path("gearbox.xml");
    ToolResult r = RunTool({"export", kExample, "-o", exported_});
    ASSERT_EQ(r.status, 0) << r.err;
    // With -o naming a file nothing may go to standard output; text there would end up mixed into
    // a pipeline of a caller that expects none.
    ASSERT_EQ(r.out, "");
    ASSERT_EQ(r.err, "");  // no progress or summary when standard error is no terminal
  }

  VEKScratchDir dir_;
  // Path of the exported file, set in SetUp. It is kept as the exact text handed to the tool
  // because messages and reports repeat that text and the tests compare against it.
  std::string exported_;
};

// Compares three commands with stored outputs as whole strings, so a changed space or line order
// fails too. When an output is changed on purpose, the stored file under kData has to be changed
// in the same step.
TEST_F(GearboxTest, ShowAndBomMatchTheReviewedOutput) {
  ToolResult show = RunTool({"show", exported_});
  ASSERT_EQ(show.status, 0) << show.err;
  EXPECT_EQ(show.err, "");
  EXPECT_EQ(show.out, VEKReadWholeFile(kData + "/gearbox.show.txt"));

  // The format is spelled out here, while show above and inspect below run with their defaults;
  // the stored files therefore pin those defaults as well.
  ToolResult bom = RunTool({"bom", "--format", "text", exported_});
  ASSERT_EQ(bom.status, 0) << bom.err;
  EXPECT_EQ(bom.out, VEKReadWholeFile(kData + "/gearbox.bom.summary.txt"));

  // The whole model: the document tree with its "PointsTo" links, the
  // Exposition under the top-level document, the qualified source key, the
  // issued drawing and the technological objects.
  ToolResult inspect = RunTool({"inspect", exported_});
  ASSERT_EQ(inspect.status, 0) << inspect.err;
  EXPECT_EQ(inspect.out, VEKReadWholeFile(kData + "/gearbox.inspect.txt"));
}

// One instance of the product as the client tree should show it.
struct ExpectedNode {
  // The name shown for the instance: its own "name" if it has one, else the name of its reference.
  std::string partNumber;
  // Twelve numbers: the nine of the rotation first, then the three of the translation, the same
  // order as kIdentity and the "position" member of the product.
  std::vector<double> position;
  std::string storageName;  // empty: no document
  // Triples of name, value and type, with an empty type where none is given. Being a set, it
  // ignores order and repeats, which ExpectAgrees relies on.
  std::set<std::tuple<std::string, std::string, std::string>> attributes;
  // In the order of the product's "instances", which the client tree has to keep, since children
  // are compared by index.
  std::vector<ExpectedNode> children;
};

// The placement of an instance that states none: three unit axes followed by a zero translation.
const std::vector<double> kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// Builds the expected tree from the product JSON alone, without the tool, so that comparing it
// with show checks export and reading together. It looks up the instance's reference by name and
// calls itself for each instance below, so a reference used twice is expanded twice. The recursion
// ends only if no reference contains itself, which the example has to respect.
ExpectedNode Expand(const json& product, const json& instance, bool top) {
  ExpectedNode node;
  // An entry without "kind" counts as an ordinary instance. A coordinate system is a leaf of its
  // own: it has no reference to look up, no document and no children, and must state both its name
  // and its position, since at() throws when a member is missing.
  if (instance.value("kind", "instance") == "coordinateSystem") {
    node.partNumber = instance.at("name");
    node.position = instance.at("position").get<std::vector<double>>();
    return node;
  }
  // The lookup throws if the name is not among the references. Googletest reports an exception
  // from the test body as a failure, so a wrong example file does not pass unnoticed.
  std::string name = instance.at("reference");
  const json& reference = product.at("references").at(name);
  node.partNumber = instance.value("name", name);
  // The root is expected at the identity even if the product entry states a position; below it the
  // stated position counts, with the identity as the fallback.
  node.position = top ? kIdentity : instance.value("position", kIdentity);
  // The document that shows an instance is that of its reference's first
  // representation: the reference's own document, else its first file.
  if (reference.contains("document")) {
    // The path is compared as it stands with the storageName that show prints. If neither branch
    // applies the name stays empty, which ExpectAgrees reads as: the document must be null.
    node.storageName = reference.at("document");
  } else if (reference.contains("representations")) {
    node.storageName = reference.at("representations").at(0).at("path");
  }
  // value() returns a copy, and the empty array as default lets a reference without attributes
  // pass through with no round of the loop. The loop holds on to that temporary until it ends.
  for (const json& a : reference.value("attributes", json::array())) {
    // A missing type becomes the empty string here; ExpectAgrees turns the null that show prints
    // for it into the same empty string, so that both sides match.
    node.attributes.emplace(a.at("name").get<std::string>(), a.at("value").get<std::string>(), a.value("type", ""));
  }
  // Passes false because only the first call, made by the test, is for the root.
  for (const json& child : reference.value("instances", json::array())) {
    node.children.push_back(Expand(product, child, false));
  }
  return node;
}

// Walks the expected and the shown tree in step. It returns void because the ASSERT macros need
// that; a failed one leaves only this node, and the caller goes on with the next sibling. Each
// nested call adds its own trace, so a failure message shows the way from the root down to the
// node.
void ExpectAgrees(const ExpectedNode& expected, const json& shown, const std::string& path) {
  SCOPED_TRACE(path);
  EXPECT_EQ(shown.at("partNumber"), expected.partNumber);
  // Doubles are compared for equality with no tolerance, so the numbers have to survive the way
  // from JSON to XML and back to JSON without any rounding.
  EXPECT_EQ(shown.at("position").get<std::vector<double>>(), expected.position);
  if (expected.storageName.empty()) {
    EXPECT_TRUE(shown.at("document").is_null());
  } else {
    // Stops here when the document is null, since at() on a value that is no object throws and
    // would end the whole comparison instead of this node.
    ASSERT_TRUE(shown.at("document").is_object());
    EXPECT_EQ(shown.at("document").at("storageName"), expected.storageName);
    // A document shown by several instances holds the attributes once per
    // instance; the set of them is what went in.
    std::set<std::tuple<std::string, std::string, std::string>> attributes;
    // Repeats collapse when they go into the set: two instances that share a document with one
    // attribute show it twice, yet the set holds it once, as the expected set does.
    for (const json& a : shown.at("document").at("attributes")) {
      attributes.emplace(a.at("name").get<std::string>(), a.at("value").get<std::string>(),
                         a.at("type").is_null() ? std::string() : a.at("type").get<std::string>());
    }
    EXPECT_EQ(attributes, expected.attributes);
  }
  const json& children = shown.at("children");
  // Has to come before the loop, which runs over the shown children and uses the same index into
  // the expected ones; with more shown than expected it would read past the end.
  ASSERT_EQ(children.size(), expected.children.size());
  for (size_t i = 0; i < children.size(); ++i) {
    // The path grows by one name per level, in the form root/child/grandchild, and serves the
    // trace only.
    ExpectAgrees(expected.children[i], children[i], path + "/" + expected.children[i].partNumber);
  }
}

// Checks the tree as a whole, where the stored text output only pins its printed form. The
// "product" entry plays the part of the root's instance, which is why Expand can treat it like any
// other entry.
TEST_F(GearboxTest, ShowJsonAgreesWithTheProductInstanceByInstance) {
  json product = json::parse(VEKReadWholeFile(kExample));
  ExpectedNode expected = Expand(product, product.at("product"), true);
  ToolResult show = RunTool({"show", exported_, "--format", "json"});
  ASSERT_EQ(show.status, 0) << show.err;
  ExpectAgrees(expected, json::parse(show.out), expected.partNumber);
}

// In this JSON the documents and the components are flat arrays, and links such as issuedFrom,
// root and children are indexes into them. The test therefore follows each link by its index and
// then compares identifiers or names, which do not depend on the order of the arrays.
TEST_F(GearboxTest, InspectShowsDocumentLinksAndTechnologicalObjects) {
  ToolResult inspect = RunTool({"inspect", exported_, "--json"});
  ASSERT_EQ(inspect.status, 0) << inspect.err;
  json model = json::parse(inspect.out);

  const json& documents = model.at("documents");
  // Finds a document by identifier with a plain search. The return type is written out because a
  // lambda would otherwise deduce a copy; the reference points into model, which outlives the uses
  // below.
  auto document = [&](const std::string& id) -> const json& {
    for (const json& d : documents) {
      if (d.at("identifier") == id) return d;
    }
    // A missing document is recorded as a failure rather than a crash: the caller gets an empty
    // object, and its next at() throws, which ends the test after the message has been noted.
    ADD_FAILURE() << "no document " << id;
    // Static, since the function returns a reference and a local object would be gone by then.
    static const json none = json::object();
    return none;
  };
  // The drawing does not hold the path of its source but the source's index, so the next check
  // goes through the documents array to reach the identifier.
  const json& drawing = document("C:/Products/Gearbox/Drawings/Housing.pdf");
  ASSERT_TRUE(drawing.at("issuedFrom").is_number());
  EXPECT_EQ(documents.at(drawing.at("issuedFrom").get<size_t>()).at("identifier"),
            "C:/Products/Gearbox/Housing.VEKPart");
  EXPECT_EQ(drawing.at("attributes").at(0), (json{{"name", "Revision"}, {"value", "C"}, {"type", "String"}}));
  EXPECT_EQ(document("C:/Products/Gearbox/Housing.VEKPart").at("sourceUuid"), "Housing.VEKPart;vault:v3");
  // The name ends in ".3" rather than in an extension that tells the kind of file, and the type
  // shown is then "Unknown" instead of an error.
  EXPECT_EQ(document("C:/Products/Gearbox/Housing.stp.3").at("type"), "Unknown");

  // The constraint stands first and the application object owned by Housing.1 second; the checks
  // below use these fixed places, so the order is part of what is tested.
  const json& tech = model.at("techObjects");
  ASSERT_EQ(tech.size(), 2u);
  EXPECT_EQ(tech.at(0).at("application"), "VEKTarnexCoorSys");
  EXPECT_EQ(tech.at(0).at("ptdLinks").size(), 2u);
  // The offset is stored as text with six decimals, so 12.5 in the product reads "12.500000" here.
  json offset = {{"name", "offset"}, {"value", "12.500000"}, {"type", "Double"}};
  // Searched for rather than taken at an index, so other attributes of the constraint may stand
  // before or after it. The triple has to match as a whole: name, value and type.
  EXPECT_NE(std::find(tech.at(0).at("attributes").begin(), tech.at(0).at("attributes").end(), offset),
            tech.at(0).at("attributes").end());
  EXPECT_EQ(tech.at(1).at("owner").at("id"), "Housing.1");
  EXPECT_EQ(tech.at(1).at("ptdLinks").at(0).at("pointedObject"), "Face.112");

  // The component tree: the root, its eight instances, and below both shaft
  // instances the shaft's instances under the same identifiers.
  const json& components = model.at("components");
  // root is an index into components too. It need not be 0, hence the lookup.
  const json& root = components.at(model.at("root").get<size_t>());
  EXPECT_EQ(root.at("name"), "Gearbox GB-200");
  // Fatal, because the shafts are taken at the places 1 and 2 right below.
  ASSERT_EQ(root.at("children").size(), 8u);
  // Turns the child indexes of a component into their identifiers, in order, so that the two
  // shafts can be compared even if their children sit at different indexes.
  auto childIds = [&](const json& c) {
    std::vector<std::string> ids;
    for (const json& i : c.at("children")) ids.push_back(components.at(i.get<size_t>()).at("identifier"));
    return ids;
  };
  const json& input = components.at(root.at("children").at(1).get<size_t>());
  const json& output = components.at(root.at("children").at(2).get<size_t>());
  EXPECT_EQ(input.at("name"), "Input shaft");
  // An identifier is unique below its parent only: Bearing.1 occurs under the input and under the
  // output shaft alike. Code that looks up a component by identifier alone would not know which
  // one it got.
  EXPECT_EQ(childIds(input), (std::vector<std::string>{"ShaftBody.1", "Bearing.1", "Bearing.2", "Bolt.1", "Bolt.2"}));
  EXPECT_EQ(childIds(input), childIds(output));

  ToolResult text = RunTool({"inspect", exported_});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("IssuedFrom #"), std::string::npos) << text.out;
  // The six leading spaces and the placement are part of the check. The brackets hold the rotation
  // in three groups and the translation in the last, so this bearing is unrotated and moved by 15
  // along the third axis.
  EXPECT_NE(text.out.find("      Bearing.1 \"Bearing A\" -> Bearing6204 [1 0 0 | 0 1 0 | 0 0 1 | 0 0 15]"),
            std::string::npos)
      << text.out;
}

// Counts nodes and edges in the text of the graph instead of parsing it. This needs each node to
// carry one label, the edges to carry none, and no label to contain an arrow between spaces.
TEST_F(GearboxTest, DotDrawsOneEdgePerInstance) {
  ToolResult dot = RunTool({"show", exported_, "--format", "dot"});
  ASSERT_EQ(dot.status, 0) << dot.err;
  // rfind with start position 0 can match at the very beginning only, so a result of 0 means that
  // the text starts with the prefix. The tests below use the same idiom for messages.
  EXPECT_EQ(dot.out.rfind("digraph ebom {\n", 0), 0u);
  size_t nodes = 0;
  size_t edges = 0;
  // The search goes on one character after the last match, so no match is counted twice and the
  // loop ends at npos.
  for (size_t at = dot.out.find("[label="); at != std::string::npos; at = dot.out.find("[label=", at + 1)) ++nodes;
  for (size_t at = dot.out.find(" -> "); at != std::string::npos; at = dot.out.find(" -> ", at + 1)) ++edges;
  // The root, 8 instances below it and 5 in each of the two shafts.
  EXPECT_EQ(nodes, 19u);
  // In a tree each node but the root has one edge leading to it, so 19 nodes make 18 edges. A
  // shaft drawn once and shared by two edges would break both numbers.
  EXPECT_EQ(edges, nodes - 1);
}

// The summary multiplies quantities down the tree and adds up the places where a part occurs,
// which only an example with a repeated sub-assembly can show.
TEST_F(GearboxTest, BomJsonRollsQuantitiesUpThroughSubAssemblies) {
  ToolResult bom = RunTool({"bom", exported_, "--format", "json"});
  ASSERT_EQ(bom.status, 0) << bom.err;
  std::map<std::string, long> quantity;
  // Collects the rows by reference name so that the checks need no row order. Each reference is
  // expected in one row; a second row would overwrite the first.
  for (const json& row : json::parse(bom.out)) quantity[row.at("reference")] = row.at("quantity");
  EXPECT_EQ(quantity["BoltM8x25"], 8);  // 4 on the cover, 2 in each shaft
  // Two bearings in one shaft times two shafts.
  EXPECT_EQ(quantity["Bearing6204"], 4);
  EXPECT_EQ(quantity["Shaft"], 2);
  EXPECT_EQ(quantity["Housing"], 1);
  // Uses count() because operator[] would add the key with the value 0 and so hide the difference
  // between a missing row and an empty one.
  EXPECT_EQ(quantity.count("Gearbox.1"), 0u);  // the product itself is no row
}

// With --tech-file the two technological objects move out of the export into a file of their own,
// which inspect reads like an export. A second run with --tech-append then meets its own
// identifiers in that file.
TEST(EbomTool, TechFileTakesTheTechnologicalObjects) {
  VEKScratchDir dir;
  ToolResult r = RunTool({"export", kExample, "-o", dir.Path("g.xml"), "--tech-file", dir.Path("tech.xml")});
  ASSERT_EQ(r.status, 0) << r.err;
  // Looks at the raw text, so that even an empty element of that name in the export would fail.
  EXPECT_EQ(VEKReadWholeFile(dir.Path("g.xml")).find("TechObjects"), std::string::npos);
  ToolResult tech = RunTool({"inspect", dir.Path("tech.xml"), "--json"});
  ASSERT_EQ(tech.status, 0) << tech.err;
  EXPECT_EQ(json::parse(tech.out).at("techObjects").size(), 2u);

  // Appending the same objects again is refused: their identifiers are taken.
  // The message says so, with the operation and its code as the detail.
  r = RunTool({"export", kExample, "-o", dir.Path("g.xml"), "--tech-file", dir.Path("tech.xml"), "--tech-append"});
  EXPECT_EQ(r.status, 1);
  // Tests the start of the message up to the opening bracket: the tech file's path and the
  // identifier that is taken. The detail in the brackets is checked on its own below.
  EXPECT_EQ(r.err.rfind("ebom: " + dir.Path("tech.xml") + " already holds a technological object Constraint.1 (", 0),
            0u)
      << r.err;
  // The detail starts with the place in the product JSON, here the first entry of
  // coordinateSystemConstraints, so that a user can find the entry to change.
  EXPECT_NE(r.err.find("/techObjects/coordinateSystemConstraints/0: AddCoordinateSystemConstraint failed with "
                       "0x80004005"),
            std::string::npos)
      << r.err;
}

// "-" as the file a command writes is standard output; what arrives there is
// what the file would hold.
// An assembly used twice at every level: 2^(levels+1) - 1 instances from a
// file of a few hundred bytes.
std::string DoublingProduct(int levels) {
  // Names the references A0 to A(levels). Each Ai but the last holds A(i+1) twice, so the number
  // of instances doubles per level: for levels = 2 there are 1 + 2 + 4 = 7, which is 2^3 - 1.
  json references = json::object();
  for (int i = 0; i < levels; ++i) {
    std::string next = "A" + std::to_string(i + 1);
    // The two instances need different ids since they share a parent; the same pair of ids can be
    // used again at the next level, under another parent.
    references["A" + std::to_string(i)] = {
        {"kind", "assembly"},
        {"instances", json::array({{{"reference", next}, {"id", "x.1"}}, {{"reference", next}, {"id", "x.2"}}})}};
  }
  // The last name is the leaf part that ends the chain. With levels = 0 the loop does not run and
  // the product is this one part.
  references["A" + std::to_string(levels)] = {{"kind", "part"}};
  return json{{"product", {{"reference", "A0"}}}, {"references", references}}.dump();
}

// The bound lies between two sizes of DoublingProduct: 19 levels give 1,048,575 instances and
// would pass, 20 give 2,097,151 and would already be refused. The 21 used here are clearly beyond
// it.
TEST(EbomTool, AProductThatExpandsBeyondTwoMillionInstancesIsRefused) {
  VEKScratchDir dir;
  // 4,194,303 instances: refused before anything is written, at the entry
  // that crossed the bound. A million-instance product stays well inside it.
  VEKWriteWholeFile(dir.Path("huge.json"), DoublingProduct(21));
  ToolResult r = RunTool({"export", dir.Path("huge.json"), "-o", dir.Path("huge.xml")});
  EXPECT_EQ(r.status, 1);
  // Only the beginning of the place is checked, as the entry at which the count crosses the bound
  // depends on the order in which the product is expanded.
  EXPECT_NE(r.err.find("huge.json: /references/"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the expanded product holds more than 2000000 instances"), std::string::npos) << r.err;
  // The refusal has to come before the output is opened: an empty or half-written file would look
  // like a result.
  EXPECT_FALSE(std::filesystem::exists(dir.Path("huge.xml")));
}

// Writes both files once under real names and then sends each of them to standard output in turn,
// comparing the captured text with the file. The other output goes to a fresh name, so a leftover
// of the first run cannot pass for it.
TEST(EbomTool, DashWritesToStandardOutput) {
  VEKScratchDir dir;
  ASSERT_EQ(RunTool({"export", kExample, "-o", dir.Path("g.xml"), "--tech-file", dir.Path("t.xml")}).status, 0);
  ToolResult r = RunTool({"export", kExample, "-o", "-", "--tech-file", dir.Path("t2.xml")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, VEKReadWholeFile(dir.Path("g.xml")));
  // Sending the export to standard output must leave the tech file as it would be without it.
  EXPECT_EQ(VEKReadWholeFile(dir.Path("t2.xml")), VEKReadWholeFile(dir.Path("t.xml")));
  EXPECT_FALSE(std::ifstream(dir.Path("-")).good());
  // The two roles are swapped: now the export goes to a file and the tech file to standard output.
  // Sending both there is refused, as a case of the error table shows.
  r = RunTool({"export", kExample, "-o", dir.Path("g2.xml"), "--tech-file", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, VEKReadWholeFile(dir.Path("t.xml")));

  // datafile takes its output as the first argument instead of through -o, so the dash has to be
  // understood in that place as well.
  ASSERT_EQ(RunTool({"datafile", dir.Path("d.xml"), "--document", "C:/p/a.VEKPart", "--set", "Gx=1"}).status, 0);
  r = RunTool({"datafile", "-", "--document", "C:/p/a.VEKPart", "--set", "Gx=1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, VEKReadWholeFile(dir.Path("d.xml")));
}

// --- temporary files ---

// TMPDIR for the tools this test runs, put back when the test ends.
class TemporaryDirectoryOfTools {
 public:
  // Saves the old value before replacing it, as a copy, since setenv may invalidate the pointer
  // that getenv gave. The variable is set in the test's own process and reaches the tool because a
  // child process inherits the environment; the object must therefore live as long as the runs it
  // is meant for.
  explicit TemporaryDirectoryOfTools(const std::string& path) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    std::filesystem::create_directory(path);
    ::setenv("TMPDIR", path.c_str(), 1);
  }
  // Tells a variable that was unset from one that was set but empty: the first is removed again,
  // the second put back as the empty string.
  ~TemporaryDirectoryOfTools() {
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  // Empty when TMPDIR was not set at construction.
  std::optional<std::string> old_;
};

// Lists the entries directly inside dir, without descending. A directory that is missing or cannot
// be read gives an empty or partial set instead of an exception, and the set puts the names into
// an order that the file system does not promise.
std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    names.insert(it->path().filename().string());
  }
  return names;
}

// True while a save writes its new file in dir or in a directory inside it.
bool SaveUnderWay(const std::string& dir) {
  // The tool creates and removes entries while this walk is going on, so errors go into ec and end
  // the walk with false rather than throw. It descends because a save to standard output goes into
  // a directory of its own inside the temporary one.
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The suffix has 10 characters. Asking for more than 10 keeps the subtraction in range and
    // demands a name in front of the suffix.
    if (name.size() > 10 && name.compare(name.size() - 10, 10, ".ebom-save") == 0) return true;
  }
  return false;
}

// A product whose export takes a while to save (about 50 MB).
std::string SlowProduct(const VEKScratchDir& dir) {
  // 16 levels make 2^17 - 1 = 131,071 instances: far below the bound of 2,000,000, but enough
  // output that a signal sent when the save file appears still arrives during the save. With a
  // smaller product the tool could be done before the signal.
  const std::string path = dir.Path("slow.json");
  VEKWriteWholeFile(path, DoublingProduct(16));
  return path;
}

// Stops the tool in the middle of a save, once for each signal and kind of output, and looks at
// what is left. The save file has to be gone, the earlier content of the target untouched, and the
// process ended by the signal itself.
TEST(EbomTool, SignalsDuringASaveRemoveItsFilesAndEndTheToolAsTheyWould) {
  VEKScratchDir dir;
  const std::string product = SlowProduct(dir);
  const struct {
    int signal;
    // Chooses the target and with it the place to watch: a save to a file happens beside that
    // file, one to standard output inside the temporary directory.
    bool toStandardOutput;
  } cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGINT, true},
               {SIGTERM, true}, {SIGHUP, true},  {SIGPIPE, true}};
  // Numbers the directories, so that no case sees what an earlier one left.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.toStandardOutput ? " to standard output" : " to a file"));
    const std::string out = dir.Path("out-" + std::to_string(n));
    // The increment stands in the second name, so both directories of a case get the same number.
    const std::string tmp = dir.Path("tmp-" + std::to_string(n++));
    std::filesystem::create_directory(out);
    // Gives the target an earlier content. If the tool wrote straight into the target, or renamed
    // an unfinished file over it, this text would be lost.
    VEKWriteWholeFile(out + "/e.xml", "previous\n");
    // Belongs to one round of the loop: TMPDIR is put back at the end of each case, before the
    // next one points it elsewhere.
    TemporaryDirectoryOfTools tools(tmp);
    // The condition tells when the signal is due: as soon as a save file shows up in the watched
    // directory. Before that there would be nothing to clean up and the test would prove little.
    ToolResult r = RunToolUntil({"export", product, "-o", c.toStandardOutput ? "-" : out + "/e.xml"},
                                [&] { return SaveUnderWay(c.toStandardOutput ? tmp : out); }, c.signal);
    // Ending by the signal is different from exiting with a status: a shell that started the tool
    // can then see that it was interrupted and stop its script.
    EXPECT_EQ(r.signal, c.signal) << "exit status " << r.status << ": " << r.err;
    // The set holds the target and nothing else, so a save file left beside it fails here. For the
    // runs to standard output it shows that the directory was not touched.
    EXPECT_EQ(Names(out), std::set<std::string>{"e.xml"});
    EXPECT_EQ(VEKReadWholeFile(out + "/e.xml"), "previous\n");
    EXPECT_EQ(Names(tmp), std::set<std::string>{}) << "the temporary directory of standard output is left";
  }
}

// A run killed outright leaves its temporary directory; a later run that
// makes one removes it, but nothing that another process holds, that is not
// old enough, not a directory of this user or not named as the tool names it.
TEST(EbomTool, ALaterRunRemovesTheTemporaryDirectoryOfAKilledRunAndNothingElse) {
  // Kills one run to get a genuine leftover, then surrounds it with entries that each differ from
  // it in one respect, and lets a normal run clean up. Afterwards the leftover has to be the only
  // entry missing.
  VEKScratchDir dir;
  const std::string tmp = dir.Path("tmp");
  TemporaryDirectoryOfTools tools(tmp);
  // SIGKILL cannot be caught, so the tool gets no chance to remove its directory, unlike with the
  // signals of the test above.
  ToolResult killed = RunToolUntil({"export", SlowProduct(dir), "-o", "-"}, [&] { return SaveUnderWay(tmp); },
                                   SIGKILL);
  ASSERT_EQ(killed.signal, SIGKILL) << killed.err;
  const std::set<std::string> left = Names(tmp);
  // Fatal, since the name of this single entry is the pattern for all the names built below.
  ASSERT_EQ(left.size(), 1u);
  const std::string leftover = *left.begin();
  ASSERT_EQ(leftover.rfind("ebom-", 0), 0u) << leftover;
  // Cuts out the process id between "ebom-" (5 characters) and the last dash. For ebom-4711-abcdef
  // the last dash is at 9, so 9 - 5 = 4 characters are taken: 4711.
  const std::string deadPid = leftover.substr(5, leftover.rfind('-') - 5);
  // Signal 0 sends nothing and only asks whether the process exists. The id has to be that of a
  // dead process, otherwise the entries named after it would be kept for that reason and the test
  // would not show the ones it is about. A child that has not been waited for would still count as
  // existing.
  ASSERT_NE(::kill(std::stoi(deadPid), 0), 0) << "the killed run's process";

  // An hour ago, for what is meant to be old enough.
  auto backdate = [&](const std::string& name) {
    // Sets both the access and the modification time one hour back. AT_SYMLINK_NOFOLLOW makes the
    // change apply to a symbolic link itself; without it the time of the directory it points to
    // would change and the link would stay new.
    const struct timespec times[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (tmp + "/" + name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << name;
  };
  // Makes a directory that looks like one of the tool's, with a file in it, so that a clean-up
  // that only emptied it would be noticed too.
  auto makeDirectory = [&](const std::string& name) {
    ASSERT_EQ(::mkdir((tmp + "/" + name).c_str(), 0700), 0) << name;
    VEKWriteWholeFile(tmp + "/" + name + "/output.xml", "kept");
  };
  // The real leftover was made moments ago and has to be aged like the others, or the later run
  // would keep it for being too new.
  backdate(leftover);
  // These names have the form of the tool's own, with six characters after the last dash. Each
  // entry is kept for one reason alone: it is new, it is locked, its process (this test) is
  // running, it is a link, or it is a plain file.
  const std::string fresh = "ebom-" + deadPid + "-fresh1";
  const std::string held = "ebom-" + deadPid + "-held01";
  const std::string alive = "ebom-" + std::to_string(::getpid()) + "-alive1";
  const std::string link = "ebom-" + deadPid + "-link01";
  const std::string file = "ebom-" + deadPid + "-file01";
  // Names that come close without matching: seven characters at the end, a process id with a
  // leading zero, an underscore in place of the second dash, and no process id at all.
  const std::string otherNames[] = {"ebom-" + deadPid + "-long001", "ebom-0" + deadPid + "-zero01",
                                    "ebom-" + deadPid + "_under1", "ebom-abc123"};
  makeDirectory(fresh);
  makeDirectory(held);
  makeDirectory(alive);
  std::filesystem::create_directory(dir.Path("elsewhere"));
  VEKWriteWholeFile(dir.Path("elsewhere/output.xml"), "kept");
  // Points outside the temporary directory. A clean-up that followed the link would delete the
  // content of elsewhere, which is checked at the end.
  ASSERT_EQ(::symlink(dir.Path("elsewhere").c_str(), (tmp + "/" + link).c_str()), 0);
  VEKWriteWholeFile(tmp + "/" + file, "kept");
  // The leftover is missing from this set on purpose: it is what the later run has to remove.
  std::set<std::string> expected = {fresh, held, alive, link, file};
  for (const std::string& name : otherNames) {
    makeDirectory(name);
    expected.insert(name);
  }
  // Only root may give a directory to another user, so this entry is left out when the tests run
  // as anyone else.
  if (::geteuid() == 0) {
    const std::string other = "ebom-" + deadPid + "-other1";
    makeDirectory(other);
    ASSERT_EQ(::chown((tmp + "/" + other).c_str(), 65534, 65534), 0);
    expected.insert(other);
  }
  // Done after all entries are made, because writing a file into a directory sets the directory's
  // modification time to now and would undo an earlier change.
  for (const std::string& name : expected) {
    if (name != fresh) backdate(name);
  }
  // A directory can be opened for reading and locked with flock. O_CLOEXEC keeps the descriptor
  // out of the tool's process: the lock belongs to the open description, and a child that
  // inherited it would share the lock instead of being shut out by it.
  const int lock = ::open((tmp + "/" + held).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  // LOCK_NB makes a lock held by someone else a failure at once instead of a test that hangs.
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

  // Writing to standard output is what makes the tool create a temporary directory, and with it
  // look for old ones. The lock has to be held until this run is over, so it is released on the
  // line after.
  ToolResult later = RunTool({"export", kExample, "-o", "-"});
  ::close(lock);
  EXPECT_EQ(later.status, 0) << later.err;
  // Shows two things at once: the leftover is gone, and the later run has removed its own
  // directory as well.
  EXPECT_EQ(Names(tmp), expected);
  EXPECT_EQ(VEKReadWholeFile(dir.Path("elsewhere/output.xml")), "kept");
  EXPECT_EQ(VEKReadWholeFile(tmp + "/" + held + "/output.xml"), "kept");
}

// "-" reads standard input, and a pipe or /dev/stdin is read as a file is,
// for every reading command; a file: URI names a local file.
TEST_F(GearboxTest, ReadingCommandsReadStandardInputPipesAndFileUris) {
  // The text of the export, fed to the tool through a pipe below, while other runs get the same
  // file by path, by redirection and by URI. All have to print what the plain call prints.
  const std::string text = VEKReadWholeFile(exported_);
  const std::string expected = RunTool({"show", exported_}).out;
  // Makes sure that there is something to compare: two runs that both print nothing would
  // otherwise agree.
  ASSERT_NE(expected, "");
  for (std::string command : {"show", "inspect", "bom"}) {
    SCOPED_TRACE(command);
    // Each command is measured against its own output for the plain path, so the test needs no
    // stored text.
    const std::string reference = RunTool({command, exported_}).out;
    ToolResult piped = RunToolWithInput({command, "-"}, text);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, reference);
    // Here the tool gets an ordinary path that happens to name a pipe. It cannot be rewound or
    // asked for its size like a regular file.
    ToolResult devStdin = RunToolWithInput({command, "/dev/stdin"}, text);
    EXPECT_EQ(devStdin.status, 0) << devStdin.err;
    EXPECT_EQ(devStdin.out, reference);
    // No text is given this time but the path of the export as the third argument, so a matching
    // output can only come from that file as standard input. Unlike a pipe, this input is a
    // regular file.
    ToolResult redirected = RunToolWithInput({command, "-"}, "", exported_);
    EXPECT_EQ(redirected.status, 0) << redirected.err;
    EXPECT_EQ(redirected.out, reference);
    // The path follows the two slashes directly, so it has to be absolute: its own leading slash
    // is the third one and leaves the host part empty.
    ToolResult uri = RunTool({command, "file://" + exported_});
    EXPECT_EQ(uri.status, 0) << uri.err;
    EXPECT_EQ(uri.out, reference);
    ToolResult afterDashes = RunTool({command, "--", exported_});  // "--" ends the options
    EXPECT_EQ(afterDashes.status, 0) << afterDashes.err;
    EXPECT_EQ(afterDashes.out, reference);
  }
  ToolResult bad = RunToolWithInput({"show", "-"}, "<E-BOM Version=\"0.2\">\n<a></b>");
  EXPECT_EQ(bad.status, 1);
  // Column 6 of "<a></b>" is the b of the closing tag, where the mismatch shows. The words
  // "standard input" stand where a file name would.
  EXPECT_EQ(bad.err.rfind("ebom: standard input: not well-formed XML (line 2, column 6", 0), 0u) << bad.err;
}

// A file name is the bytes the command line gives, UTF-8 or not, for every
// command that reads or writes a file; messages and reports show the bytes
// that are not UTF-8 as \xNN.
TEST_F(GearboxTest, FileNamesAreTheirBytesUtf8OrNot) {
  // The single byte 0xE4 is not valid UTF-8 when followed by a dot. The hex escape ends at that
  // dot because a dot is no hex digit.
  const std::string odd = dir_.Path("g\xe4.xml");
  VEKWriteWholeFile(odd, VEKReadWholeFile(exported_));
  // Each entry is a command line in which "@" marks the place of the file; one without the mark
  // gets the file at its end.
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"show"}, {"show", "--format", "json"}, {"inspect"}, {"bom"}, {"where-used", "@", "BoltM8x25"},
           {"diff", "@", "@"}, {"validate", "--format", "json"}}) {
    // The same command twice: once for the plain name as the measure, once for the name with the
    // odd byte.
    std::vector<std::string> plain = args, bytes = args;
    // Asks args, which stays unchanged, so both copies get the mark or neither does.
    if (std::find(args.begin(), args.end(), "@") == args.end()) plain.push_back("@"), bytes.push_back("@");
    // Replaces the arguments that equal "@" as a whole. diff has two of them and so compares the
    // file with itself.
    std::replace(plain.begin(), plain.end(), std::string("@"), exported_);
    std::replace(bytes.begin(), bytes.end(), std::string("@"), odd);
    SCOPED_TRACE(bytes[0]);
    ToolResult expected = RunTool(plain), got = RunTool(bytes);
    EXPECT_EQ(got.status, expected.status) << got.err;
    EXPECT_EQ(got.err, "");
    // The name as the output shows it: \xE4, in JSON "\\xE4".
    const std::string shownName = dir_.Path(args[0] == "validate" ? "g\\\\xE4.xml" : "g\\xE4.xml");
    // Rewrites the output of the plain run so that it names the odd file in its escaped form; what
    // is left to differ is only what the odd name should not change.
    std::string shown = expected.out;
    for (size_t at = shown.find(exported_); at != std::string::npos; at = shown.find(exported_, at + 1))
      shown.replace(at, exported_.size(), shownName);
    EXPECT_EQ(got.out, shown);
  }
  // Written under the name given, byte for byte, and the same as under a
  // plain name.
  const std::string product = dir_.Path("p\xe4.json");
  VEKWriteWholeFile(product, VEKReadWholeFile(kExample));
  // Both the product that is read and the file that is written have a name that is not UTF-8. The
  // content has to equal the export made in SetUp, so no name leaks into it.
  ToolResult exported = RunTool({"export", product, "-o", dir_.Path("e\xe4.xml")});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(VEKReadWholeFile(dir_.Path("e\xe4.xml")), VEKReadWholeFile(exported_));
  ToolResult page = RunTool({"report", odd, "-o", dir_.Path("r\xe4.html")});
  ASSERT_EQ(page.status, 0) << page.err;
  // The page holds its data as JSON, in which the backslash of the escape is doubled. It names the
  // file alone, without its directory.
  EXPECT_NE(VEKReadWholeFile(dir_.Path("r\xe4.html")).find("\"file\":\"g\\\\xE4.xml\""), std::string::npos);
  const std::string data = dir_.Path("d\xe4.xml");
  ASSERT_EQ(RunTool({"datafile", data, "--document", "/a"}).status, 0);
  // Appending has to open the file made one step before. If one of the two runs changed the name
  // on the way, show would not count two documents below.
  ToolResult appended = RunTool({"datafile", data, "--document", "/b", "--append"});
  ASSERT_EQ(appended.status, 0) << appended.err;
  EXPECT_NE(RunTool({"show", data}).out.find("2 documents"), std::string::npos);
  ToolResult again = RunTool({"datafile", data, "--document", "/c"});
  // The third call gives neither --append nor --force, so it has to notice that the file exists,
  // again by its bytes, and stop with the status for a wrong command line.
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.err.find("d\\xE4.xml exists"), std::string::npos) << again.err;
}

// The document tree opens a level per new assembly document and closes it
// after its entries; an assembly document that is already present is linked
// but opens no level, so its entries link from the level still open and
// nothing is closed for it.
TEST(EbomTool, DocumentTreeLinksEachLevelToItsEntries) {
  // The tree below names S.VEKProduct twice with the same entry Q. Its first appearance opens a
  // level, the second does not, and the expected links differ for that reason.
  VEKScratchDir dir;
  VEKWriteWholeFile(dir.Path("tree.json"), R"({
    "product": {"reference": "A"},
    "references": {"A": {"kind": "assembly", "instances": [{"reference": "P"}]}, "P": {"kind": "part"}},
    "documents": [{"kind": "assembly", "path": "d/A.VEKProduct", "documents": [
      {"kind": "part", "path": "C:/d/P.VEKPart"},
      {"kind": "assembly", "path": "C:/d/S.VEKProduct", "documents": [{"kind": "part", "path": "C:/d/Q.VEKPart"}]},
      {"kind": "assembly", "path": "C:/d/S.VEKProduct", "documents": [{"kind": "part", "path": "C:/d/Q.VEKPart"}]},
      {"kind": "part", "path": "C:/d/R.VEKPart"}]}]})");
  ToolResult r = RunTool({"export", dir.Path("tree.json"), "-o", dir.Path("tree.xml")});
  ASSERT_EQ(r.status, 0) << r.err;
  ToolResult inspect = RunTool({"inspect", dir.Path("tree.xml"), "--json"});
  ASSERT_EQ(inspect.status, 0) << inspect.err;
  const json documents = json::parse(inspect.out).at("documents");
  // Maps a document's name to the names it points to, in the order of the links; the indexes of
  // the model are resolved on the way.
  std::map<std::string, std::vector<std::string>> pointsTo;
  for (const json& d : documents) {
    for (const json& t : d.at("pointsTo")) {
      pointsTo[d.at("name")].push_back(documents.at(t.get<size_t>()).at("name"));
    }
  }
  // Traced: A opens and links P, then S. S opens a level, links Q and closes. The second S is
  // already linked and opens nothing, so its Q is linked from A, the level still open. R follows,
  // which gives P, S, Q, R with S once only.
  EXPECT_EQ(pointsTo["A"], (std::vector<std::string>{"P", "S", "Q", "R"}));
  EXPECT_EQ(pointsTo["S"], (std::vector<std::string>{"Q"}));
  // No other document has a link. The two lookups above have touched the keys A and S, so a third
  // key can only come from the model.
  EXPECT_EQ(pointsTo.size(), 2u);
  // The product structure stands under the top-level document, whose path
  // the product file gives relative to the current directory.
  for (const json& d : documents) EXPECT_EQ(d.at("exposition"), d.at("name") == "A") << d.at("name");
}

// Goes through the life of a data file: created, extended, refused without a flag, replaced with
// --force, and read back by the commands that also read exports.
TEST(EbomTool, DataFileIsCreatedAndExtended) {
  VEKScratchDir dir;
  std::string file = dir.Path("data.xml");
  // The file does not exist yet, so no flag is needed. The volume is given before COGx on purpose;
  // see the listing below.
  ToolResult r = RunTool({"datafile", file, "--document", "C:/parts/bolt.VEKPart", "--set", "OriginalVolume=12.5",
                          "--set", "COGx=0.25"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunTool({"datafile", file, "--document", "C:/parts/nut.VEKPart", "--append", "--set", "Gx=1"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Replaced only when asked: the first entry stays until --force.
  const std::string extended = VEKReadWholeFile(file);
  // Exit status 2 because the command line lacks a decision; the comparison that follows shows
  // that the refusal came before any write.
  ASSERT_EQ(RunTool({"datafile", file, "--document", "C:/parts/washer.VEKPart"}).status, 2);
  EXPECT_EQ(VEKReadWholeFile(file), extended);
  // --force is accepted for a file that is not there yet, so a script can pass it every time.
  r = RunTool({"datafile", dir.Path("other.xml"), "--document", "C:/parts/washer.VEKPart", "--force"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Writes another document over the same file. The washer must be gone afterwards, which tells
  // replacing from appending.
  r = RunTool({"datafile", dir.Path("other.xml"), "--document", "C:/parts/bolt.VEKPart", "--force"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(VEKReadWholeFile(dir.Path("other.xml")).find("washer"), std::string::npos);
  std::string text = VEKReadWholeFile(file);
  // A data file carries version 0.1 while an export carries 0.2, and the commands tell the two
  // kinds apart by it: the error table has a case for each mix-up.
  EXPECT_NE(text.find("Version=\"0.1\""), std::string::npos) << text;

  // show and inspect read it as the data file it is.
  const std::string listed =
      "Data file (Version 0.1): 2 documents\n"
      "- C:/parts/bolt.VEKPart\n"
      "    COGx: 0.25\n"
      "    OriginalVolume: 12.5\n"
      "- C:/parts/nut.VEKPart\n"
      "    Gx: 1\n";
  // The listing has COGx before OriginalVolume although they were set the other way round, so the
  // order of the --set options is not kept.
  for (const char* command : {"show", "inspect"}) {
    ToolResult shown = RunTool({command, file});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, listed) << command;
  }
  // This variable has the name of the type alias and hides it in the rest of the test. json::parse
  // still compiles because the lookup of a name before :: skips variables; a plain declaration
  // with json as the type would not.
  ToolResult json = RunTool({"inspect", file, "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  // The property values are strings, not numbers, so 0.25 comes back as the text that was given.
  EXPECT_EQ(json::parse(json.out).at("documents").at(0).at("properties"),
            (json::object({{"COGx", "0.25"}, {"OriginalVolume", "12.5"}})));
  size_t bolt = text.find("FilePath=\"C:/parts/bolt.VEKPart\"");
  size_t nut = text.find("FilePath=\"C:/parts/nut.VEKPart\"");
  // Both positions have to be real before they are compared: npos is the largest value, so a
  // missing nut would satisfy the order check.
  ASSERT_NE(bolt, std::string::npos) << text;
  ASSERT_NE(nut, std::string::npos) << text;
  // --append puts the new entry after those already in the file.
  EXPECT_LT(bolt, nut);
  EXPECT_NE(text.find("OriginalVolume=\"12.5\""), std::string::npos) << text;
}

// One row of the error table: a command line and how it has to fail.
struct ErrorCase {
  // Names the case in the trace of a failure; the tool does not see it.
  const char* what;
  std::vector<std::string> args;  // "@" followed by a name stands for a file of the case's directory
  // 1 when a file or its content is the cause, 2 when the command line itself is.
  int status;
  // Some part of the message, not all of it. An "@" may stand at any place in it and is replaced
  // by the directory, as in args.
  std::string message;  // expected on standard error
};

// Files each error case may name.
void WriteFixtures(const VEKScratchDir& dir) {
  // Returns void because of the ASSERT macros near the end. Most files hold one mistake each, so
  // that the message expected for it cannot come from another one.
  VEKWriteWholeFile(dir.Path("malformed.xml"), "<?xml version='1.0'?>\n<E-BOM Version=\"0.2\">\n<Document></E-BOM>\n");
  VEKWriteWholeFile(dir.Path("late-error.xml"),
                "<?xml version='1.0'?>\n<E-BOM Version=\"0.2\">\n<Document Identifier=\"a\"/>\n<Child>\n</E-BOM>\n");
  VEKWriteWholeFile(dir.Path("doctype.xml"),
                "<?xml version='1.0'?>\n<!DOCTYPE E-BOM [<!ENTITY a \"a\">]>\n<E-BOM Version=\"0.2\">&a;</E-BOM>\n");
  VEKWriteWholeFile(dir.Path("other.xml"), "<?xml version='1.0'?>\n<Catalogue/>\n");
  VEKWriteWholeFile(dir.Path("notes.md"), "# E-BOM module\n\n`<ebom/ebom.hpp>` gives programs\n");
  // Has two mistakes, the wrong root first and a mismatched tag later. The root is the more useful
  // thing to say and has to win.
  VEKWriteWholeFile(dir.Path("other-malformed.xml"), "<Catalogue>\n<a></b></Catalogue>\n");
  VEKWriteWholeFile(dir.Path("old.xml"), "<?xml version='1.0'?>\n<E-BOM Version=\"0.1\"/>\n");
  // A data file with one entry, needed to test adding the same document again and writing over an
  // existing file.
  VEKWriteWholeFile(dir.Path("data01.xml"),
                "<?xml version='1.0'?>\n<E-BOM Version=\"0.1\">\n<Document FilePath=\"C:/p/a.VEKPart\"/>\n</E-BOM>\n");
  VEKWriteWholeFile(dir.Path("empty-ebom.xml"), "<?xml version='1.0'?>\n<E-BOM Version=\"0.2\"/>\n");
  VEKWriteWholeFile(dir.Path("bad.json"), "{\"product\": ");
  // The member "atributes" is misspelled on purpose; the tool has to report it rather than skip
  // it.
  VEKWriteWholeFile(dir.Path("typo.json"),
                R"({"product": {"reference": "A"}, "references": {"A": {"kind": "part", "atributes": []}}})");
  VEKWriteWholeFile(dir.Path("twice.json"), R"({"product": {"reference": "A"}, "references": {"A": {"kind": "part",
      "attributes": [{"name": "N", "value": "1"}, {"name": "N", "value": "2"}]}}})");
  VEKWriteWholeFile(dir.Path("doc-attribute-twice.json"), R"({"product": {"reference": "A"}, "references": {"A": {"kind": "part"}},
      "issuedDocuments": [{"path": "C:/d/A.pdf", "issuedFrom": "C:/d/A.VEKPart",
        "attributes": [{"name": "Rev", "value": "A"}, {"name": "Rev", "value": "B"}]}]})");
  // A holds B and B holds A, so expanding the product without a check would not end.
  VEKWriteWholeFile(dir.Path("cycle.json"), R"({"product": {"reference": "A"}, "references": {
      "A": {"kind": "assembly", "instances": [{"reference": "B"}]},
      "B": {"kind": "assembly", "instances": [{"reference": "A"}]}}})");
  // The document of A is already made for the "documents" tree when the reference asks for it with
  // an issuedFrom link, which then can no longer be set.
  VEKWriteWholeFile(dir.Path("issued-in-tree.json"), R"({"product": {"reference": "A"}, "references": {
      "A": {"kind": "part", "document": "C:/d/A.VEKPart", "issuedFrom": "C:/d/Master.VEKPart"}},
      "documents": [{"kind": "part", "path": "C:/d/A.VEKPart"}]})");
  // The first drawing names a document of the export and is fine; the second does not. The message
  // has to point to entry 1, which shows that the right one was found.
  VEKWriteWholeFile(dir.Path("source-not-exported.json"), R"({"product": {"reference": "A"}, "references": {
      "A": {"kind": "part", "document": "C:/d/A.VEKPart"}},
      "issuedDocuments": [{"path": "C:/d/A.pdf", "issuedFrom": "C:/d/A.VEKPart"},
                          {"path": "C:/d/B.pdf", "issuedFrom": "C:/d/Gone.VEKPart"}]})");
  VEKWriteWholeFile(dir.Path("two-owners.json"), R"({"product": {"reference": "A"}, "references": {"A": {"kind": "part"}},
      "techObjects": {"appObjects": [{"identifier": "T", "name": "", "application": "",
        "owners": [{"id": "a"}, {"id": "b"}]}]}})");
  VEKWriteWholeFile(dir.Path("two-data.json"), R"({"product": {"reference": "A"}, "references": {"A": {"kind": "part"}},
      "techObjects": {"appObjects": [{"identifier": "T", "name": "", "application": "",
        "ptdLinks": [{"name": "L", "data": [{"application": "a", "data": "1"}, {"application": "a", "data": "2"}]}]}]}})");
  // 0xF5 would begin a character beyond U+10FFFF and so cannot occur in UTF-8. It stands at column
  // 24: nine characters of "<Document", a space, ten of "Identifier", the equals sign, the
  // quotation mark and the b make 23 before it.
  VEKWriteWholeFile(dir.Path("bad-utf8.xml"), "<?xml version='1.0'?>\n<E-BOM Version=\"0.2\">\n<Document Identifier=\"b\xF5\x80\x80\x80t\"/>\n</E-BOM>\n");
  VEKWriteWholeFile(dir.Path("ok.json"), R"({"product": {"reference": "A"}, "references": {"A": {"kind": "part"}}})");
  // A second name for the same file. Comparing paths cannot reveal it; the tool has to ask whether
  // both names lead to one file.
  std::filesystem::create_hard_link(dir.Path("ok.json"), dir.Path("ok-link.json"));
  // 1e400 is valid JSON but larger than the greatest double, about 1.8e308.
  VEKWriteWholeFile(dir.Path("huge.json"), R"({"product": {"reference": "A"}, "references": {"A": {"kind": "part"}},
      "techObjects": {"coordinateSystemConstraints": [{"id": "C", "name": "", "firstLink": {"name": "", "data": ""},
        "secondLink": {"name": "", "data": ""}, "offset": 1e400}]}})");
  // The two objects are of different kinds and stand in different lists, yet share the identifier
  // C: identifiers have to be unique across both.
  VEKWriteWholeFile(dir.Path("tech-twice.json"), R"({"product": {"reference": "A"}, "references": {"A": {"kind": "part"}},
      "techObjects": {"coordinateSystemConstraints": [{"id": "C", "name": "", "firstLink": {"name": "", "data": ""},
        "secondLink": {"name": "", "data": ""}}], "appObjects": [{"identifier": "C", "name": "", "application": ""}]}})");
  // The string literal is raw, so the escape reaches the file as six characters and becomes U+0000
  // only when the JSON is read.
  VEKWriteWholeFile(dir.Path("nul.json"), R"({"product": {"reference": "A"}, "references": {"A": {"kind": "part",
      "attributes": [{"name": "N", "value": "cut\u0000here"}]}}})");
  VEKWriteWholeFile(dir.Path("control.json"), R"({"product": {"reference": "A"}, "references": {"A": {"kind": "part",
      "representations": [{"path": "/p/a\u0007.model"}]}}})");
  // Here the control character is in a member name, not in a value, and the message has to show
  // the place although the place itself contains it.
  VEKWriteWholeFile(dir.Path("control-name.json"), R"({"product": {"reference": "A"},
      "references": {"A": {"kind": "part"}, "B\u001b": {"kind": "part"}}})");
  // Targets that are not files: a named pipe nobody reads, a socket.
  ASSERT_EQ(::mkfifo(dir.Path("pipe.xml").c_str(), 0600), 0);
  const std::string socketPath = dir.Path("socket.xml");
  // Binding a socket to a path is what creates the file; nothing ever listens on it or connects to
  // it.
  int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path is a small array of fixed size. Strictly less leaves room for the terminating NUL
  // that strcpy writes, so a long path of the temporary directory fails here with a clear message.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(listener);  // the socket file stays
}

// Runs the table below, one tool process per row, all in one directory. Since each row is a
// refusal, none of them changes the files the next one uses; the checks after the loop confirm it
// for the outputs the rows name.
TEST(EbomTool, EveryErrorNamesTheFileAndTheReason) {
  VEKScratchDir dir;
  WriteFixtures(dir);
  // In the rows "@" alone is the directory itself, "@o.xml" a file in it and "@./o.xml" the same
  // file spelled differently. Several rows name /dev/full, which on Linux accepts an open and
  // fails each write for lack of space.
  const std::vector<ErrorCase> cases = {
      {"missing file", {"show", "@missing.xml"}, 1, "@missing.xml: cannot open: No such file or directory"},
      {"a directory", {"inspect", "@"}, 1, "cannot open: it is a directory"},
      {"a JSON product", {"show", "@ok.json"}, 1, "@ok.json: this looks like a JSON product; use ebom export"},
      {"a JSON product, bom", {"bom", "@ok.json"}, 1, "this looks like a JSON product; use ebom export"},
      {"invalid UTF-8", {"inspect", "@bad-utf8.xml"}, 1,
       "@bad-utf8.xml: invalid UTF-8 (line 3, column 24: byte 0xF5 cannot begin a character at byte offset"},
      {"a URL", {"show", "http://127.0.0.1:9/g.xml"}, 1, "http://127.0.0.1:9/g.xml: unsupported URI scheme"},
      {"malformed XML", {"show", "@malformed.xml"}, 1, "@malformed.xml: not well-formed XML (line 3, column"},
      {"malformed past the head", {"inspect", "@late-error.xml"}, 1, "@late-error.xml: not well-formed XML (line 5"},
      {"malformed past the head, bom", {"bom", "@late-error.xml"}, 1, "not well-formed XML (line 5"},
      {"a DOCTYPE", {"show", "@doctype.xml"}, 1, "E-BOM files carry no DOCTYPE and it is refused"},
      {"another root", {"show", "@other.xml"}, 1, "@other.xml: not an E-BOM file (the root element is \"Catalogue\")"},
      {"another root, malformed after it", {"bom", "@other-malformed.xml"}, 1,
       "@other-malformed.xml: not an E-BOM file (the root element is \"Catalogue\")"},
      {"text that is no XML, a tag later", {"bom", "@notes.md"}, 1,
       "@notes.md: not well-formed XML (line 1, column 1: invalid document structure)"},
      {"another version", {"bom", "@old.xml"}, 1, "@old.xml: unsupported E-BOM version \"0.1\", expected \"0.2\""},
      {"no structure", {"show", "@empty-ebom.xml"}, 1, "@empty-ebom.xml: no product structure to show"},
      {"data file of version 0.2", {"datafile", "@empty-ebom.xml", "--document", "x", "--append"}, 1,
       "unsupported E-BOM version \"0.2\", expected \"0.1\""},
      {"refused property", {"datafile", "@d.xml", "--document", "x", "--set", "Volume=3"}, 2,
       "property \"Volume\" is not accepted; the accepted names are OriginalVolume, OriginalArea"},
      {"mistyped property", {"datafile", "@d.xml", "--document", "x", "--set", "cogx=3"}, 2,
       "property \"cogx\" is not accepted; did you mean COGx?; the accepted names are OriginalVolume"},
      {"refused value", {"datafile", "@d.xml", "--document", "x", "--set", "OriginalType=a\x01b"}, 2,
       "the value of property \"OriginalType\" is refused"},
      {"non-numeric volume", {"datafile", "@d.xml", "--document", "x", "--set", "OriginalVolume=big"}, 2,
       "--set \"OriginalVolume=big\": OriginalVolume takes a number (such as 12.5); \"big\" is not a number"},
      {"an existing data file without --append or --force", {"datafile", "@data01.xml", "--document", "y"}, 2,
       "@data01.xml exists; give --append to add the entry to it or --force to replace it"},
      {"--force with --append", {"datafile", "@data01.xml", "--document", "y", "--append", "--force"}, 2,
       "--append excludes --force"},
      {"number with a tail", {"datafile", "@d.xml", "--document", "x", "--set", "COGz=1.5mm"}, 2,
       "COGz takes a number"},
      {"empty document path", {"datafile", "@d.xml", "--document", ""}, 2, "--document must not be empty"},
      {"same setting twice", {"datafile", "@d.xml", "--document", "x", "--set", "Gx=1", "--set", "Gx=2"}, 2,
       "--set Gx is given twice"},
      {"document already in the data file", {"datafile", "@data01.xml", "--document", "C:/p/a.VEKPart", "--append"},
       1, "@data01.xml already holds a Document entry for \"C:/p/a.VEKPart\""},
      {"drawing a data file", {"show", "@data01.xml", "--format", "dot"}, 1,
       "@data01.xml: a data file (Version 0.1) has no product structure to draw"},
      {"invalid JSON", {"export", "@bad.json", "-o", "@o.xml"}, 1, "@bad.json: not valid JSON: parse error at line 1"},
      {"an E-BOM file as the product", {"export", "@empty-ebom.xml", "-o", "@o.xml"}, 1,
       "@empty-ebom.xml: this is an E-BOM file, not a JSON product; to read it use ebom show"},
      {"unknown member", {"export", "@typo.json", "-o", "@o.xml"}, 1,
       "@typo.json: /references/A/atributes: unknown member \"atributes\""},
      {"attribute twice", {"export", "@twice.json", "-o", "@o.xml"}, 1,
       "@twice.json: /references/A/attributes/1: attribute \"N\" is given twice (first at /references/A/attributes/0)"},
      {"document attribute twice", {"export", "@doc-attribute-twice.json", "-o", "@o.xml"}, 1,
       "@doc-attribute-twice.json: /issuedDocuments/0/attributes/1: document attribute \"Rev\" is given twice"},
      {"assembly in itself", {"export", "@cycle.json", "-o", "@o.xml"}, 1, "contains itself"},
      {"issued-from link on a document of the tree", {"export", "@issued-in-tree.json", "-o", "@o.xml"}, 1,
       "@issued-in-tree.json: /references/A/issuedFrom: the document \"C:/d/A.VEKPart\" is already in the export "
       "(made for /documents/0)"},
      {"issued from a document not exported", {"export", "@source-not-exported.json", "-o", "@o.xml"}, 1,
       "@source-not-exported.json: /issuedDocuments/1/issuedFrom: \"C:/d/Gone.VEKPart\" names no document of the "
       "export"},
      {"two owners", {"export", "@two-owners.json", "-o", "@o.xml"}, 1,
       "/techObjects/appObjects/0/owners/1: at most one owner per technological object"},
      {"two data entries of a PtdLink", {"export", "@two-data.json", "-o", "@o.xml"}, 1,
       "/techObjects/appObjects/0/ptdLinks/0/data/1: at most one data entry per PtdLink"},
      {"unwritable output", {"export", "@ok.json", "-o", "@no/such/dir/o.xml"}, 1,
       "@no/such/dir/o.xml: cannot write the export file: No such file or directory"},
      {"number too large", {"export", "@huge.json", "-o", "@o.xml"}, 1,
       "@huge.json: /techObjects/coordinateSystemConstraints/0/offset: the number 1e400 is out of range"},
      {"tech identifier twice", {"export", "@tech-twice.json", "-o", "@o.xml"}, 1,
       "@tech-twice.json: /techObjects/appObjects/0/identifier: the technological object \"C\" is given twice (first "
       "at /techObjects/coordinateSystemConstraints/0/id)"},
      {"tech file to append to is missing",
       {"export", "@ok.json", "-o", "@o.xml", "--tech-file", "@none.xml", "--tech-append"}, 1,
       "@none.xml: no such file (OpenTechObjectDocument returned 0x80004005)"},
      {"tech file to append to is not well-formed",
       {"export", "@ok.json", "-o", "@o.xml", "--tech-file", "@malformed.xml", "--tech-append"}, 1,
       "@malformed.xml: not well-formed XML (line 3"},
      {"export file is the tech file", {"export", "@ok.json", "-o", "@o.xml", "--tech-file", "@./o.xml"}, 2,
       "@./o.xml: the export file (-o) and the --tech-file name the same file"},
      {"export file is the product file", {"export", "@ok.json", "-o", "@ok.json"}, 2,
       "@ok.json: the export file (-o) is the product file"},
      {"tech file is the product file under another name",
       {"export", "@ok.json", "-o", "@o.xml", "--tech-file", "@ok-link.json"}, 2,
       "@ok-link.json: the --tech-file is the product file"},
      {"both outputs to standard output", {"export", "@ok.json", "-o", "-", "--tech-file", "-"}, 2,
       "the export file (-o) and the --tech-file cannot both go to standard output"},
      {"appending to standard output", {"datafile", "-", "--document", "x", "--append"}, 2,
       "--append reads OUT, which cannot be standard output"},
      {"a NUL in a string", {"export", "@nul.json", "-o", "@o.xml"}, 1,
       "@nul.json: /references/A/attributes/0/value: the string holds U+0000, a character that an E-BOM file "
       "cannot hold"},
      {"a control character in a path", {"export", "@control.json", "-o", "@o.xml"}, 1,
       "@control.json: /references/A/representations/0/path: the string holds U+0007"},
      {"a control character in a reference name", {"export", "@control-name.json", "-o", "@o.xml"}, 1,
       "/references/B\x1b: the reference name holds U+001B"},
      {"a named pipe that nobody reads", {"export", "@ok.json", "-o", "@pipe.xml"}, 1,
       "@pipe.xml: cannot write the export file: it is a named pipe that no process is reading"},
      {"a socket", {"export", "@ok.json", "-o", "@socket.xml"}, 1,
       "@socket.xml: cannot write the export file: it is a socket, not a file"},
      {"a full disk", {"export", "@ok.json", "-o", "/dev/full"}, 1,
       "/dev/full: cannot write the export file: No space left on device"},
      {"a product that is a named pipe nobody writes", {"export", "@pipe.xml", "-o", "@o.xml"}, 1,
       "@pipe.xml: not valid JSON"},
      {"a product that is a directory", {"export", "@", "-o", "@o.xml"}, 1, "cannot open: it is a directory"},
      {"a data file to a named pipe that nobody reads", {"datafile", "@pipe.xml", "--document", "x"}, 1,
       "@pipe.xml: cannot write the data file: it is a named pipe that no process is reading"},
      {"a data file to a directory", {"datafile", "@", "--document", "x"}, 1,
       "cannot write the data file: it is a directory"},
      {"a data file to a full disk", {"datafile", "/dev/full", "--document", "x"}, 1,
       "/dev/full: cannot write the data file: No space left on device"},
      {"a name that is not UTF-8, its bytes escaped", {"show", "@n\xff.xml"}, 1,
       "n\\xFF.xml: cannot open: No such file or directory"},
      {"appending to a named pipe", {"datafile", "@pipe.xml", "--document", "x", "--append"}, 1,
       "@pipe.xml: cannot open: it is a named pipe"},
      {"a page to a named pipe that nobody reads", {"report", "@empty-ebom.xml", "-o", "@pipe.xml"}, 1,
       "@pipe.xml: cannot write: it is a named pipe that no process is reading"},
      {"a page to a socket", {"report", "@empty-ebom.xml", "-o", "@socket.xml"}, 1,
       "@socket.xml: cannot write: it is a socket, not a file"},
      {"a page to a full disk", {"report", "@empty-ebom.xml", "-o", "/dev/full"}, 1,
       "/dev/full: cannot write: No space left on device"},
      {"a page not UTF-8 to a missing directory", {"report", "@empty-ebom.xml", "-o", "@no/p\xff.html"}, 1,
       "no/p\\xFF.html: cannot write: No such file or directory"},
      {"no command", {}, 2, "A subcommand is required"},
      {"unknown command", {"frobnicate"}, 2, "unknown command \"frobnicate\""},
      {"missing argument", {"show"}, 2, "FILE is required"},
      {"unknown format", {"show", "@old.xml", "--format", "xml"}, 2, "--format"},
      {"setting without value", {"datafile", "@d.xml", "--document", "x", "--set", "Gx"}, 2,
       "--set \"Gx\": expected NAME=VALUE"},
      {"tech append alone", {"export", "@ok.json", "-o", "@o.xml", "--tech-append"}, 2,
       "--tech-append needs --tech-file\nRun 'ebom export --help' for usage.\n"},
      {"mistyped command", {"shwo", "@old.xml"}, 2, "unknown command \"shwo\"; did you mean show?\n"},
      {"mistyped option", {"show", "@old.xml", "--fromat", "json"}, 2,
       "ebom: unknown option \"--fromat\" for show; did you mean --format?\nRun 'ebom show --help' for usage.\n"},
      {"mistyped option with its value", {"export", "@ok.json", "-o", "@o.xml", "--tech-flie=t.xml"}, 2,
       "unknown option \"--tech-flie\" for export; did you mean --tech-file?"},
      {"mistyped option of the tool", {"--verison"}, 2, "unknown option \"--verison\"; did you mean --version?"},
      {"a single letter names the long option of that letter", {"show", "@old.xml", "-f", "json"}, 2,
       "unknown option \"-f\" for show; did you mean --format?\n"},
      {"an option of other commands", {"show", "@old.xml", "-o", "x"}, 2,
       "unknown option \"-o\" for show; -o is an option of export, report, from-step, to-step, to-gltf, to-product\n"},
      {"mistyped option before the command", {"--formt", "json", "show", "@old.xml"}, 2,
       "ebom: unknown option \"--formt\"; did you mean --format?\n"},
      {"an option of the command before it", {"--format", "json", "show", "@old.xml"}, 2,
       "ebom: --format is an option of show: give it after the command\n"},
      {"mistyped value", {"show", "@old.xml", "--format", "jsn"}, 2,
       "ebom: --format: \"jsn\" is none of text, json, dot; did you mean json?\n"},
      {"mistyped kind", {"bom", "@old.xml", "--kind", "part"}, 2,
       "--kind: \"part\" is none of summary, parts, indented, top; did you mean parts?"},
      {"a value in capitals", {"inspect", "@old.xml", "--format", "JSON"}, 2, "did you mean json?"},
      {"help of a mistyped command", {"help", "shwo"}, 2, "unknown command \"shwo\"; did you mean show?"},
      {"unexpected arguments", {"inspect", "@old.xml", "extra", "more"}, 2,
       "ebom: unexpected argument \"extra\"\nRun 'ebom inspect --help' for usage.\n"},
  };
  // Replaces each "@" of a text by the path of the scratch directory; used for arguments and
  // expected messages alike, so both sides name the same file.
  auto expand = [&](std::string text) {
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
      text.replace(at, 1, dir.Path(""));
    }
    return text;
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args;
    // Only an argument that begins with "@" is expanded; any other goes to the tool as it is
    // written in the table.
    for (const std::string& a : c.args) args.push_back(a.rfind('@', 0) == 0 ? expand(a) : a);
    ToolResult r = RunTool(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(expand(c.message)), std::string::npos) << r.err;
    // Each message starts with the name of the tool, so that its origin is clear in the output of
    // a longer script.
    EXPECT_EQ(r.err.rfind("ebom: ", 0), 0u) << r.err;
    // Errors belong on standard error alone; a program that reads the output must not take a
    // message for data.
    EXPECT_EQ(r.out, "");
  }
  // Many rows name d.xml or o.xml as their output. One check after the loop covers them all, since
  // any row that wrote would have left the file.
  EXPECT_FALSE(std::ifstream(dir.Path("d.xml")).good()) << "a refused property must not write the file";
  EXPECT_FALSE(std::ifstream(dir.Path("o.xml")).good()) << "a refused export must not write the file";
  // Some rows name the product file as the output, once through its hard link. Its content has to
  // be what WriteFixtures put there.
  EXPECT_EQ(VEKReadWholeFile(dir.Path("ok.json")), R"({"product": {"reference": "A"}, "references": {"A": {"kind": "part"}}})");
  EXPECT_FALSE(std::ifstream(dir.Path("no/p\xef\xbf\xbd.html")).good()) << "written under another name";
}

// --- validate ---

const std::string kFixtures = EBOM_VALIDATE_FIXTURES;

// Splits at line feeds and keeps empty lines. Text after the last line feed is dropped, so
// "a\nb\n" gives a and b, without an empty third entry.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t begin = 0;
  for (size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
    lines.push_back(text.substr(begin, end - begin));
  return lines;
}

// --strict makes warnings count as failures too, and the exact summary line rules out notes of the
// lowest severity as well.
TEST_F(GearboxTest, TheExportPassesValidateStrictlyWithoutAFinding) {
  ToolResult r = RunTool({"validate", "--strict", exported_});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, exported_ + ": 0 errors, 0 warnings, 0 infos\n");
  EXPECT_EQ(r.err, "");
}

// Checks the shape of each finding, then single lines in full. Editors and build tools parse this
// format, so the separators matter as much as the words.
TEST(EbomTool, ValidatePrintsOneLinePerFindingThenASummary) {
  std::string file = kFixtures + "several_findings.xml";
  ToolResult r = RunTool({"validate", file});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_GE(lines.size(), 6u) << r.out;
  // FILE:LINE:COLUMN: SEVERITY CODE: message
  auto isFinding = [&](const std::string& line) {
    // Reads the line from left to right and gives up at the first part that does not fit. at is
    // the position reached so far.
    if (line.compare(0, file.size() + 1, file + ":") != 0) return false;
    size_t at = file.size() + 1;
    // Two rounds, one for the line and one for the column. With ":9:199: error" the first round
    // reads 9 and steps over its colon, the second reads 199 and leaves at on the space before the
    // severity.
    for (int number = 0; number < 2; ++number) {
      size_t digits = line.find_first_not_of("0123456789", at);
      // Refuses a number without digits, a line that ends within the number, and a number followed
      // by anything but a colon.
      if (digits == at || digits == std::string::npos || line[digits] != ':') return false;
      at = digits + 1;
    }
    if (line.compare(at, 1, " ") != 0) return false;
    size_t severityEnd = line.find(' ', at + 1);
    // If no further space follows, severityEnd is npos and this takes the rest of the line; the
    // search for ": " then finds nothing and the line is refused.
    std::string severity = line.substr(at + 1, severityEnd - at - 1);
    if (severity != "error" && severity != "warning" && severity != "info") return false;
    size_t codeEnd = line.find(": ", severityEnd);
    // The second condition catches an empty code, where the colon follows directly on the space.
    if (codeEnd == std::string::npos || codeEnd == severityEnd + 1) return false;
    std::string code = line.substr(severityEnd + 1, codeEnd - severityEnd - 1);
    // The code consists of capitals and underscores, and at least one character of a message has
    // to follow the colon and the space.
    return code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_") == std::string::npos && line.size() > codeEnd + 2;
  };
  // Leaves out the last line, which is the summary and has another form.
  for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_TRUE(isFinding(lines[i])) << lines[i];
  EXPECT_NE(r.out.find(file + ":9:199: error REFLINK_UNRESOLVED: RefLink Id \"Nut\" names no Reference and no Root\n"),
            std::string::npos)
      << r.out;
  // A count of one takes the singular, "1 info", whereas the clean file above prints "0 infos".
  // The last line has no line feed here because Lines cuts it off.
  EXPECT_EQ(lines.back(), file + ": 4 errors, 2 warnings, 1 info");

  // A finding about the whole file names the file alone, as compilers do.
  const std::string missing = kFixtures + "no-such-file.xml";
  // An unreadable file is a finding like any other and goes to standard output, with no line and
  // column since there is no place to name.
  r = RunTool({"validate", missing});
  EXPECT_EQ(Lines(r.out).at(0), missing + ": error FILE_UNREADABLE: cannot open: No such file or directory");
}

// The name "standard input" takes the place of the file name in each finding, so the line keeps
// the same format.
TEST(EbomTool, ValidateReadsStandardInput) {
  ToolResult r = RunToolWithInput({"validate", "-"}, VEKReadWholeFile(kFixtures + "reflink_unresolved.xml"));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("standard input:8:199: error REFLINK_UNRESOLVED: "), std::string::npos) << r.out;
}

// The JSON form is one array for the whole run, with an entry per file in the order of the
// arguments, also when a single entry is invalid.
TEST(EbomTool, ValidateJsonIsOneReportPerFile) {
  std::string several = kFixtures + "several_findings.xml";
  std::string valid = kFixtures + "valid.xml";
  ToolResult r = RunTool({"validate", "--format", "json", several, valid});
  EXPECT_EQ(r.status, 1);
  json reports = json::parse(r.out);  // throws, and fails the test, on bad JSON
  ASSERT_TRUE(reports.is_array());
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0]["file"], several);
  // The tool that wrote the report, as --version names it ("ebom 0.2.0\n").
  const std::string version = RunTool({"--version"}).out;
  // Takes the version out of the output of --version: 5 characters are skipped for "ebom " and the
  // line feed is left out. For "ebom 0.2.0\n" with 11 characters that is 11 - 6 = 5 characters,
  // 0.2.0.
  EXPECT_EQ(reports[0]["tool"], json({{"name", "ebom"}, {"version", version.substr(5, version.size() - 6)}}));
  EXPECT_EQ(reports[0]["valid"], false);
  EXPECT_EQ(reports[0]["counts"], json({{"error", 4}, {"warning", 2}, {"info", 1}}));
  // 4 errors, 2 warnings and 1 info make 7. Fatal because the entry at index 3 is used below.
  ASSERT_EQ(reports[0]["findings"].size(), 7u);
  size_t errors = 0;
  for (const json& f : reports[0]["findings"]) {
    for (const char* key : {"code", "severity", "message", "path", "instancePath"})
      EXPECT_TRUE(f[key].is_string()) << f.dump();
    EXPECT_TRUE(f["line"].is_number_unsigned() && f["column"].is_number_unsigned()) << f.dump();
    if (f["severity"] == "error") ++errors;
  }
  // The counts of the report have to agree with the findings it lists, so the errors are counted
  // once more here.
  EXPECT_EQ(errors, 4u);
  const json& invalid = reports[0]["findings"][3];
  EXPECT_EQ(invalid["code"], "POSITION_VALUE_INVALID");
  EXPECT_EQ(invalid["line"], 9);
  // path leads through the XML elements with places counted from 1, so Child[3] is the third Child
  // of the root; instancePath names the same spot by instance, as a user of the product knows it.
  EXPECT_EQ(invalid["path"], "/E-BOM/Document[1]/Exposition[1]/Structure[1]/Root[1]/Child[3]/Position[1]/V2[1]");
  EXPECT_EQ(invalid["instancePath"], "Top/Nut.1");
  EXPECT_EQ(reports[1]["file"], valid);
  EXPECT_EQ(reports[1]["valid"], true);
}

// The status is that of the worst file: one bad file among good ones gives 1. Warnings alone give
// 0 unless --strict is set, and a wrong command line gives 2 before any file matters.
TEST(EbomTool, ValidateExitStatus) {
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const std::string warningOnly = kFixtures + "duplicate_child.xml";
  const std::vector<Case> cases = {
      {{"validate", kFixtures + "valid.xml"}, 0},
      {{"validate", warningOnly}, 0},
      {{"validate", "--strict", warningOnly}, 1},
      {{"validate", kFixtures + "valid.xml", kFixtures + "reflink_unresolved.xml"}, 1},
      {{"validate", kFixtures + "xml_malformed.xml"}, 1},
      {{"validate", kFixtures + "no-such-file.xml"}, 1},
      {{"validate"}, 2},
      {{"validate", "--format", "yaml", kFixtures + "valid.xml"}, 2},
  };
  for (const Case& c : cases) {
    // Prints the last argument on failure, which tells the rows apart in most cases since it is
    // usually the file.
    ToolResult r = RunTool(c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back() << "\n" << r.out << r.err;
  }
}

// A file with errors can still be read, so these commands print what they can, exit with 0 and add
// one line on standard error. Scripts that read the output are not disturbed by the hint.
TEST(EbomTool, ReadingCommandsHintAtValidateAndKeepTheirOutput) {
  std::string file = kFixtures + "several_findings.xml";
  for (std::string command : {"show", "inspect", "bom"}) {
    ToolResult r = RunTool({command, file});
    EXPECT_EQ(r.status, 0) << command << r.err;
    EXPECT_FALSE(r.out.empty()) << command;
    // The hint speaks of 3 errors where validate reports 4 for the same file, so the two counts
    // are not interchangeable.
    EXPECT_EQ(r.err, "ebom: " + file + ": 3 errors; run ebom validate " + file + "\n") << command;
    ToolResult clean = RunTool({command, kFixtures + "valid.xml"});
    EXPECT_EQ(clean.status, 0) << command;
    EXPECT_EQ(clean.err, "") << command;
  }
  // A Structure without its Root: the model shows no product, the hint says why.
  std::string rootless = kFixtures + "structure_without_root.xml";
  // One error takes the singular in the hint.
  ToolResult r = RunTool({"inspect", rootless});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "ebom: " + rootless + ": 1 error; run ebom validate " + rootless + "\n");
}

TEST(EbomTool, HelpAndVersion) {
  ToolResult version = RunTool({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("ebom ", 0), 0u) << version.out;
  // The empty string stands for the tool without a command.
  for (std::string command : {"", "export", "show", "inspect", "bom", "datafile", "diff", "where-used", "validate"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> args;
    if (!command.empty()) args.push_back(command);
    args.push_back("--help");
    ToolResult help = RunTool(args);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: ebom" + (command.empty() ? "" : " " + command)), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
    // "ebom help COMMAND" is "ebom COMMAND --help".
    args.pop_back();
    // Reuses the list of arguments: show --help becomes show, then help show. For the empty
    // command --help becomes an empty list and then help alone.
    args.insert(args.begin(), "help");
    EXPECT_EQ(RunTool(args).out, help.out);
  }
}

}  // namespace

namespace {

#ifdef EBOM_GENERATE
// ebom_generate follows the conventions of ebom: help on standard output,
// a reason for every refusal, and a depth given alone is obeyed.
TEST(EbomGenerate, FollowsTheConventionsOfTheTool) {
  // The macro holds the path of the built program. Where it is not defined, the test is left out
  // of the build.
  ToolResult help = RunProgram(EBOM_GENERATE, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: ebom_generate", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");

  VEKScratchDir dir;
  const std::string file = dir.Path("g.xml");
  ToolResult r = RunProgram(EBOM_GENERATE, {"--instances", "200", "--depth", "4", file});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("depth 4"), std::string::npos) << r.out;
  ToolResult show = RunTool({"show", file});
  ASSERT_EQ(show.status, 0) << show.err;
  // Each level is indented by two spaces, so a line with eight before its dash lies four levels
  // below the top.
  EXPECT_NE(show.out.find("\n        - "), std::string::npos) << "four levels below the top";

  // Pairs of arguments and the start of the reason. In the last one breadth 2 over 3 levels has
  // room for 2 + 4 + 8 = 14 instances below the top, far fewer than the 5000 asked for.
  const std::vector<std::pair<std::vector<std::string>, std::string>> refusals = {
      {{}, "OUTPUT is required"},
      {{"--instances", "ten", file}, "--instances \"ten\": expected a whole number"},
      {{"--instances", "0", file}, "--instances \"0\": expected a whole number from 1"},
      {{"--depth"}, "--depth needs a value"},
      {{"--repeated", "2", file}, "--repeated \"2\": expected a share from 0 to 1"},
      {{"--colour", "red", file}, "unknown option \"--colour\""},
      {{file, "second.xml"}, "unexpected argument \"second.xml\""},
      {{"--breadth", "0", file}, "--breadth and --depth cannot both be 0"},
      {{"--instances", "5000", "--breadth", "2", "--depth", "3", file}, "5000 instances do not fit in 3 levels"},
  };
  for (const auto& [args, reason] : refusals) {
    SCOPED_TRACE(reason);
    ToolResult refused = RunProgram(EBOM_GENERATE, args);
    EXPECT_EQ(refused.status, 2);
    // The reason has to follow the program's name directly, so the first thing a user reads is
    // what was wrong, and the pointer to the help comes after it.
    EXPECT_EQ(refused.err.rfind("ebom_generate: " + reason, 0), 0u) << refused.err;
    EXPECT_NE(refused.err.find("ebom_generate --help"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out, "");
  }
}
#endif

}  // namespace

namespace {

// A line break, tab or quotation mark in a value is escaped in the text
// output, so that each value stays on its line and its end can be told.
TEST(EbomTool, TextOutputKeepsEachValueOnItsLine) {
  VEKScratchDir dir;
  // The literal is raw: the tab, line break and quotation marks are JSON escapes here and become
  // real characters when the product is read. The tool then has to escape them again in its text
  // output.
  VEKWriteWholeFile(dir.Path("p.json"), R"({"product": {"reference": "A", "name": "Top\tname"}, "references": {
    "A": {"kind": "part", "document": "C:\\d\\A.VEKPart",
          "attributes": [{"name": "Note", "value": "line 1\nline 2 \"quoted\" \\ end", "type": "String"}]}}})");
  ASSERT_EQ(RunTool({"export", dir.Path("p.json"), "-o", dir.Path("p.xml")}).status, 0);
  ToolResult show = RunTool({"show", dir.Path("p.xml")});
  ASSERT_EQ(show.status, 0) << show.err;
  // show prints a backslash as it is, in the path as well as before "end", and escapes the line
  // break, the tab and the quotation marks.
  EXPECT_EQ(show.out,
            "- A.1: Top\\tname @ (0, 0, 0) [C:\\d\\A.VEKPart]\n"
            "    Note: line 1\\nline 2 \\\"quoted\\\" \\ end (String)\n");
  ToolResult inspect = RunTool({"inspect", dir.Path("p.xml")});
  ASSERT_EQ(inspect.status, 0) << inspect.err;
  // inspect puts its values in quotation marks and therefore doubles the backslash too: without
  // that, a value ending in a backslash would seem to escape the closing mark.
  EXPECT_NE(inspect.out.find("    FilePath \"C:\\\\d\\\\A.VEKPart\"\n"), std::string::npos) << inspect.out;
  EXPECT_NE(inspect.out.find("    Attribute Note = \"line 1\\nline 2 \\\"quoted\\\" \\\\ end\" (String)\n"),
            std::string::npos)
      << inspect.out;
  EXPECT_NE(inspect.out.find("  A.1 \"Top\\tname\" -> A.1"), std::string::npos) << inspect.out;
}

}  // namespace

namespace {

// Progress and the summary of an export go to standard error, and only when
// asked for here, where standard error is no terminal; --quiet silences them.
// The last line of a text, without its line feed.
std::string LastLine(std::string text) {
  // Drops one line feed at the end, then returns what follows the last one left: "a\nb\n" gives b.
  // A text without any line feed is returned whole.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  const size_t feed = text.rfind('\n');
  return feed == std::string::npos ? text : text.substr(feed + 1);
}

TEST(EbomTool, ProgressAndSummaryWhenAskedFor) {
  VEKScratchDir dir;
  const std::string out = dir.Path("g.xml");
  // --progress is given after the command here and before it in the next run; both places are
  // accepted.
  ToolResult r = RunTool({"export", kExample, "-o", out, "--progress"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(LastLine(r.err), "ebom: wrote " + out + ": 19 instances, 6 references, 13 documents, 2 technological objects");

  r = RunTool({"--progress", "export", kExample, "-o", out, "--tech-file", dir.Path("t.xml")});
  ASSERT_EQ(r.status, 0) << r.err;
  // With a tech file the objects are counted for the file they went to, after a semicolon, and no
  // longer for the export.
  EXPECT_EQ(LastLine(r.err),
            "ebom: wrote " + out + ": 19 instances, 6 references, 13 documents; " + dir.Path("t.xml") +
                ": 2 technological objects");
  r = RunTool({"export", kExample, "-o", "-", "--progress"});
  EXPECT_NE(r.err.find("ebom: wrote standard output: 19 instances"), std::string::npos) << r.err;
  // The output still begins with the XML declaration, so the messages have not been mixed into the
  // file on its way to standard output.
  EXPECT_EQ(r.out.rfind("<?xml", 0), 0u);

  // Every long command says each phase as it ends (a file this small ends
  // each within the second before a progress line would show) and what it
  // wrote last; its output is the same as without; --quiet silences it all.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> phases;  // each on standard error (report checks the file beside its load)
    std::string summary;              // how the last line begins
  };
  const std::string page = dir.Path("g.html");
  // The export comes first and writes g.xml again with its technological objects, which the run
  // with --tech-file had put into t.xml; the cases after it read that file.
  const std::vector<Case> cases = {
      {{"export", kExample, "-o", out}, {kExample + ": ", " read in ", kExample + ": checked the product in "},
       "ebom: wrote " + out + ": 19 instances"},
      {{"show", out}, {out + ": ", " read in ", out + ": printed in "},
       "ebom: wrote standard output: the client tree of " + out + ", "},
      {{"show", out, "--format", "json"}, {" read in ", out + ": printed in "}, "ebom: wrote standard output: the client tree"},
      {{"inspect", out}, {" read in ", out + ": printed in "}, "ebom: wrote standard output: the model of " + out},
      {{"bom", out}, {" read in ", out + ": listed in ", out + ": printed in "},
       "ebom: wrote standard output: the bill of materials of " + out + " (5 rows), "},
      {{"diff", out, out}, {" read in ", " read in ", out + " and " + out + ": compared in ", ": printed in "},
       "ebom: wrote standard output: the differences of " + out + " and " + out + " (0 differences), "},
      {{"where-used", out, "BoltM8x25"}, {" read in "}, "ebom: wrote standard output: where BoltM8x25 is used in "},
      {{"validate", out}, {out + ": ", " checked in "},
       "ebom: wrote standard output: the findings of " + out + " (0 errors, 0 warnings), "},
      {{"report", out, "-o", page}, {" read in ", out + ": ", " checked in ", page + ": wrote the page in "},
       "ebom: wrote " + page + ": the report page of " + out + " (19 components, "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    // The run without options is the measure for the two that follow: same status, same output,
    // and silence on standard error.
    ToolResult plain = RunTool(c.args);
    std::vector<std::string> args = c.args;
    args.push_back("--progress");
    ToolResult shown = RunTool(args);
    ASSERT_EQ(shown.status, plain.status) << shown.err;
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(shown.out, plain.out);
    // Looks for a part of each line only, because the times in it change from run to run. The
    // order of the phases is not checked.
    for (const std::string& phase : c.phases) EXPECT_NE(shown.err.find(phase), std::string::npos) << phase << " in\n" << shown.err;
    EXPECT_EQ(LastLine(shown.err).rfind(c.summary, 0), 0u) << shown.err;
    for (const std::string& line : Lines(shown.err)) EXPECT_EQ(line.rfind("ebom: ", 0), 0u) << line;
    // Both options are now on the command line, and --quiet has to win over --progress.
    args.push_back("--quiet");
    ToolResult quiet = RunTool(args);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, plain.out);
  }

  // At a terminal the summary comes unasked, and --quiet still silences it.
  r = RunToolAtTerminal({"export", kExample, "-o", out});
  // The helper reports a system without pseudo-terminals by this pair of values. What was tested
  // up to here still counts; only the rest is skipped.
  if (r.status == -1 && r.err == "no pseudo-terminal") GTEST_SKIP() << "no pseudo-terminal here";
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("ebom: wrote " + out + ": 19 instances"), std::string::npos) << r.err;
  r = RunToolAtTerminal({"export", kExample, "-o", out, "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The reading commands too, without the lines of the phases ended, which
  // only --progress asks for.
  r = RunToolAtTerminal({"show", out});
  ASSERT_EQ(r.status, 0) << r.err;
  // What goes to standard output must not depend on whether standard error is a terminal.
  EXPECT_EQ(r.out, RunTool({"show", out}).out);
  EXPECT_EQ(LastLine(r.err).rfind("ebom: wrote standard output: the client tree of " + out, 0), 0u) << r.err;
  EXPECT_EQ(r.err.find(" read in "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(" printed in "), std::string::npos) << r.err;
}

}  // namespace

namespace {

// A file with content that the tool's own export does not write, used to test what to-product does
// with things it cannot carry.
const std::string kElsewhere = EBOM_TO_PRODUCT_FIXTURES "/elsewhere.xml";

// to-product writes the product to standard output or to -o, reads standard
// input for "-", and export of the product writes the same file again.
TEST_F(GearboxTest, ToProductGivesAProductThatExportsTheSameFile) {
  // A directory of its own, separate from the fixture's dir_ in which the export lies.
  VEKScratchDir dir;
  // Without -o the product goes to standard output; this text is then the measure for the runs
  // with -o and with standard input.
  ToolResult toStdout = RunTool({"to-product", exported_});
  ASSERT_EQ(toStdout.status, 0) << toStdout.err;
  EXPECT_EQ(toStdout.err, "");
  ToolResult toFile = RunTool({"to-product", exported_, "-o", dir.Path("p.json")});
  ASSERT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_EQ(toFile.out, "");
  EXPECT_EQ(VEKReadWholeFile(dir.Path("p.json")), toStdout.out);
  ToolResult fromStdin = RunToolWithInput({"to-product", "-"}, "", exported_);
  ASSERT_EQ(fromStdin.status, 0) << fromStdin.err;
  EXPECT_EQ(fromStdin.out, toStdout.out);
  ToolResult again = RunTool({"export", dir.Path("p.json"), "-o", dir.Path("again.xml")});
  ASSERT_EQ(again.status, 0) << again.err;
  // Closes the circle from XML to JSON and back to XML. Equal text shows that the product carries
  // everything the example's export holds, including its order.
  EXPECT_EQ(VEKReadWholeFile(dir.Path("again.xml")), VEKReadWholeFile(exported_));
  // The product file is no E-BOM file to write over.
  ToolResult same = RunTool({"to-product", exported_, "-o", exported_});
  // Writing over the input is refused as a mistake of the command line, hence 2. Doing it would
  // replace the export by its JSON form.
  EXPECT_EQ(same.status, 2) << same.err;
}

// A file from elsewhere that the product cannot carry whole: refused with
// the list and nothing written, or with --nearest written and listed.
TEST(EbomTool, ToProductOfAFileFromElsewhere) {
  VEKScratchDir dir;
  ToolResult refused = RunTool({"to-product", kElsewhere, "-o", dir.Path("p.json")});
  EXPECT_EQ(refused.status, 1);
  // The number of items belongs to the fixture; an element added to elsewhere.xml that cannot be
  // carried changes it.
  EXPECT_NE(refused.err.find("the product format cannot carry everything this file holds (5 items"),
            std::string::npos)
      << refused.err;
  // Each item stands on a line of its own, indented by two spaces, with the file and the line
  // where it was found.
  EXPECT_NE(refused.err.find("\n  " + kElsewhere + ":21: Note: the export writes no \"Note\" inside \"Reference\""),
            std::string::npos)
      << refused.err;
  EXPECT_FALSE(VEKFileExists(dir.Path("p.json")));

  ToolResult nearest = RunTool({"to-product", kElsewhere, "--nearest", "-o", dir.Path("p.json")});
  // --nearest accepts the loss: the status is 0, but each thing left out is still named on
  // standard error.
  ASSERT_EQ(nearest.status, 0) << nearest.err;
  EXPECT_NE(nearest.err.find("ebom: " + kElsewhere + ":9: Child: has an attribute \"Color\" that the export never "
                             "writes (not carried)\n"),
            std::string::npos)
      << nearest.err;
  // The product written in this way is a valid one that export accepts, even though it gives a
  // different file from the one at the start.
  EXPECT_EQ(RunTool({"export", dir.Path("p.json"), "-o", dir.Path("n.xml")}).status, 0);
}

#ifdef EBOM_GENERATE
// The benchmark's files are made through the component directly, not from a
// product (identifiers reused under other parents): they come back too. From
// 1000 instances on, the generator adds a constraint among the instances, so
// that its "TechObjects" stands between Documents, where a product's export
// never writes it: that is listed.
TEST(EbomTool, ToProductOfGeneratedAssembliesExportsTheSameFile) {
  VEKScratchDir dir;
  // 1000 is the smallest size with the constraint, and the shapes below stay under it with 999 and
  // 500. This run is expected to be refused, the others to come back whole.
  ASSERT_EQ(RunProgram(EBOM_GENERATE, {"--instances", "1000", dir.Path("g.xml")}).status, 0);
  ToolResult refused = RunTool({"to-product", dir.Path("g.xml")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(": Document: after the technological objects"), std::string::npos) << refused.err;
  const std::vector<std::vector<std::string>> shapes = {
      {"--instances", "999", "--breadth", "7", "--repeated", "0.3"},
      {"--instances", "500", "--depth", "40", "--attributes", "0"},
  };
  // Takes each shape by value because the name of the output is added to it.
  for (std::vector<std::string> args : shapes) {
    args.push_back(dir.Path("g.xml"));
    ASSERT_EQ(RunProgram(EBOM_GENERATE, args).status, 0);
    ToolResult p = RunTool({"to-product", dir.Path("g.xml"), "-o", dir.Path("g.json")});
    ASSERT_EQ(p.status, 0) << p.err;
    ASSERT_EQ(RunTool({"export", dir.Path("g.json"), "-o", dir.Path("g2.xml")}).status, 0);
    // Compares inside EXPECT_TRUE so that a failure does not print both files in full; args[1],
    // the number of instances, tells which shape it was.
    EXPECT_TRUE(VEKReadWholeFile(dir.Path("g2.xml")) == VEKReadWholeFile(dir.Path("g.xml"))) << args[1];
  }
}
#endif

}  // namespace
