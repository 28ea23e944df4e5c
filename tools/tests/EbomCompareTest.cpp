// Runs the built ebom tool's comparing and listing commands: diff over a
// table of small product pairs exported through the module, the tolerances
// on both sides of their limits, the kinds of BOM and where-used on the
// example against reviewed output, a file compared with itself, and the
// paths and item numbers of a product nested past a thousand levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ToolRun.h"

namespace {

using nlohmann::json;

// The path is joined by literal concatenation, so the build has to define EBOM_EXAMPLES_DIR as a
// quoted string.
const std::string kExample = EBOM_EXAMPLES_DIR "/gearbox.json";
// The reviewed outputs that GearboxListTest compares with, named gearbox.bom.KIND.EXTENSION, are
// read from here.
const std::string kData = EBOM_TEST_DATA_DIR;

// A small product with something of every kind that diff compares.
json BaseProduct() {
  // The change cases address this product by index as well as by id: attribute 0 of Frame is Mass
  // and 1 is Finish, representation 1 is the .igs, and documents and appObjects are taken as 0 and
  // 1. Reordering a list changes what a case edits. Bolt is declared but has no instance, so an
  // instance switched to it also makes the reference appear as new in the diff. A position is nine
  // rotation numbers followed by the translation x, y, z.
  return json::parse(R"({
    "product": {"reference": "Top", "id": "Top.1", "name": "Top"},
    "references": {
      "Top": {"kind": "assembly", "document": "C:/P/Top.VEKProduct", "instances": [
        {"reference": "Frame", "id": "Frame.1", "name": "Frame"},
        {"reference": "Sub", "id": "Sub.1", "name": "Sub one", "position": [1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 0]},
        {"reference": "Screw", "id": "TopScrew.1", "name": "Top screw 1", "position": [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 0]},
        {"reference": "Screw", "id": "TopScrew.2", "name": "Top screw 2", "position": [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 9, 0]}]},
      "Frame": {"kind": "part", "document": "C:/P/Frame.VEKPart",
        "attributes": [{"name": "Mass", "value": "2.5", "type": "Double"}, {"name": "Finish", "value": "painted", "type": "String"}],
        "representations": [{"path": "C:/P/Frame.jt"}, {"path": "C:/P/Frame.igs"}]},
      "Sub": {"kind": "assembly", "document": "C:/P/Sub.VEKProduct", "instances": [
        {"reference": "Screw", "id": "Screw.1", "name": "Screw A"},
        {"reference": "Screw", "id": "Screw.2", "name": "Screw B", "position": [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 8]}]},
      "Screw": {"kind": "part", "document": "C:/P/Screw.VEKPart"},
      "Bolt": {"kind": "part"}
    },
    "issuedDocuments": [
      {"path": "C:/P/Frame.pdf", "issuedFrom": "C:/P/Frame.VEKPart", "attributes": [{"name": "Revision", "value": "A"}]},
      {"path": "C:/P/Old.pdf", "issuedFrom": "C:/P/Frame.VEKPart"}],
    "techObjects": {"appObjects": [
      {"identifier": "Weld.1", "name": "Weld", "application": "Welding", "data": [{"application": "Welding", "data": "seam=1"}]},
      {"identifier": "Glue.1", "name": "Glue", "application": "Bonding", "data": [{"application": "Bonding", "data": "bead"}]}]}
  })");
}

// Returns a reference into p, so that a caller can assign to a field in place. It is valid only
// until the instance list grows or shrinks.
json& TopInstance(json& p, const std::string& id) {
  for (json& i : p["references"]["Top"]["instances"]) {
    if (i["id"] == id) return i;
  }
  // An exception makes the test fail at once if an id in a case no longer matches the base
  // product.
  throw std::runtime_error("no instance " + id);
}

// Removes the first instance with this id; an id that is not found leaves the product as it was.
void EraseTopInstance(json& p, const std::string& id) {
  json& list = p["references"]["Top"]["instances"];
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i]["id"] == id) {
      list.erase(i);
      // The erase shifts the later elements down, so the loop ends here and does not go on with an
      // index that now means another instance.
      return;
    }
  }
}

// Builds a position in the product's layout: rotation first, then translation. 90 degrees gives
// about (0, -1, 0, 1, 0, 0, 0, 0, 1), and 0 degrees gives the identity, so that only x, y and z
// count.
json RotationAboutZ(double degrees, double x, double y, double z) {
  double a = degrees * M_PI / 180;
  return json::array({std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1, x, y, z});
}

// One edit of the base product and the diff lines it must cause. The edit works on the json it is
// given, so a case can run alone on a fresh product or after the other cases on a shared one.
struct ChangeCase {
  // Shown by SCOPED_TRACE, so that a failure inside the loop tells which case it belongs to.
  const char* name;
  std::function<void(json&)> change;
  std::vector<std::string> lines;  // the expected text output
};

