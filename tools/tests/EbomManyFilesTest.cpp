// The commands over many files (validate, bom, diff --bom of two
// directories): on any number of threads they print what they print for
// each file alone, in the order of the inputs, with the worst exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ToolRun.h"

namespace {

using nlohmann::json;

const std::string kExample = EBOM_EXAMPLES_DIR "/gearbox.json";
const std::string kFixtures = EBOM_VALIDATE_FIXTURES;

// A vault: the example exported twice, fixtures with findings, below nested
// folders, and a file that is not an E-BOM file by its name.
class VaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "vault/b/deep");
    std::filesystem::create_directories(dir_ / "vault/a");
    for (const char* out : {"vault/a/gearbox.xml", "vault/b/deep/gearbox.xml"}) {
      ASSERT_EQ(RunTool({"export", kExample, "-o", dir_ / out}).status, 0);
    }
    dir_.Write("vault/a/several.xml", VEKReadWholeFile(kFixtures + "several_findings.xml"));
    dir_.Write("vault/b/unresolved.xml", VEKReadWholeFile(kFixtures + "reflink_unresolved.xml"));
    dir_.Write("vault/b/malformed.xml", VEKReadWholeFile(kFixtures + "xml_malformed.xml"));
    dir_.Write("vault/notes.txt", "not an input");
    files_ = {dir_ / "vault/a/gearbox.xml", dir_ / "vault/a/several.xml", dir_ / "vault/b/deep/gearbox.xml",
              dir_ / "vault/b/malformed.xml", dir_ / "vault/b/unresolved.xml"};
  }

  VEKScratchDir dir_;
  std::vector<std::string> files_;  // the vault's E-BOM files, sorted
};

TEST_F(VaultTest, ValidateOfADirectoryIsEachFileInOrderOnAnyNumberOfThreads) {
  std::string alone;
  for (const std::string& f : files_) alone += RunTool({"validate", f}).out;
  std::string list = dir_.Write("list.txt", files_[4] + "\n" + files_[0] + "\n");
  for (const char* jobs : {"1", "3", "16"}) {
    ToolResult r = RunTool({"validate", "-r", dir_ / "vault", "-j", jobs});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, alone) << jobs;
    EXPECT_EQ(r.err, "");  // no terminal, no --progress: no summary

    // Arguments, then the list, in that order; JSON is one array of them.
    r = RunTool({"validate", "--format", "json", "-j", jobs, files_[1], "--files-from", list, "--progress"});
    json reports = json::parse(r.out);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0]["file"], files_[1]);
    EXPECT_EQ(reports[1]["file"], files_[4]);
    EXPECT_EQ(reports[2]["file"], files_[0]);
    EXPECT_EQ(reports[2]["valid"], true);
    EXPECT_NE(r.err.find("ebom: 3 files, 2 failed, 5 errors, 2 warnings in "), std::string::npos) << r.err;
  }
  ToolResult valid = RunTool({"validate", files_[0], files_[2], "-j", "2"});
  EXPECT_EQ(valid.status, 0) << valid.out;

  // Without --recursive a directory is refused as any command refuses one.
  ToolResult directory = RunTool({"validate", dir_ / "vault"});
  EXPECT_EQ(directory.status, 1);
  EXPECT_NE(directory.out.find("cannot open: it is a directory"), std::string::npos) << directory.out;
  EXPECT_EQ(RunTool({"validate"}).status, 2);
}

TEST_F(VaultTest, BomOfSeveralFilesNamesEachFileAndTotalAddsThemUp) {
  const std::string a = files_[0], b = files_[2];
  json one = json::parse(RunTool({"bom", "--kind", "parts", "--format", "json", a}).out);
  ToolResult r = RunTool({"bom", "--kind", "parts", "--format", "json", a, b});
  ASSERT_EQ(r.status, 0) << r.err;
  json rows = json::parse(r.out);
  ASSERT_EQ(rows.size(), 2 * one.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    json expected = one[i % one.size()];
    EXPECT_EQ(rows[i]["file"], i < one.size() ? a : b);
    rows[i].erase("file");
    EXPECT_EQ(rows[i], expected);
  }
  json total = json::parse(RunTool({"bom", "--kind", "parts", "--format", "json", "--total", a, b}).out);
  ASSERT_EQ(total.size(), one.size());
  for (size_t i = 0; i < total.size(); ++i) {
    EXPECT_EQ(total[i]["reference"], one[i]["reference"]);
    EXPECT_EQ(total[i]["quantity"], 2 * one[i]["quantity"].get<int>());
    EXPECT_FALSE(total[i].contains("file"));
  }
  ToolResult csv = RunTool({"bom", "--format", "csv", a, b});
  EXPECT_EQ(csv.out.compare(0, 10, "File,Item,"), 0) << csv.out;

  // A file that cannot be read is named and left out; the rest is listed.
  r = RunTool({"bom", "--total", "--format", "json", a, files_[3]});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(files_[3]), std::string::npos) << r.err;
  EXPECT_FALSE(json::parse(r.out).empty());
  EXPECT_EQ(RunTool({"bom", "--total", "--kind", "indented", a, b}).status, 2);
}

TEST_F(VaultTest, DiffBomOfTwoDirectoriesComparesFileByFile) {
  std::filesystem::create_directories(dir_ / "old/x");
  std::filesystem::create_directories(dir_ / "new/x");
  const std::string gearbox = VEKReadWholeFile(files_[0]);
  dir_.Write("old/x/same.xml", gearbox);
  dir_.Write("new/x/same.xml", gearbox);
  dir_.Write("old/gone.xml", gearbox);
  dir_.Write("new/added.xml", gearbox);
  ToolResult r = RunTool({"diff", "--bom", "-r", "--format", "json", "-j", "2", dir_ / "old", dir_ / "new"});
  EXPECT_EQ(r.status, 1) << r.err;
  json changes = json::parse(r.out);
  json summary = json::parse(RunTool({"bom", "--format", "json", files_[0]}).out);
  ASSERT_EQ(changes.size(), 2 * summary.size());
  for (size_t i = 0; i < summary.size(); ++i) {
    // added.xml sorts first: everything added; gone.xml: everything removed.
    EXPECT_EQ(changes[i]["file"], "added.xml");
    EXPECT_EQ(changes[i]["old"], 0);
    EXPECT_EQ(changes[i]["new"], summary[i]["quantity"]);
    EXPECT_EQ(changes[summary.size() + i]["file"], "gone.xml");
    EXPECT_EQ(changes[summary.size() + i]["new"], 0);
  }
  std::filesystem::remove(dir_ / "old/gone.xml");
  std::filesystem::remove(dir_ / "new/added.xml");
  r = RunTool({"diff", "--bom", "-r", "--format", "text", dir_ / "old", dir_ / "new"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(RunTool({"diff", dir_ / "old", dir_ / "new"}).status, 2);
}

}  // namespace
