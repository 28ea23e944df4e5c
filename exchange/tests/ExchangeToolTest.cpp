// The STEP and glTF commands of the ebom tool end to end: their files, what
// the reading commands make of a converted product, standard output, and
// the messages and exit statuses of refusals and usage errors.
#include <gtest/gtest.h>

#include <string>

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

  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"from-step", dir_ / "absent.stp", "-o", dir_ / "x.xml"}, 1, "ebom: " + (dir_ / "absent.stp") + ": cannot open"},
      {{"from-step", dir_.Write("t.stp", "text"), "-o", dir_ / "x.xml"}, 1, "not a STEP file"},
      {{"from-step", sample_, "-o", sample_}, 2, "is the STEP file"},
      {{"from-step", sample_, "-o", "-"}, 2, "--shapes"},
      // The part "Box" would be saved over the STEP file being read.
      {{"from-step", dir_.Write("Box.stp", VEKReadWholeFile(sample_)), "-o", dir_ / "x.xml", "--shapes", dir_.Path()},
       2, "the part file of Box is the STEP file"},
      {{"from-step", sample_, "-o", dir_ / "x.xml", "--shape-format", "iges"}, 2, "--shape-format"},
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
