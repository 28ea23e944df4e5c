// ebom::WriteDataFile: entries and properties through the data file generator.
#include <gtest/gtest.h>

#include "FaceTestSupport.h"

namespace {

TEST(FaceDataFile, WritesAndAppends) {
  VEKScratchDir dir;
  std::string path = dir / "data.xml";
  // An Error converts to true when its code is set, so ASSERT_FALSE means success. The second
  // entry has no properties and must still appear.
  ASSERT_FALSE(ebom::WriteDataFile(path, {{"/p/a.VEKPart", {{"OriginalVolume", "12.5"}, {"COGx", "1"}}},
                                          {"/p/b.VEKPart", {}}}));
  // Appending must keep both earlier entries, which the loop below looks for again.
  ASSERT_FALSE(ebom::WriteDataFile(path, {{"/p/c.VEKPart", {{"Gx", "3"}}}}, true));
  std::string text = VEKReadWholeFile(path);
  EXPECT_NE(text.find("Version=\"0.1\""), std::string::npos) << text;
  for (const char* expected : {"FilePath=\"/p/a.VEKPart\"", "OriginalVolume=\"12.5\"", "FilePath=\"/p/b.VEKPart\"",
                               "FilePath=\"/p/c.VEKPart\"", "Gx=\"3\""}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
  }
}

TEST(FaceDataFile, RefusalsSayWhat) {
  VEKScratchDir dir;
  std::string path = dir / "data.xml";
  // Property names are case-sensitive: "OriginalVolume" is accepted above, this spelling is not.
  ebom::Error e = ebom::WriteDataFile(path, {{"/p/a.VEKPart", {{"originalvolume", "1"}}}});
  EXPECT_EQ(e.code, ebom::Errc::data_file_refused);
  EXPECT_NE(e.message.find("originalvolume"), std::string::npos) << e.message;
  // The refusal must come without leaving a file behind.
  EXPECT_FALSE(std::filesystem::exists(path));

  e = ebom::WriteDataFile(path, {{"/p/a.VEKPart", {}}}, true);  // nothing to append to
  EXPECT_EQ(e.code, ebom::Errc::cannot_open) << e.message;

  // Well-formed and with an E-BOM root, but Version 0.2 where data files carry 0.1, so the version
  // alone decides the code.
  VEKWriteWholeFile(path, "<?xml version=\"1.0\"?>\n<E-BOM Version=\"0.2\"/>\n");
  e = ebom::WriteDataFile(path, {{"/p/a.VEKPart", {}}}, true);
  EXPECT_EQ(e.code, ebom::Errc::unsupported_version) << e.message;
}

}  // namespace