// The order is part of the contract. PartsListDifferenceGivesTheSignedDeltas picks cases 0 and 5
// by index, and OneOfEachInTextAndJson applies the whole list to one product, so a case must still
// find its target after those before it and must not alter their lines. Additions therefore go to
// the end of a list: with Colour appended after Finish, erasing attribute 1 still removes Finish.
const std::vector<ChangeCase>& ChangeCases() {
  // Some cases expect two lines because one edit shows in two places: the product's name belongs
  // to the top instance and to its reference, and a representation brings its document along. The
  // move takes Sub.1 from (10, 0, 0) to (12, 0, -1.5), a shift of (2, 0, -1.5) whose length is the
  // root of 4 + 2.25, 2.5.
  static const std::vector<ChangeCase> cases = {
      {"sub-assembly added",
       [](json& p) {
         // The new instance brings the two screws of Sub with it. They are counted as "2 instances
         // below" and get no lines of their own.
         p["references"]["Top"]["instances"].push_back(
             {{"reference", "Sub"}, {"id", "Sub.2"}, {"position", {1, 0, 0, 0, 1, 0, 0, 0, 1, 20, 0, 0}}});
       },
       {"+ instance Top.1/Sub.2 (Sub, 2 instances below)"}},
      {"instance removed", [](json& p) { EraseTopInstance(p, "TopScrew.2"); },
       {"- instance Top.1/TopScrew.2 (Screw)"}},
      {"instance renamed", [](json& p) { TopInstance(p, "Frame.1")["id"] = "Frame.7"; },
       {"~ instance Top.1/Frame.7 renamed from Top.1/Frame.1"}},
      {"instance moved",
       [](json& p) { TopInstance(p, "Sub.1")["position"] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 12, 0, -1.5}; },
       {"~ instance Top.1/Sub.1 moved by (2, 0, -1.5), distance 2.5"}},
      {"instance rotated", [](json& p) { TopInstance(p, "TopScrew.1")["position"] = RotationAboutZ(90, 0, 5, 0); },
       {"~ instance Top.1/TopScrew.1 rotated 90 degrees"}},
      {"instance of another reference", [](json& p) { TopInstance(p, "TopScrew.1")["reference"] = "Bolt"; },
       {"~ instance Top.1/TopScrew.1 reference: Screw -> Bolt", "+ reference Bolt \"Bolt\""}},
      {"instance name, escaped", [](json& p) { TopInstance(p, "Sub.1")["name"] = "Sub \"first\"\tC:\\s"; },
       {"~ instance Top.1/Sub.1 name: \"Sub one\" -> \"Sub \\\"first\\\"\\tC:\\\\s\""}},
      {"reference name", [](json& p) { p["product"]["name"] = "Top rev B"; },
       {"~ instance Top.1 name: \"Top\" -> \"Top rev B\"", "~ reference Top.1 name: \"Top\" -> \"Top rev B\""}},
      {"attribute changed", [](json& p) { p["references"]["Frame"]["attributes"][0] = {{"name", "Mass"}, {"value", "2.6"}, {"type", "Double"}}; },
       {"~ reference Frame attribute Mass: \"2.5\" (Double) -> \"2.6\" (Double)"}},
      {"attribute added",
       [](json& p) {
         // The json library turns a list of pairs that each begin with a string into an object, so
         // this appends one attribute object, not an array of arrays.
         p["references"]["Frame"]["attributes"].push_back({{"name", "Colour"}, {"value", "red"}, {"type", "String"}});
       },
       {"+ reference Frame attribute Colour = \"red\" (String)"}},
      {"attribute removed", [](json& p) { p["references"]["Frame"]["attributes"].erase(1); },
       {"- reference Frame attribute Finish = \"painted\" (String)"}},
      {"representation added",
       [](json& p) { p["references"]["Frame"]["representations"].push_back({{"path", "C:/P/Frame.stp"}}); },
       {"+ reference Frame representation Rep_id_C:/P/Frame.stp (DETAILED, shape C:/P/Frame.stp)",
        "+ document C:/P/Frame.stp (type \"Unknown\", file \"C:/P/Frame.stp\")"}},
      {"representation removed", [](json& p) { p["references"]["Frame"]["representations"].erase(1); },
       {"- reference Frame representation Rep_id_C:/P/Frame.igs (DETAILED, shape C:/P/Frame.igs)",
        "- document C:/P/Frame.igs (type \"Unknown\", file \"C:/P/Frame.igs\")"}},
      {"document changed", [](json& p) { p["issuedDocuments"][0]["attributes"][0]["value"] = "B"; },
       {"~ document C:/P/Frame.pdf attribute Revision: \"A\" -> \"B\""}},
      {"document added",
       [](json& p) { p["issuedDocuments"].push_back({{"path", "C:/P/Weld.pdf"}, {"issuedFrom", "C:/P/Top.VEKProduct"}}); },
       {"+ document C:/P/Weld.pdf (type \"Unknown\", file \"C:/P/Weld.pdf\")"}},
      {"document removed", [](json& p) { p["issuedDocuments"].erase(1); },
       {"- document C:/P/Old.pdf (type \"Unknown\", file \"C:/P/Old.pdf\")"}},
      {"technological object changed",
       [](json& p) { p["techObjects"]["appObjects"][0]["data"][0]["data"] = "seam=2"; },
       {"~ techObject Weld.1 data: \"VEKTarnexVersion: 0.2, Welding: seam=1\" -> \"VEKTarnexVersion: 0.2, Welding: seam=2\""}},
      {"technological object added",
       [](json& p) {
         // The additional pair of braces around "data" makes it an array holding one object, the
         // shape the base product uses; with one pair fewer it would become the object itself.
         p["techObjects"]["appObjects"].push_back(
             {{"identifier", "Paint.1"}, {"name", "Paint"}, {"application", "Coating"},
              {"data", {{{"application", "Coating"}, {"data", "RAL 5010"}}}}});
       },
       {"+ techObject Paint.1 (application \"Coating\", name \"Paint\")"}},
      {"technological object removed", [](json& p) { p["techObjects"]["appObjects"].erase(1); },
       {"- techObject Glue.1 (application \"Bonding\", name \"Glue\")"}},
  };
  return cases;
}

// Splits at line feeds only: a carriage return stays at the end of its line, as the CSV
// expectations of the deep product show. A final line feed adds no empty line, and empty text
// gives an empty list.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Gives the diff tests a scratch directory and a way to turn product JSON into an E-BOM file by
// running the tool's own export, so what they compare is what the module really writes.
class DiffTest : public ::testing::Test {
 protected:
  // Exports a product to NAME.xml in the scratch directory.
  std::string Export(const json& product, const std::string& name) {
    // The JSON is named after the product too, so exporting again under one name replaces both
    // files. The loops rely on this when they reuse "after".
    VEKWriteWholeFile(dir_.Path(name + ".json"), product.dump());
    ToolResult r = RunTool({"export", dir_.Path(name + ".json"), "-o", dir_.Path(name + ".xml")});
    // A failed export is recorded but does not stop the test: the path is returned all the same,
    // and the commands run on it may then fail as well.
    EXPECT_EQ(r.status, 0) << r.err;
    return dir_.Path(name + ".xml");
  }

