// `ebom report`: the data the page carries (read back from the written page),
// values of the file that must not break out of the page, the products with
// nothing to draw, and the refusals. What the page shows in a browser is
// checked by report_browser_test.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <zlib.h>

#include "PageReader.h"
#include "ebomkit/ModelSnapshot.h"
#include "ebomkit/ReportMeshes.h"
#include "ebomkit/ReportPage.h"
#include "ToolRun.h"

namespace {

using nlohmann::json;

const std::string kExample = EBOM_EXAMPLES_DIR "/gearbox.json";

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Writes the page of an E-BOM text and returns it.
std::string Report(const VEKScratchDir& dir, const std::string& name, const std::string& ebom) {
  VEKWriteWholeFile(dir.Path(name), ebom);
  ToolResult r = RunTool({"report", dir.Path(name), "-o", dir.Path("page.html")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  return VEKReadWholeFile(dir.Path("page.html"));
}

const char kHead[] =
    "<?xml version='1.0' encoding='UTF-8' ?>\n"
    "<E-BOM Version = \"0.2\" xmlns = \"http://www.corvane.com/G7/Schema/E-BOM\">\n";

TEST(ReportPage, GearboxCarriesItsTreeAndTheSameBomAsTheBomCommand) {
  VEKScratchDir dir;
  ASSERT_EQ(RunTool({"export", kExample, "-o", dir.Path("gearbox.xml")}).status, 0);
  ToolResult r = RunTool({"report", dir.Path("gearbox.xml"), "-o", dir.Path("gearbox.html")});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string page = VEKReadWholeFile(dir.Path("gearbox.html"));
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find("<title>E-BOM report: gearbox.xml</title>"), std::string::npos);
  // Self-contained: nothing is fetched when the page opens.
  for (const char* fetch : {"src=", "href=", "@import", "url("}) EXPECT_EQ(page.find(fetch), std::string::npos) << fetch;

  json data = PageData(page);
  EXPECT_EQ(data.at("file"), "gearbox.xml");
  std::string version = RunTool({"--version"}).out;
  EXPECT_EQ(data.at("tool").get<std::string>() + "\n", version);
  const json& components = data.at("components");
  const json& root = components.at(data.at("root").get<size_t>());
  EXPECT_EQ(root.at(0), "Gearbox.1");
  EXPECT_EQ(root.at(1), "Gearbox GB-200");
  std::vector<std::string> firstLevel;
  for (const json& child : root.at(3)) firstLevel.push_back(components.at(child.get<size_t>()).at(0));
  EXPECT_EQ(firstLevel, (std::vector<std::string>{"Housing.1", "Shaft.1", "Shaft.2", "CoverBolt.1", "CoverBolt.2",
                                                  "CoverBolt.3", "CoverBolt.4", "CS_Output"}));
  // Positions as read, identity written as 0.
  for (const json& c : components) {
    if (c.at(0) == "Housing.1") {
      EXPECT_EQ(c.at(4), 0);
    }
    if (c.at(0) == "CS_Output") {
      EXPECT_EQ(c.at(4), json::parse("[0,0,1,0,1,0,-1,0,0,0,-40,128.5]"));
    }
  }

  // Every kind of parts list is the bom command's, row by row, with the
  // reference (and parent reference) that links a row with its instances.
  const json& references = data.at("references");
  const std::vector<std::string> kinds{"summary", "parts", "indented", "top"};
  ASSERT_EQ(data.at("partsLists").size(), kinds.size());
  for (size_t k = 0; k < kinds.size(); ++k) {
    SCOPED_TRACE(kinds[k]);
    const json& list = data.at("partsLists").at(k);
    EXPECT_EQ(list.at("kind"), kinds[k]);
    ToolResult bom = RunTool({"bom", dir.Path("gearbox.xml"), "--kind", kinds[k], "--format", "json"});
    ASSERT_EQ(bom.status, 0) << bom.err;
    json expected = json::parse(bom.out);
    ASSERT_EQ(list.at("rows").size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      // [ref, parentRef, level, item, quantity, assembly]
      const json& row = list.at("rows").at(i);
      const json& want = expected[i];
      const json& reference = references.at(row.at(0).get<size_t>());
      EXPECT_EQ(reference.at("id"), want.at("reference"));
      EXPECT_EQ(reference.at("name"), want.at("name"));
      EXPECT_EQ(reference.at("document"), want.at("document").is_null() ? json("") : want.at("document"));
      EXPECT_EQ(row.at(2), want.value("level", 1));
      EXPECT_EQ(row.at(3), want.at("item"));
      EXPECT_EQ(row.at(4), want.at("quantity"));
      EXPECT_EQ(row.at(5), want.at("kind") == "assembly" ? 1 : 0);
      if (kinds[k] == "indented" || kinds[k] == "top") {
        EXPECT_EQ(references.at(row.at(1).get<size_t>()).at("id"), want.value("parent", "Gearbox.1"));
      } else {
        EXPECT_TRUE(row.at(1).is_null());
      }
    }
  }

  // The example is a clean file.
  EXPECT_EQ(data.at("findings"), json::array());
  EXPECT_EQ(data.at("findingCounts"), json::parse(R"({"error":0,"warning":0,"info":0})"));

  // The housing drawing keeps its link to the part it was issued from.
  const json& documents = data.at("documents");
  for (const json& d : documents) {
    if (d.at("path") != "C:/Products/Gearbox/Drawings/Housing.pdf") continue;
    EXPECT_EQ(documents.at(d.at("issuedFrom").get<size_t>()).at("path"), "C:/Products/Gearbox/Housing.VEKPart");
    EXPECT_EQ(d.at("attributes").at(0), json::parse(R"(["Revision","C","String"])"));
  }
}

// The parts' shapes as a source gives them: asked for the part references
// only, with the files of their Reps; each mesh and box held once for its
// reference, a mesh whose triangles name vertices it lacks left out (its
// box kept), and no box where the source has none.
TEST(ReportPage, HoldsThePartsMeshesThatASourceGives) {
  struct Source : ebomkit::MeshSource {
    std::map<std::string, std::vector<std::string>> asked;
    bool MeshOf(const std::string& name, const std::vector<std::string>& files,
                ebomkit::PartMesh& mesh) noexcept override {
      asked[name] = files;
      if (name != "Housing" && name != "ShaftBody") return false;
      mesh.vertices = {0, 0, 0, 1.5f, 0, 0, 0, 2.25f, 0, 0, 0, 3};
      mesh.triangles = {0, 1, 2, 0, 2, 3};
      if (name == "ShaftBody") mesh.triangles.back() = 4;  // no vertex 4
      mesh.box = {0, 0, 0, 1.5, 2.25, 3};
      return true;
    }
  } source;
  VEKScratchDir dir;
  ASSERT_EQ(RunTool({"export", kExample, "-o", dir.Path("gearbox.xml")}).status, 0);
  ebomkit::ModelSnapshot snapshot = ebomkit::ModelSnapshot::Load(dir.Path("gearbox.xml"), false);
  ebomkit::ReportInfo info;
  info.fileName = "gearbox.xml";
  info.meshes = &source;
  std::ostringstream page;
  ebomkit::ReportPage::Write(snapshot, dir.Path("gearbox.xml"), info, page);

  std::vector<std::string> askedNames;
  for (const auto& [name, files] : source.asked) askedNames.push_back(name);
  EXPECT_EQ(askedNames, (std::vector<std::string>{"Bearing6204", "BoltM8x25", "Housing", "ShaftBody"}));
  EXPECT_EQ(source.asked["Housing"], (std::vector<std::string>{"C:/Products/Gearbox/Housing.VEKPart",
                                                                "C:/Products/Gearbox/Housing.stp.3",
                                                                "C:/Products/Gearbox/Housing.qmx"}));
  json data = PageData(page.str());
  for (const json& r : data.at("references")) {
    const std::string name = r.at("name");
    SCOPED_TRACE(name);
    EXPECT_EQ(r.at("box").is_null(), name != "Housing" && name != "ShaftBody");
    EXPECT_EQ(r.contains("mesh"), name == "Housing");
  }
  for (const json& r : data.at("references")) {
    if (r.at("name") != "Housing") continue;
    EXPECT_EQ(r.at("box"), json({0, 0, 0, 1.5, 2.25, 3}));
    EXPECT_EQ(r.at("mesh").at("vertices"), json({{0, 0, 0}, {1.5, 0, 0}, {0, 2.25, 0}, {0, 0, 3}}));
    EXPECT_EQ(r.at("mesh").at("triangles"), json({{0, 1, 2}, {0, 2, 3}}));
  }
}

TEST(ReportPage, ValuesOfTheFileCannotEndTheScriptOrTheTitle) {
  VEKScratchDir dir;
  const std::string hostile = "</script><script>alert(1)</script><!--";
  std::string page = Report(dir, "a<b>&.xml",
                            std::string(kHead) +
                                "<Exposition Version = \"0.2\"><Structure>\n"
                                "<Root Identifier = \"Top.1\" Name = \"Top\">\n"
                                "<Child Identifier = \"A.1\" Name = \"&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;"
                                "&lt;!--\"><RefLink Id = \"P\"/></Child></Root>\n"
                                "<Reference Identifier = \"P\" Name = \"P\">"
                                "<Attribute Name = \"Note\" Value = \"&lt;/SCRIPT &gt;\" Type = \"String\"/></Reference>\n"
                                "</Structure></Exposition></E-BOM>\n");
  // Only the page's own three script elements end (header, blocks, script),
  // and no comment opens.
  EXPECT_EQ(Count(Lower(page), "</script"), 3u);
  EXPECT_EQ(Count(page, "<!--"), 0u);
  EXPECT_NE(page.find("<title>E-BOM report: a&lt;b&gt;&amp;.xml</title>"), std::string::npos);
  json data = PageData(page);
  EXPECT_EQ(data.at("file"), "a<b>&.xml");
  bool found = false;
  for (const json& c : data.at("components")) found = found || c.at(1) == hostile;
  EXPECT_TRUE(found);
  for (const json& r : data.at("references")) {
    if (r.at("id") == "P") {
      EXPECT_EQ(r.at("attributes").at(0).at(1), "</SCRIPT >");
    }
  }
}

// The validator's findings, each linked to the instance or reference in whose
// element it lies: by its instance path, also where the line that holds it
// ends another instance too (a stray element in A.1, whose end shares a line
// with the end of Lost.1).
TEST(ReportPage, FindingsNameTheInstanceOrReferenceTheyConcern) {
  VEKScratchDir dir;
  json data = PageData(Report(dir, "faulty.xml",
                              std::string(kHead) +
                                  "<Exposition Version = \"0.2\">\n<Structure>\n"
                                  "<Root Identifier = \"Top.1\" Name = \"Top\">\n"
                                  "<Child Identifier = \"A.1\" Name = \"A\">\n<RefLink Id = \"P\"/><Stray/>\n"
                                  "<Child Identifier = \"Lost.1\" Name = \"Lost\">\n</Child></Child></Root>\n"
                                  "<Reference Identifier = \"P\" Name = \"P\">\n"
                                  "<Attribute Name = \"M\" Type = \"String\" Value = \"1\"/>\n"
                                  "<Attribute Name = \"M\" Type = \"String\" Value = \"2\"/></Reference>\n"
                                  "</Structure></Exposition></E-BOM>\n"));
  std::map<std::string, json> byCode;
  std::vector<json> schema;
  for (const json& f : data.at("findings")) {
    byCode[f.at("code")] = f;
    if (f.at("code") == "SCHEMA") schema.push_back(f);
  }
  ASSERT_EQ(schema.size(), 1u) << data.at("findings").dump();
  EXPECT_EQ(schema[0].at("instancePath"), "Top.1/A.1");
  ASSERT_TRUE(schema[0].contains("component")) << schema[0].dump();
  EXPECT_EQ(data.at("components").at(schema[0].at("component").get<size_t>()).at(0), "A.1");
  ASSERT_EQ(byCode.count("CHILD_WITHOUT_REFLINK"), 1u) << data.at("findings").dump();
  const json& lost = byCode["CHILD_WITHOUT_REFLINK"];
  ASSERT_TRUE(lost.contains("component")) << lost.dump();
  EXPECT_EQ(data.at("components").at(lost.at("component").get<size_t>()).at(0), "Lost.1");
  EXPECT_EQ(byCode["CHILD_WITHOUT_REFLINK"].at("severity"), "error");
  EXPECT_GT(byCode["CHILD_WITHOUT_REFLINK"].at("line"), 0);
  ASSERT_EQ(byCode.count("DUPLICATE_ATTRIBUTE"), 1u) << data.at("findings").dump();
  EXPECT_EQ(byCode["DUPLICATE_ATTRIBUTE"].at("reference"), "P");
  EXPECT_FALSE(byCode["DUPLICATE_ATTRIBUTE"].contains("component"));
  EXPECT_GE(data.at("findingCounts").at("error"), 1);
  EXPECT_GE(data.at("findingCounts").at("warning"), 1);
}

// Products with nothing to draw still make a page: no structure at all, and
// a structure whose instances carry no position.
TEST(ReportPage, ProductsWithoutStructureOrPositionsStillMakeAPage) {
  VEKScratchDir dir;
  json empty = PageData(Report(dir, "empty.xml", std::string(kHead) + "</E-BOM>\n"));
  EXPECT_EQ(empty.at("root"), -1);
  EXPECT_TRUE(empty.at("components").empty());
  EXPECT_TRUE(empty.at("partsLists").at(0).at("rows").empty());

  json flat = PageData(Report(dir, "flat.xml",
                              std::string(kHead) +
                                  "<Exposition Version = \"0.2\"><Structure>\n"
                                  "<Root Identifier = \"Top.1\" Name = \"Top\">\n"
                                  "<Child Identifier = \"A.1\" Name = \"A\"><RefLink Id = \"P\"/></Child>\n"
                                  "<Child Identifier = \"A.2\" Name = \"A\"><RefLink Id = \"P\"/></Child></Root>\n"
                                  "</Structure></Exposition></E-BOM>\n"));
  ASSERT_EQ(flat.at("components").size(), 3u);
  for (const json& c : flat.at("components")) EXPECT_EQ(c.at(4), 0);
  EXPECT_EQ(flat.at("partsLists").at(0).at("rows").at(0).at(4), 2);  // the quantity
}

// A product nested past a thousand levels: the indented list carries the
// bom command's shortened item numbers, and the page learns how the tool
// shortens a path, so that it writes an instance's path the same way.
TEST(ReportPage, DeepProductCarriesTheShortenedItemNumbersAndThePathForm) {
  VEKScratchDir dir;
  std::string open, close;
  for (int i = 0; i < 1010; ++i) {
    open += "<Child Identifier = \"N" + std::to_string(i) + "\" Name = \"n\"><RefLink Id = \"P\"/>\n";
    close += "</Child>";
  }
  json data = PageData(Report(dir, "deep.xml",
                              std::string(kHead) + "<Exposition Version = \"0.2\"><Structure>\n"
                                  "<Root Identifier = \"R\" Name = \"R\">\n" + open + close +
                                  "</Root></Structure></Exposition></E-BOM>\n"));
  EXPECT_EQ(data.at("paths"), json::parse(R"({"whole": 1000, "head": 6, "tail": 12})"));
  ToolResult bom = RunTool({"bom", dir.Path("deep.xml"), "--kind", "indented", "--format", "json"});
  ASSERT_EQ(bom.status, 0) << bom.err;
  json expected = json::parse(bom.out);
  const json& rows = data.at("partsLists").at(2).at("rows");
  ASSERT_EQ(rows.size(), expected.size());
  ASSERT_EQ(rows.size(), 1010u);
  for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows.at(i).at(3), expected.at(i).at("item")) << i;
  EXPECT_EQ(rows.back().at(3).get<std::string>().find("1.1.1.1.1.1....(992 levels)."), 0u);
}

TEST(ReportPage, RefusalsNameTheFileAndTheReason) {
  VEKScratchDir dir;
  VEKWriteWholeFile(dir.Path("ok.xml"), std::string(kHead) + "</E-BOM>\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"report", dir.Path("ok.xml")}, 2, "--output is required"},
      {{"report", dir.Path("missing.xml"), "-o", dir.Path("p.html")}, 1, dir.Path("missing.xml") + ": cannot open"},
      {{"report", dir.Path("ok.xml"), "-o", dir.Path("no/such/dir/p.html")}, 1,
       dir.Path("no/such/dir/p.html") + ": cannot write"},
      {{"report", dir.Path("ok.xml"), "-o", dir.Path("ok.xml") + "/p.html"}, 1, dir.Path("ok.xml") + "/p.html: cannot write"},
      {{"report", dir.Path("ok.xml"), "-o", dir.Path("p.html"), "--kind", "nonsense"}, 2, "--kind"},
      {{"report", dir.Path("ok.xml"), "-o", dir.Path("ok.xml")}, 2, "the report page (-o) is the E-BOM file"},
  };
  for (const Case& c : cases) {
    ToolResult r = RunTool(c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back() << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_EQ(VEKReadWholeFile(dir.Path("ok.xml")), std::string(kHead) + "</E-BOM>\n");

  // "-" writes the page to standard output.
  ToolResult out = RunTool({"report", dir.Path("ok.xml"), "-o", "-"});
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(PageData(out.out).at("root"), -1);
}

}  // namespace
