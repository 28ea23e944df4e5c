// The STEP and glTF commands of the ebom tool end to end: their files, what
// the reading commands make of a converted product, standard output, and
// the messages and exit statuses of refusals and usage errors.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "PageReader.h"
#include "StepFixtures.h"
#include "ToolRun.h"

namespace {

class StepToolTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ebomfixtures::WriteSampleAssembly(sample_)); }
  VEKScratchDir dir_;
  std::string sample_ = dir_ / "sample.stp";
};

TEST_F(StepToolTest, FromStepGivesAProductThatTheReadingCommandsTake) {
  ToolResult r = RunTool({"from-step", sample_, "-o", dir_ / "out.xml", "--properties"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");  // no summary when standard error is no terminal
  EXPECT_EQ(VEKEntryNames(dir_ / "out-shapes"), (std::set<std::string>{"Box.stp", "Cylinder.stp", "Twin.stp"}));

  ToolResult validate = RunTool({"validate", dir_ / "out.xml"});
  EXPECT_EQ(validate.status, 0) << validate.out << validate.err;
  EXPECT_NE(validate.out.find("0 errors, 0 warnings"), std::string::npos) << validate.out;
  ToolResult show = RunTool({"show", dir_ / "out.xml"});
  EXPECT_EQ(show.status, 0) << show.err;
  EXPECT_NE(show.out.find("Box B @ (50, 0, 0)"), std::string::npos) << show.out;
  ToolResult bom = RunTool({"bom", "--format", "csv", dir_ / "out.xml"});
  EXPECT_EQ(bom.status, 0) << bom.err;
  EXPECT_NE(bom.out.find("1,2,part,Box,Box,"), std::string::npos) << bom.out;
  EXPECT_NE(bom.out.find("6000,2200,5 10 15"), std::string::npos) << bom.out;
  ToolResult diff = RunTool({"diff", dir_ / "out.xml", dir_ / "out.xml"});
  EXPECT_EQ(diff.status, 0) << diff.out << diff.err;
  ToolResult report = RunTool({"report", dir_ / "out.xml", "-o", dir_ / "page.html"});
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_TRUE(VEKFileExists(dir_ / "page.html"));
}

// The page of a product that from-step made, its part files moved away and
// found again through a path map: one mesh per part, each placement of Box
// pointing to its one mesh, and boxes that hold the meshes.
TEST_F(StepToolTest, ReportHoldsEachPartsMeshOnce) {
  ASSERT_EQ(RunTool({"from-step", sample_, "-o", dir_ / "out.xml"}).status, 0);
  std::filesystem::rename(dir_ / "out-shapes", dir_ / "moved");
  ToolResult r = RunTool({"report", dir_ / "out.xml", "-o", dir_ / "page.html", "--path-map",
                          (dir_ / "out-shapes") + "=" + (dir_ / "moved")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  nlohmann::json page = PageData(VEKReadWholeFile(dir_ / "page.html"));
  std::map<std::string, const nlohmann::json*> byName;
  for (const nlohmann::json& ref : page.at("references")) byName[ref.at("name")] = &ref;
  for (const char* part : {"Box", "Cylinder", "Twin"}) {
    SCOPED_TRACE(part);
    ASSERT_TRUE(byName.count(part));
    const nlohmann::json& ref = *byName[part];
    ASSERT_TRUE(ref.contains("mesh"));
    const nlohmann::json& vertices = ref.at("mesh").at("vertices");
    EXPECT_GE(ref.at("mesh").at("triangles").size(), 12u);  // a box has 12 triangles, a cylinder more
    for (const nlohmann::json& t : ref.at("mesh").at("triangles")) {
      for (const nlohmann::json& v : t) EXPECT_LT(v.get<size_t>(), vertices.size());
    }
    const nlohmann::json& box = ref.at("box");
    for (const nlohmann::json& v : vertices) {
      for (size_t k = 0; k < 3; ++k) {
        EXPECT_GE(v[k].get<double>(), box[k].get<double>() - 1e-3);
        EXPECT_LE(v[k].get<double>(), box[k + 3].get<double>() + 1e-3);
      }
    }
  }
  // The cylinder: radius 5, height 20, in its own frame.
  const nlohmann::json& cylinder = byName["Cylinder"]->at("box");
  EXPECT_NEAR(cylinder[3].get<double>() - cylinder[0].get<double>(), 10, 1e-3);
  EXPECT_NEAR(cylinder[5].get<double>() - cylinder[2].get<double>(), 20, 1e-3);
  // Assemblies hold neither: what is placed below them is their shape.
  for (const char* assembly : {"Sub"}) {
    EXPECT_FALSE(byName[assembly]->contains("mesh"));
    EXPECT_TRUE(byName[assembly]->at("box").is_null());
  }
  size_t boxIndex = 0;
  for (size_t i = 0; i < page.at("references").size(); ++i) {
    if (page.at("references")[i].at("name") == "Box") boxIndex = i;
  }
  size_t placed = 0;
  for (const nlohmann::json& c : page.at("components")) placed += c.at(2) == boxIndex ? 1 : 0;
  EXPECT_EQ(placed, 2u);
}

// Parts whose files are missing or broken are drawn without shapes, the
// broken ones warned of and the missing counted in the summary; the page is
// still made. Without a readable part at all it holds no shapes' blocks.
TEST_F(StepToolTest, ReportDrawsWhatItCanRead) {
  ASSERT_EQ(RunTool({"from-step", sample_, "-o", dir_ / "out.xml"}).status, 0);
  std::filesystem::remove(dir_ / "out-shapes/Twin.stp");
  VEKWriteWholeFile(dir_ / "out-shapes/Cylinder.stp", "ISO-10303-21;\nHEADER;\n");  // cut short
  ToolResult r = RunTool({"--progress", "report", dir_ / "out.xml", "-o", dir_ / "page.html"});
  ASSERT_EQ(r.status, 0) << r.err;
  // A file that is not there is counted; one that is there and broken is warned of.
  EXPECT_NE(r.err.find("warning: REPRESENTATION_UNREAD: the part \"Cylinder\" is drawn without its shape ("),
            std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Twin"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("; drew 1 of 3 parts with their shapes, 1 not found)"), std::string::npos) << r.err;
  nlohmann::json page = PageData(VEKReadWholeFile(dir_ / "page.html"));
  for (const nlohmann::json& ref : page.at("references")) {
    SCOPED_TRACE(ref.at("name").get<std::string>());
    const bool box = ref.at("name") == "Box";
    EXPECT_EQ(ref.contains("mesh"), box);
    EXPECT_EQ(ref.at("box").is_null(), !box);
  }

  std::filesystem::remove(dir_ / "out-shapes/Box.stp");
  r = RunTool({"report", dir_ / "out.xml", "-o", dir_ / "page.html"});
  ASSERT_EQ(r.status, 0) << r.err;
  page = PageData(VEKReadWholeFile(dir_ / "page.html"));
  for (const nlohmann::json& ref : page.at("references")) EXPECT_FALSE(ref.contains("box") || ref.contains("mesh"));
}

TEST_F(StepToolTest, ToStepAndToGltfWriteToStandardOutput) {
  ASSERT_EQ(RunTool({"from-step", sample_, "-o", dir_ / "out.xml"}).status, 0);
  ToolResult step = RunTool({"to-step", dir_ / "out.xml", "-o", "-", "--schema", "AP242"});
  ASSERT_EQ(step.status, 0) << step.err;
  EXPECT_EQ(step.out.rfind("ISO-10303-21;", 0), 0u) << step.out.substr(0, 100);
  EXPECT_NE(step.out.find("END-ISO-10303-21;"), std::string::npos);
  EXPECT_NE(step.out.find("AP242"), std::string::npos);
  ToolResult glb = RunTool({"to-gltf", dir_ / "out.xml", "-o", "-"});
  ASSERT_EQ(glb.status, 0) << glb.err;
  EXPECT_EQ(glb.out.substr(0, 4), "glTF");
}

TEST_F(StepToolTest, FindingsAndRefusals) {
  ASSERT_TRUE(ebomfixtures::WriteEmptyAssembly(dir_ / "empty.stp"));
  ToolResult warned = RunTool({"from-step", dir_ / "empty.stp", "-o", dir_ / "empty.xml"});
  EXPECT_EQ(warned.status, 0) << warned.err;
  EXPECT_NE(warned.err.find("ebom: warning: EMPTY_PRODUCT: the product \"Hollow\""), std::string::npos) << warned.err;

  // A sparse file past the default size: only its size is looked at.
  std::string huge = dir_.Write("huge.stp", "ISO-10303-21;\n");
  std::filesystem::resize_file(huge, (uintmax_t{256} << 20) + 1);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"from-step", huge, "-o", dir_ / "x.xml"}, 1, huge + ": 257 MiB, larger than the 256 MiB from-step reads"},
      {{"from-step", huge, "-o", dir_ / "x.xml", "--max-size", "100"}, 1, "larger than the 100 MiB"},
      {{"from-step", dir_ / "absent.stp", "-o", dir_ / "x.xml"}, 1, "ebom: " + (dir_ / "absent.stp") + ": cannot open"},
      {{"from-step", dir_.Write("t.stp", "text"), "-o", dir_ / "x.xml"}, 1, "not a STEP file"},
      {{"from-step", sample_, "-o", sample_}, 2, "is the STEP file"},
      {{"from-step", sample_, "-o", "-"}, 2, "--shapes"},
      // The part "Box" would be saved over the STEP file being read.
      {{"from-step", dir_.Write("Box.stp", VEKReadWholeFile(sample_)), "-o", dir_ / "x.xml", "--shapes", dir_.Path()},
       2, "the part file of Box is the STEP file"},
      {{"from-step", sample_, "-o", dir_ / "x.xml", "--shape-format", "iges"}, 2, "--shape-format"},
      {{"from-step", sample_, "-o", dir_ / "x.xml", "--max-size", "-1"}, 2, "--max-size"},
      {{"to-step", dir_ / "absent.xml", "-o", dir_ / "x.stp"}, 1, "cannot open"},
      {{"to-step", dir_ / "empty.xml", "-o", dir_ / "x.stp", "--schema", "AP203"}, 2, "--schema"},
      {{"to-step", dir_ / "empty.xml", "-o", dir_ / "x.stp", "--path-map", "nothing"}, 2, "--path-map nothing"},
      {{"to-gltf", dir_ / "absent.xml", "-o", dir_ / "x.glb"}, 1, "cannot open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    ToolResult r = RunTool(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(VEKFileExists(dir_ / "x.xml") || VEKFileExists(dir_ / "x.stp") || VEKFileExists(dir_ / "x.glb"));
  }
}

}  // namespace
