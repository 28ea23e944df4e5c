// The inputs of a command over many files, and the work on threads with its
// output in the order of the inputs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "VEKTestFiles.h"
#include "ebomkit/FileBatch.h"
#include "ebomkit/ToolError.h"

namespace {

using ebomkit::BatchResult;
using ebomkit::FileBatch;
using ebomkit::ToolError;

TEST(FileBatch, ResultsComeInTheOrderOfTheInputsWhateverFinishesFirst) {
  for (unsigned jobs : {1u, 3u, 16u}) {
    std::vector<size_t> emitted;
    std::vector<std::string> outs;
    // Items 7, 9 and 11 throw, yet every other item still runs and all twenty are emitted. The
    // highest status comes back: item 3 gives 1 and the silent error of item 11 gives 2, so 2.
    int worst = FileBatch::Run(
        20, jobs,
        [](size_t i) {
          // The early inputs take longest.
          std::this_thread::sleep_for(std::chrono::milliseconds(i < 5 ? 20 - 4 * static_cast<int>(i) : 0));
          if (i == 7) throw ToolError("seven: not an E-BOM file");
          if (i == 9) throw std::runtime_error("nine broke");
          if (i == 11) throw ToolError::Silent(2);
          return BatchResult{"file " + std::to_string(i) + "\n", "", i == 3 ? 1 : 0};
        },
        [&](size_t i, const BatchResult& r) {
          emitted.push_back(i);
          // Joined, so the checks below hold whichever of the two texts carries a message.
          outs.push_back(r.out + r.err);
        });
    EXPECT_EQ(worst, 2) << jobs;
    // Ends the test on a short list, since outs[11] below would read past its end.
    ASSERT_EQ(emitted.size(), 20u) << jobs;
    for (size_t i = 0; i < emitted.size(); ++i) EXPECT_EQ(emitted[i], i) << jobs;
    EXPECT_EQ(outs[0], "file 0\n");
    EXPECT_EQ(outs[7], "ebom: seven: not an E-BOM file\n");
    EXPECT_EQ(outs[9], "ebom: nine broke\n");
    EXPECT_EQ(outs[11], "");  // silent: the work printed what it had to say
  }
}

TEST(FileBatch, AFailingEmitStopsTheWorkAndJoinsTheThreads) {
  std::atomic<int> ran{0};
  EXPECT_THROW(FileBatch::Run(
                   1000, 4,
                   [&](size_t) {
                     ++ran;
                     std::this_thread::sleep_for(std::chrono::milliseconds(1));
                     return BatchResult{};
                   },
                   [](size_t i, const BatchResult&) {
                     // Results come in input order, so two are emitted and the third throws with
                     // most of the thousand inputs still to do.
                     if (i == 2) throw std::runtime_error("closed output");
                   }),
               std::runtime_error);
  // How many ran depends on timing, so only the bound is checked. The work counts into ran by
  // reference, so a thread that outlived this test would write to a dead variable.
  EXPECT_LT(ran.load(), 1000);
}

TEST(FileBatch, DirectoriesGiveTheirEbomFilesSortedAndListsTheirLines) {
  VEKScratchDir dir;
  std::filesystem::create_directories(dir / "vault/b/deep");
  std::filesystem::create_directories(dir / "vault/a");
  // The ending counts in either case, so y.XML is taken, while .txt and .xml.bak are left out.
  for (const char* name : {"vault/b/deep/z.xml", "vault/a/y.XML", "vault/x.xml", "vault/notes.txt", "vault/a/x.xml.bak"}) {
    dir.Write(name, "<E-BOM/>");
  }
  // Leads back to its own ancestor: following it would find the same files again below
  // vault/b/loop.
  std::filesystem::create_directory_symlink(dir / "vault", dir / "vault/b/loop");
  const std::string list = dir.Write("list.txt", "one.xml\r\n\ntwo.xml\n");

  // A directory's files stand where the directory was given, and the list's lines follow, without
  // the carriage return and the empty line.
  std::vector<std::string> got = FileBatch::CollectInputs({"first.xml", dir / "vault"}, true, list);
  std::vector<std::string> expected = {"first.xml",     dir / "vault/a/y.XML", dir / "vault/b/deep/z.xml",
                                       dir / "vault/x.xml", "one.xml",          "two.xml"};
  EXPECT_EQ(got, expected);

  // Without recursive a directory stays an input of its own, which its
  // reading refuses as it refuses any directory.
  EXPECT_EQ(FileBatch::CollectInputs({dir / "vault"}, false, ""), std::vector<std::string>{dir / "vault"});
  // "-" can be claimed once, whether as an input or as the list.
  EXPECT_THROW(FileBatch::CollectInputs({"-"}, false, "-"), ToolError);
  EXPECT_THROW(FileBatch::CollectInputs({"-", "-"}, false, ""), ToolError);
  EXPECT_THROW(FileBatch::CollectInputs({}, false, dir / "no-such-list"), ToolError);
}

}  // namespace