  // GoogleTest builds a new fixture for each test, so each test has a VEKScratchDir object of its
  // own.
  VEKScratchDir dir_;
};

// Compares each edited product with one unedited export, so that a line can come only from the
// edit of its case.
TEST_F(DiffTest, EachKindOfChangeIsOneReviewLine) {
  std::string base = Export(BaseProduct(), "base");
  for (const ChangeCase& c : ChangeCases()) {
    SCOPED_TRACE(c.name);
    // Starts from a fresh product; otherwise the edits would add up and the expected lines of
    // earlier cases would appear as well.
    json changed = BaseProduct();
    c.change(changed);
    std::string after = Export(changed, "after");
    ToolResult r = RunTool({"diff", base, after});
    // The status follows the custom of diff: 0 for no difference, 1 for differences and 2 for
    // trouble. A 1 is the expected result here, not a failure.
    EXPECT_EQ(r.status, 1) << r.err;
    // The order of the lines counts here, so a case with two lines has to list the instance or
    // reference before what follows from it.
    EXPECT_EQ(Lines(r.out), c.lines);
  }
}

// Siblings of one identifier (a file may repeat it): the k-th of the old
// file is matched with the k-th of the new one, both ways.
TEST_F(DiffTest, RepeatedIdentifiersMatchInTheirOrder) {
  // The repeated identifier is made by editing the exported text, so the two files are equal
  // except for this one attribute value.
  std::string base = Export(BaseProduct(), "base");
  std::string text = VEKReadWholeFile(base);
  const std::string second = "Identifier = \"TopScrew.2\"";
  size_t at = text.find(second);
  // The search depends on how the export spaces its attributes. If that changes, the test stops
  // here and prints the file instead of comparing two equal ones.
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, second.size(), "Identifier = \"TopScrew.1\"");
  const std::string repeated = dir_.Path("repeated.xml");
  VEKWriteWholeFile(repeated, text);
  ToolResult r = RunTool({"diff", base, repeated});
  EXPECT_EQ(r.status, 1) << r.err;
  // The old file has TopScrew.1 and TopScrew.2, the new one TopScrew.1 twice. The first pair
  // matches by identifier; the second new one has no partner of its name left and is joined to
  // TopScrew.2, which has the same parent, reference and position.
  EXPECT_EQ(Lines(r.out), std::vector<std::string>{"~ instance Top.1/TopScrew.1 renamed from Top.1/TopScrew.2"});
  // The other way round, the surplus TopScrew.1 is in the old file and must become the renamed
  // TopScrew.2, with no removal and addition.
  r = RunTool({"diff", repeated, base});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(Lines(r.out), std::vector<std::string>{"~ instance Top.1/TopScrew.2 renamed from Top.1/TopScrew.1"});
}

// Applies the whole table to one product and expects the union of its lines, which shows that the
// kinds of change do not hide or alter one another. The text output then serves as the measure for
// JSON, --brief and --quiet.
TEST_F(DiffTest, OneOfEachInTextAndJson) {
  json changed = BaseProduct();
  std::vector<std::string> expected;
  for (const ChangeCase& c : ChangeCases()) {
    // All edits act on the same json, in table order. TopScrew.1, for example, is first rotated
    // and then switched to Bolt, and both lines are still expected.
    c.change(changed);
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
  }
  std::string base = Export(BaseProduct(), "base");
  std::string after = Export(changed, "after");
  ToolResult text = RunTool({"diff", base, after});
  ASSERT_EQ(text.status, 1) << text.err;
  std::vector<std::string> lines = Lines(text.out);
  // Sorts a copy, because the order in which the tool printed the lines is checked further down.
  std::vector<std::string> sorted = lines;
  std::sort(sorted.begin(), sorted.end());
  // The table is not in the order of the output, so both sides are sorted before they are compared
  // as sets that may hold duplicates.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted, expected);
  // Instances come first, depth first along the new tree; then references,
  // documents and technological objects.
  EXPECT_EQ(lines.front(), "~ instance Top.1 name: \"Top\" -> \"Top rev B\"");
  // The removed screw is not in the new tree. Its line stands directly after its parent's, before
  // those of the children that remain.
  EXPECT_EQ(lines[1], "- instance Top.1/TopScrew.2 (Screw)");
  EXPECT_EQ(lines.back(), "+ techObject Paint.1 (application \"Coating\", name \"Paint\")");

  ToolResult data = RunTool({"diff", base, after, "--format", "json"});
  ASSERT_EQ(data.status, 1) << data.err;
  json j = json::parse(data.out);
  // The JSON repeats the old file's path as it was given on the command line.
  EXPECT_EQ(j.at("old"), base);
  // This has to stop the test on a mismatch, since the loop below uses one index for both lists.
  ASSERT_EQ(j.at("changes").size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    // Entry i of the JSON must describe the same change as line i of the text: the mark is the
    // line's first character, and the subject occurs somewhere in the line.
    const json& c = j.at("changes")[i];
    EXPECT_EQ(lines[i].substr(0, 1), c.at("mark").get<std::string>()) << lines[i];
    EXPECT_NE(lines[i].find(c.at("subject").get<std::string>()), std::string::npos) << lines[i];
  }
  // Returns a copy of the first change of a kind. If there is none the result is null, and at() on
  // it throws, so a missing kind fails the test.
  auto find = [&](const std::string& kind) {
    for (const json& c : j.at("changes")) {
      if (c.at("change") == kind) return c;
    }
    return json();
  };
  // The added instance is Sub.2, which has the two screws of Sub below it.
  EXPECT_EQ(find("instance-added").at("below"), 2);
  EXPECT_EQ(find("instance-renamed").at("oldPath"), "Top.1/Frame.1");
  EXPECT_EQ(find("instance-moved").at("translation"), json::array({2, 0, -1.5}));
  // References are listed before documents, so the first changed attribute is the Mass of Frame,
  // which has a type, and not the Revision of Frame.pdf.
  EXPECT_EQ(find("attribute-changed").at("oldType"), "Double");
  // An added attribute has no old value, yet the key must be there with null: at() would throw if
  // it were left out.
  EXPECT_TRUE(find("attribute-added").at("old").is_null());

  // --brief says only whether they differ; --quiet, wherever it stands,
  // silences progress and summaries and keeps the changes.
  ToolResult brief = RunTool({"diff", "--brief", base, after});
  EXPECT_EQ(brief.status, 1);
  EXPECT_EQ(brief.out, base + " and " + after + " differ\n");
  // Equal files print nothing at all in the brief form, so a script can go by the status or by the
  // empty output.
  brief = RunTool({"diff", "-q", base, base});
  EXPECT_EQ(brief.status, 0);
  EXPECT_EQ(brief.out, "");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--quiet", "diff", base, after},
                                               std::vector<std::string>{"diff", base, after, "--quiet"}}) {
    ToolResult quiet = RunTool(args);
    EXPECT_EQ(quiet.status, 1);
    // The changes are the result, not a summary, so the output must equal that of the run without
    // --quiet byte for byte.
    EXPECT_EQ(quiet.out, text.out);
    EXPECT_EQ(quiet.err, "");
  }
}

// Checks the quantities over the whole product, not per parent. Screw starts at 4, two directly
// under Top and two in Sub. The second Sub adds two and the switch to Bolt takes one away, which
// gives 5 and a delta of +1.
TEST_F(DiffTest, PartsListDifferenceGivesTheSignedDeltas) {
  json changed = BaseProduct();
  ChangeCases()[0].change(changed);  // a second Sub: two more screws
  ChangeCases()[5].change(changed);  // a top screw becomes a bolt
  EraseTopInstance(changed, "Frame.1");
  changed.erase("issuedDocuments");  // the frame's drawings go with it
  std::string base = Export(BaseProduct(), "base");
  std::string after = Export(changed, "after");
  // The format is named because the output of a test run does not go to a terminal, where the
  // table would be the default.
  ToolResult table = RunTool({"diff", "--bom", base, after, "--format", "text"});
  EXPECT_EQ(table.status, 1) << table.err;
  EXPECT_EQ(table.out,
            "Reference  Name   Kind      Old  New  Delta\n"
            "Frame      Frame  part        1    0     -1\n"
            "Sub        Sub    assembly    1    2     +1\n"
            "Screw      Screw  part        4    5     +1\n"
            "Bolt       Bolt   part        0    1     +1\n");
  ToolResult csv = RunTool({"diff", "--bom", base, after, "--format", "csv"});
  EXPECT_EQ(csv.status, 1) << csv.err;
  EXPECT_EQ(RunTool({"diff", "--bom", base, after}).out, csv.out);  // the default for a script
  // CSV rows end in a carriage return and a line feed, and the delta keeps its plus sign, as in
  // the table.
  EXPECT_EQ(csv.out,
            "Reference,Name,Kind,Old,New,Delta\r\n"
            "Frame,Frame,part,1,0,-1\r\n"
            "Sub,Sub,assembly,1,2,+1\r\n"
            "Screw,Screw,part,4,5,+1\r\n"
            "Bolt,Bolt,part,0,1,+1\r\n");
  ToolResult data = RunTool({"diff", "--bom", base, after, "--format", "json"});
  EXPECT_EQ(data.status, 1) << data.err;
  // In JSON the quantities and the delta are numbers, not text. The first row stands for the rest
  // here, whose values the table and the CSV have covered.
  EXPECT_EQ(json::parse(data.out).at(0),
            json::parse(R"({"reference": "Frame", "name": "Frame", "kind": "part", "old": 1, "new": 0, "delta": -1})"));
}

// A text from the file that a spreadsheet would run as a formula gets a
// single quote before it in the CSV of bom and diff --bom; a plain number and
// the tool's own numbers stay numbers, and the JSON keeps every text.
TEST_F(DiffTest, CsvQuotesFormulasButNotNumbersAndJsonKeepsTheTexts) {
  // Repeats the identifier written in the JSON below; the two have to stay equal, because the JSON
  // output is compared with this constant.
  const std::string formula = "=cmd|' /C calc'!A0";
  json product = json::parse(R"({
    "product": {"reference": "-Top", "id": "-Top.1"},
    "references": {
      "-Top": {"kind": "assembly", "instances": [
        {"reference": "=cmd|' /C calc'!A0", "id": "A.1"},
        {"reference": "-40", "id": "B.1"}]},
      "=cmd|' /C calc'!A0": {"kind": "part",
        "attributes": [{"name": "+Note", "value": "=1+2", "type": "String"},
                       {"name": "Low", "value": "-40", "type": "Double"}]},
      "-40": {"kind": "part"}
    }})");
  std::string base = Export(product, "formulas");
  ToolResult csv = RunTool({"bom", base, "--kind", "indented", "--format", "csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  // The quoting covers headings, parents, references, names and attribute values alike. "-Top.1"
  // begins with a minus but is no number, so it gets the quote; "-40" is a number and stays bare.
  // No names are given in the product, so the Name column repeats the reference.
  EXPECT_EQ(csv.out,
            "Level,Item,Parent,Quantity,Kind,Reference,Name,Document,\"'+Note\",Low\r\n"
            "1,1,\"'-Top.1\",1,part,\"'=cmd|' /C calc'!A0\",\"'=cmd|' /C calc'!A0\",,\"'=1+2\",-40\r\n"
            "1,2,\"'-Top.1\",1,part,-40,-40,,,\r\n");
  ToolResult data = RunTool({"bom", base, "--kind", "indented", "--format", "json"});
  ASSERT_EQ(data.status, 0) << data.err;
  json rows = json::parse(data.out);
  EXPECT_EQ(rows.at(0).at("parent"), "-Top.1");
  // The quote belongs to the CSV alone: a program that reads the JSON must get the identifier
  // exactly as the file has it.
  EXPECT_EQ(rows.at(0).at("reference"), formula);
  EXPECT_EQ(rows.at(0).at("attributes").at(0),
            json::parse(R"({"name": "+Note", "value": "=1+2", "type": "String"})"));

  json changed = product;
  // Replaces the instance of "-40" with a second one of the formula, so one count goes from 1 to 2
  // and the other from 1 to 0.
  changed["references"]["-Top"]["instances"][1] = {{"reference", formula}, {"id", "A.2"}};
  ToolResult changes = RunTool({"diff", "--bom", base, Export(changed, "changed"), "--format", "csv"});
  EXPECT_EQ(changes.status, 1) << changes.err;
  // The deltas +1 and -1 begin with characters that cause quoting in a text, but they are the
  // tool's own numbers and must stay bare.
  EXPECT_EQ(changes.out,
            "Reference,Name,Kind,Old,New,Delta\r\n"
            "\"'=cmd|' /C calc'!A0\",\"'=cmd|' /C calc'!A0\",part,1,2,+1\r\n"
            "-40,-40,part,1,0,-1\r\n");
}

// A renaming is a guess from what stayed the same. Here the identifier changes together with the
// position or the reference, and the diff must fall back to one removal and one addition.
TEST_F(DiffTest, RenamedOnlyWhenParentReferenceAndPositionAgree) {
  json moved = BaseProduct();
  TopInstance(moved, "Frame.1")["id"] = "Frame.7";
  // The lookup uses the new id, because the line before has already renamed the instance.
  TopInstance(moved, "Frame.7")["position"] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 0, 0};
  json otherReference = BaseProduct();
  TopInstance(otherReference, "TopScrew.2")["id"] = "Bolt.1";
  // Found under its new id as well. The position stays the same, so the reference is the one
  // remaining reason not to see a renaming.
  TopInstance(otherReference, "Bolt.1")["reference"] = "Bolt";
  std::string base = Export(BaseProduct(), "base");

  ToolResult r = RunTool({"diff", base, Export(moved, "moved")});
  EXPECT_EQ(r.status, 1);
  // The parentheses around the vector keep the commas in its braces from being read as separate
  // arguments of the macro.
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{"- instance Top.1/Frame.1 (Frame)",
                                                     "+ instance Top.1/Frame.7 (Frame)"}));
  r = RunTool({"diff", base, Export(otherReference, "other")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{"- instance Top.1/TopScrew.2 (Screw)",
                                                     "+ instance Top.1/Bolt.1 (Bolt)", "+ reference Bolt \"Bolt\""}));
}

// Shifts and turns one instance by amounts just below and just above each limit. Translation and
// rotation have limits of their own, and passing either one is enough to count as moved.
TEST_F(DiffTest, TolerancesOnBothSidesOfTheLimit) {
  struct Case {
    const char* name;
    double shift;    // along x
    double degrees;  // about z
    std::vector<std::string> options;
    // Whether the diff must report the instance; it decides both the expected status and the
    // expected text.
    bool moved;
  };
  // The default cases place both limits between 5e-7 and 2e-6, in the product's length unit and in
  // degrees. The last case turns by 2 degrees under a length tolerance of 1000, so it fails if one
  // tolerance were used for both.
  const Case cases[] = {
      {"translation below the default", 5e-7, 0, {}, false},
      {"translation above the default", 2e-6, 0, {}, true},
      {"translation below --tolerance", 0.05, 0, {"--tolerance", "0.1"}, false},
      {"translation above --tolerance", 0.2, 0, {"--tolerance", "0.1"}, true},
      {"rotation below the default", 0, 5e-7, {}, false},
      {"rotation above the default", 0, 2e-6, {}, true},
      {"rotation below --angle-tolerance", 0, 0.5, {"--angle-tolerance", "1"}, false},
      {"rotation above --angle-tolerance", 0, 2, {"--angle-tolerance", "1"}, true},
      {"a large tolerance does not hide a rotation", 0, 2, {"--tolerance", "1000"}, true},
  };
  std::string base = Export(BaseProduct(), "base");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json changed = BaseProduct();
    // Sub.1 stands unrotated at (10, 0, 0) in the base, so c.shift is exactly the distance and
    // c.degrees the angle. A turn of 5e-7 degrees leaves the cosine at 1 in a double and shows
    // only in the sines, about 8.7e-9.
    TopInstance(changed, "Sub.1")["position"] = RotationAboutZ(c.degrees, 10 + c.shift, 0, 0);
    std::vector<std::string> args{"diff", base, Export(changed, "after")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ToolResult r = RunTool(args);
    EXPECT_EQ(r.status, c.moved ? 1 : 0) << r.err << r.out;
    // Position 0 means that the output begins with the line for Sub.1, so no other change comes
    // before it; when nothing may be reported, the text must not occur at all.
    EXPECT_EQ(r.out.find("~ instance Top.1/Sub.1 "), c.moved ? 0 : std::string::npos) << r.out;
  }
}

// Compares a file with itself and with a second export of the same product, so that nothing which
// differs between two runs of the export may count as a change.
TEST_F(DiffTest, SameFileAndSameProductExportedAgainReportNothing) {
  std::string once = Export(json::parse(VEKReadWholeFile(kExample)), "once");
  std::string again = Export(json::parse(VEKReadWholeFile(kExample)), "again");
  struct Case {
    std::vector<std::string> options;
    std::string out;  // empty for JSON: checked by its list of changes
  };
  // With no difference the text forms print nothing, while CSV still prints its heading, so a
  // reader finds the columns even without rows. Tolerances of 0 must also report nothing: equal
  // positions are within any limit.
  const Case cases[] = {{{}, ""},
                        {{"--tolerance", "0", "--angle-tolerance", "0"}, ""},
                        {{"--bom", "--format", "text"}, ""},
                        {{"--bom"}, "Reference,Name,Kind,Old,New,Delta\r\n"},
                        {{"--bom", "--format", "csv"}, "Reference,Name,Kind,Old,New,Delta\r\n"},
                        {{"--format", "json"}, ""}};
  for (const auto& pair : {std::make_pair(once, once), std::make_pair(once, again)}) {
    for (const Case& c : cases) {
      std::vector<std::string> args{"diff", pair.first, pair.second};
      args.insert(args.end(), c.options.begin(), c.options.end());
      ToolResult r = RunTool(args);
      EXPECT_EQ(r.status, 0) << r.err << r.out;
      // Picks out the JSON case by its two options; the size is tested first so that index 1
      // exists. Its output is checked through the list of changes alone, since it also carries the
      // file paths, which differ between runs.
      if (c.options.size() == 2 && c.options[1] == "json") {
        EXPECT_TRUE(json::parse(r.out).at("changes").empty()) << r.out;
      } else {
        EXPECT_EQ(r.out, c.out);
      }
    }
  }
}

// Keeps trouble apart from a difference: a script that takes status 1 for "changed" must not get
// it for an unreadable file or a bad option.
TEST_F(DiffTest, TroubleExitsWithTwo) {
  std::string base = Export(BaseProduct(), "base");
  // This is well-formed XML with another root element, so it has to be refused for what it
  // contains and not for its syntax.
  VEKWriteWholeFile(dir_.Path("other.xml"), "<?xml version=\"1.0\"?>\n<BOM Version=\"0.2\"/>\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The rows cover files that cannot be used as either input, missing or conflicting arguments,
  // and bad option values. Those that begin with "ebom:" and end in a line feed pin down the whole
  // line, while the others look for a part of it.
  const Case cases[] = {
      {{"diff", base, dir_.Path("missing.xml")}, "missing.xml: cannot open"},
      {{"diff", dir_.Path("other.xml"), base}, "other.xml: not an E-BOM file"},
      {{"diff", "--bom", base, dir_.Path("other.xml")}, "other.xml: not an E-BOM file"},
      {{"diff", base}, "NEW is required"},
      {{"diff", base, base, "--format", "csv"}, "--format csv needs --bom"},
      {{"diff", "-", "-"}, "standard input can be read once"},
      {{"diff", base, base, "--tolerance", "-1"}, "ebom: --tolerance: \"-1\" must be a number ≥ 0\n"},
      {{"diff", base, base, "--angle-tolerance", "0,5"}, "ebom: --angle-tolerance: \"0,5\" is not a number\n"},
      {{"diff", base, base, "--tolerance", "abc"}, "ebom: --tolerance: \"abc\" is not a number\n"},
      {{"diff", base, base, "--format", "jsno"}, "\"jsno\" is none of text, json, csv; did you mean json?"},
  };
  for (const Case& c : cases) {
    ToolResult r = RunTool(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    // Nothing may have been printed before the failure, so a caller never takes part of a result
    // for the whole.
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// An assembly without instances is still an assembly (its document says so),
// so the parts list leaves it out; a coordinate system is in no list.
TEST_F(DiffTest, KindOfAReferenceAndWhatNoBomCounts) {
  // Empty and Pin both have no instances below them and differ in their declared kind, and Empty
  // has a product document, so having no children cannot be what makes a reference a part.
  json p = json::parse(R"({
    "product": {"reference": "Top"},
    "references": {
      "Top": {"kind": "assembly", "instances": [
        {"reference": "Empty", "id": "Empty.1"}, {"reference": "Pin", "id": "Pin.1"},
        {"kind": "coordinateSystem", "id": "CS.1", "name": "CS", "position": [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0]}]},
      "Empty": {"kind": "assembly", "document": "C:/P/Empty.VEKProduct", "instances": []},
      "Pin": {"kind": "part"}}})");
  std::string file = Export(p, "kinds");
  ToolResult summary = RunTool({"bom", file, "--format", "json"});
  ASSERT_EQ(summary.status, 0) << summary.err;
  std::vector<std::string> rows;
  // The parsed array is itself the range of the loop and therefore lives until the loop ends.
  for (const json& row : json::parse(summary.out)) {
    rows.push_back(row.at("reference").get<std::string>() + " " + row.at("kind").get<std::string>());
  }
  // The coordinate system CS.1 stands beside the two in the product but gives no row.
  EXPECT_EQ(rows, (std::vector<std::string>{"Empty assembly", "Pin part"}));
  ToolResult parts = RunTool({"bom", file, "--kind", "parts", "--format", "csv"});
  // Pin is item 1 although it comes second in the product: rows are numbered after the filter. Its
  // missing document leaves the last field empty.
  EXPECT_EQ(parts.out, "Item,Quantity,Kind,Reference,Name,Document\r\n1,1,part,Pin,Pin,\r\n");
}

// A chain of levels Child elements below the top product "R", each an
// instance PREFIX<i> of the one reference "P".
std::string Chain(int levels, const std::string& prefix) {
  // The openings and the closings are gathered apart, so each Child is still open when the next
  // begins. Two levels give R, in it N0, and in that N1. The file is written directly, without the
  // export, and needs no product JSON of that depth.
  std::string open, close;
  for (int i = 0; i < levels; ++i) {
    open += "<Child Identifier=\"" + prefix + std::to_string(i) + "\" Name=\"n\">\n<RefLink Id=\"P\"/>\n";
    close += "</Child>";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<E-BOM Version=\"0.2\">\n<Exposition Version=\"0.2\">"
         "<Structure>\n<Root Identifier=\"R\" Name=\"R\">\n" + open + close +
         "</Root>\n<Reference Identifier=\"P\" Name=\"p\"/></Structure></Exposition>\n</E-BOM>\n";
}

std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// "R/N0/.../N<last>" written whole, or shortened past 1000 levels.
std::string ChainPath(const std::string& prefix, int last) {
  // Computes the expected path by the tool's rule without calling the tool, so that whole paths of
  // any length can be checked.
  std::string path = "R";
  const int levels = last + 2;  // R and N0 to N<last>
  for (int i = 0; i <= last; ++i) {
    if (levels > 1000 && i == 5) {
      // Written in place of the middle levels. For last = 999 there are 1001 levels: R and N0 to
      // N4 make 6, the last 12 follow, and 1001 - 18 = 983 are left out.
      path += "/...(" + std::to_string(levels - 18) + " levels)";
      // The loop's own increment comes on top, so the next name written is last - 11: for 999 this
      // jumps to 987 and goes on with N988, which leaves exactly 12 names.
      i = last - 12;
      continue;
    }
    path += "/" + prefix + std::to_string(i);
  }
  return path;
}

// Up to 1000 levels a path and an item number are written whole, as for
// any product; past them, the first 6 and the last 12 levels around the
// count of those between, so that no output grows with the square of the
// depth.
TEST(DeepProduct, PathsAndItemNumbersPastAThousandLevelsAreShortened) {
  VEKScratchDir dir;
  // Ten levels past the limit, so that whole and shortened forms appear in the same output and the
  // count left out can be seen to grow.
  const int levels = 1010;
  const std::string file = dir.Path("deep.xml"), renamed = dir.Path("renamed.xml");
  VEKWriteWholeFile(file, Chain(levels, "N"));
  VEKWriteWholeFile(renamed, Chain(levels, "M"));

  ToolResult bom = RunTool({"bom", file, "--kind", "indented", "--format", "csv"});
  ASSERT_EQ(bom.status, 0) << bom.err;
  std::vector<std::string> rows = Lines(bom.out);
  // One heading and one row for each level, so row i below belongs to level i.
  ASSERT_EQ(rows.size(), levels + 1u);
  EXPECT_EQ(rows[1], "1,1,R,1,assembly,P,p,\r");
  // The last item number written whole, 1000 numbers long. Each instance is the sole child of its
  // parent, so every number in it is 1.
  EXPECT_EQ(rows[1000], "1000," + Repeated("1.", 999) + "1,P,1,assembly,P,p,\r");
  // The first shortened one: 6 numbers, 983 left out and 12 more make 1001.
  EXPECT_EQ(rows[1001], "1001," + Repeated("1.", 6) + "...(983 levels)" + Repeated(".1", 12) + ",P,1,assembly,P,p,\r");
  // The deepest instance has nothing below it and is still an assembly, because the kind is that
  // of the reference P, which has children elsewhere. Of its 1010 numbers, 1010 - 18 = 992 are
  // left out.
  EXPECT_EQ(rows[levels], "1010," + Repeated("1.", 6) + "...(992 levels)" + Repeated(".1", 12) + ",P,1,assembly,P,p,\r");
  ToolResult bomJson = RunTool({"bom", file, "--kind", "indented", "--format", "json"});
  ASSERT_EQ(bomJson.status, 0) << bomJson.err;
  json last = json::parse(bomJson.out).back();
  // The level stays the full number even where the item number is shortened, so the depth is not
  // lost.
  EXPECT_EQ(last.at("level"), levels);
  EXPECT_EQ(last.at("item"), Repeated("1.", 6) + "...(992 levels)" + Repeated(".1", 12));

  // A path names the top product too: N998 is the thousandth level.
  ToolResult used = RunTool({"where-used", file, "P", "--format", "json"});
  ASSERT_EQ(used.status, 0) << used.err;
  json paths = json::parse(used.out).at("paths");
  ASSERT_EQ(paths.size(), static_cast<size_t>(levels));
  // Checks the first path, the last one written whole (N998, 1000 names with R), the first one
  // shortened (N999, 1001 names) and the deepest.
  for (int i : {0, 998, 999, levels - 1}) EXPECT_EQ(paths.at(i), ChainPath("N", i)) << i;
  // Spelled out once by hand, so that an error made alike in ChainPath and in the tool would still
  // show.
  EXPECT_EQ(paths.at(999), "R/N0/N1/N2/N3/N4/...(983 levels)/N988/N989/N990/N991/N992/N993/N994/N995/N996/N997/"
                           "N998/N999");
  ToolResult usedText = RunTool({"where-used", file, "P"});
  ASSERT_EQ(usedText.status, 0) << usedText.err;
  // The line feeds and the indent around the path make sure that it stands on a line of its own
  // and is not part of a longer one.
  EXPECT_NE(usedText.out.find("\n  " + ChainPath("N", levels - 1) + "\n"), std::string::npos);

  // Every level renamed: one line each, both paths written the same way.
  ToolResult diff = RunTool({"diff", file, renamed});
  ASSERT_EQ(diff.status, 1) << diff.err;
  std::vector<std::string> changes = Lines(diff.out);
  // A parent that was itself renamed still counts as the same parent, or the chain would break at
  // the first level and give removals and additions.
  ASSERT_EQ(changes.size(), static_cast<size_t>(levels));
  for (int i : {0, 998, 999, levels - 1}) {
    EXPECT_EQ(changes.at(i), "~ instance " + ChainPath("M", i) + " renamed from " + ChainPath("N", i)) << i;
  }
  ToolResult diffJson = RunTool({"diff", file, renamed, "--format", "json"});
  json change = json::parse(diffJson.out).at("changes").back();
  EXPECT_EQ(change.at("subject"), ChainPath("M", levels - 1));
  // The JSON carries the shortened paths too, not the full ones.
  EXPECT_EQ(change.at("oldPath"), ChainPath("N", levels - 1));
}

// Exports the gearbox example before each test, so the listing commands read a file written by the
// module.
class GearboxListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exported_ = dir_.Path("gearbox.xml");
    ToolResult r = RunTool({"export", kExample, "-o", exported_});
    // An assertion that fails in SetUp keeps the test body from running, so no listing is tried on
    // a file that was not written.
    ASSERT_EQ(r.status, 0) << r.err;
  }

  VEKScratchDir dir_;
  std::string exported_;
};

TEST_F(GearboxListTest, EveryKindOfBomMatchesTheReviewedOutput) {
  for (std::string kind : {"summary", "parts", "indented", "top"}) {
    // Only the table needs the pair, as its format is called text but its file ends in .txt. The
    // type written for the first pair fixes that of the whole list.
    for (auto [format, extension] : {std::pair<std::string, std::string>{"text", "txt"}, {"csv", "csv"},
                                     {"json", "json"}}) {
      SCOPED_TRACE(kind + " " + format);
      ToolResult r = RunTool({"bom", exported_, "--kind", kind, "--format", format});
      ASSERT_EQ(r.status, 0) << r.err;
      // The comparison is byte for byte, so column widths, line ends and the order of the rows are
      // all part of the reviewed output.
      EXPECT_EQ(r.out, VEKReadWholeFile(kData + "/gearbox.bom." + kind + "." + extension));
    }
  }
  // The summary is the default, as CSV for a script or a file and as a
  // table on a terminal; no BOM lists the coordinate system.
  ToolResult plain = RunTool({"bom", exported_});
  // Neither --kind nor --format is given, so this checks both defaults at once.
  EXPECT_EQ(plain.out, VEKReadWholeFile(kData + "/gearbox.bom.summary.csv"));
  EXPECT_EQ(plain.out.find("CoordSys"), std::string::npos);
  ToolResult terminal = RunToolAtTerminal({"bom", exported_}, true);
  std::string table = VEKReadWholeFile(kData + "/gearbox.bom.summary.txt");
  // Looks for the heading of the table alone, up to its first line feed, because a terminal may
  // turn line ends into something else.
  EXPECT_NE(terminal.err.find(table.substr(0, table.find('\n'))), std::string::npos) << terminal.err;
}

// The bolt is used at two depths, so the search must go through the whole tree and not stop at the
// top: two shafts with two bolts each and four cover bolts make 8.
TEST_F(GearboxListTest, WhereUsedFindsAPartAtEveryLevel) {
  ToolResult r = RunTool({"where-used", exported_, "BoltM8x25", "--format", "json"});
  ASSERT_EQ(r.status, 0) << r.err;
  json j = json::parse(r.out);
  EXPECT_EQ(j.at("total"), 8);
  EXPECT_EQ(j.at("paths"), json::array({"Gearbox.1/Shaft.1/Bolt.1", "Gearbox.1/Shaft.1/Bolt.2",
                                        "Gearbox.1/Shaft.2/Bolt.1", "Gearbox.1/Shaft.2/Bolt.2",
                                        "Gearbox.1/CoverBolt.1", "Gearbox.1/CoverBolt.2", "Gearbox.1/CoverBolt.3",
                                        "Gearbox.1/CoverBolt.4"}));
  // The quantity counts the uses in one parent, the instances those in the whole product. Shaft
  // holds 2 bolts and is itself used twice, hence 4; the gearbox exists once, so both are 4.
  EXPECT_EQ(j.at("parents"), json::parse(R"([
    {"reference": "Gearbox.1", "name": "Gearbox GB-200", "quantity": 4, "instances": 4},
    {"reference": "Shaft", "name": "Shaft", "quantity": 2, "instances": 4}])"));

  ToolResult text = RunTool({"where-used", exported_, "Bearing6204"});
  ASSERT_EQ(text.status, 0) << text.err;
  // The text gives the same two counts as "in each" and "in all". There is one parent entry,
  // although two instances of Shaft hold the bearings.
  EXPECT_EQ(text.out,
            "Reference Bearing6204 \"Bearing6204\"\n"
            "Instances (4):\n"
            "  Gearbox.1/Shaft.1/Bearing.1\n"
            "  Gearbox.1/Shaft.1/Bearing.2\n"
            "  Gearbox.1/Shaft.2/Bearing.1\n"
            "  Gearbox.1/Shaft.2/Bearing.2\n"
            "Parents (1):\n"
            "  Shaft \"Shaft\": 2 in each, 4 in all\n"
            "Total: 4\n");

  // An unknown reference names the identifiers it may have meant: the same
  // but for case first, then a typo away, then those it begins.
  const std::pair<std::string, std::string> unknown[] = {
      {"Bolt", "no reference \"Bolt\"; did you mean BoltM8x25?\n"},
      {"boltm8x25", "no reference \"boltm8x25\"; did you mean BoltM8x25?\n"},
      {"Bearing6024", "no reference \"Bearing6024\"; did you mean Bearing6204?\n"},
      {"Sh", "no reference \"Sh\"; did you mean Shaft or ShaftBody?\n"},
      {"Washer", "no reference \"Washer\"\n"},
  };
  // The cases go from a beginning of one identifier to one that resembles none, which must give
  // the plain message without a question.
  for (const auto& [reference, message] : unknown) {
    ToolResult none = RunTool({"where-used", exported_, reference});
    // The status is 1, not the 2 of a usage error: the command line is well formed, and only the
    // file can tell that the reference does not exist.
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    // The whole of standard error is compared, so no usage hint and no progress text may stand
    // beside the message.
    EXPECT_EQ(none.err, "ebom: " + exported_ + ": " + message);
  }
}

}  // namespace
