#include <gtest/gtest.h>

#include "VEKFilePathUtils.h"

namespace {

struct PathCase {
  const char* path;
  const char* directory;
  const char* fileName;
  const char* extension;  // GetFileExtension of the file name
  HRESULT splitFileName;
  const char* stem;
  // Keeps the version number that extension drops: part.stp.3 gives stp.3 here and stp there.
  const char* versionedExtension;  // SplitFileName's extension
  HRESULT splitExtension;
  const char* dottedSuffix;  // SplitExtension's outputs ("<unchanged>" on failure)
  const char* plainExtension;
};

const PathCase kCases[] = {
    {"C:\\parts\\bolt.VEKPart", "C:\\parts", "bolt.VEKPart", "VEKPart", S_OK, "bolt", "VEKPart",
     S_OK, ".VEKPart", "VEKPart"},
    {"part.stp.3", "", "part.stp.3", "stp", S_OK, "part", "stp.3", S_OK, ".stp.3", "stp"},
    {"C:\\p\\bolt.VEKPart.3", "C:\\p", "bolt.VEKPart.3", "VEKPart", S_OK, "bolt", "VEKPart.3", S_OK,
     ".VEKPart.3", "VEKPart"},
    {"archive.3", "", "archive.3", "3", S_OK, "archive", "3", S_OK, ".3", "3"},
    // Only a tail that is wholly a number is a version: "3ds" and "3abc"
    // begin with one and are extensions.
    {"gear.body.3ds", "", "gear.body.3ds", "3ds", S_OK, "gear.body", "3ds", S_OK, ".3ds", "3ds"},
    {"part.stp.3abc", "", "part.stp.3abc", "3abc", S_OK, "part.stp", "3abc", S_OK, ".3abc", "3abc"},
    // The extension is the segment before the version, even when its text
    // occurs again inside the version number.
    {"scan.1.10", "", "scan.1.10", "1", S_OK, "scan", "1.10", S_OK, ".1.10", "1"},
    {"x.3.3", "", "x.3.3", "3", S_OK, "x", "3.3", S_OK, ".3.3", "3"},
    {"part.stp.-3", "", "part.stp.-3", "stp", S_OK, "part", "stp.-3", S_OK, ".stp.-3", "stp"},
    {"a.b.c", "", "a.b.c", "c", S_OK, "a.b", "c", S_OK, ".c", "c"},
    {"dir\\sub/file.txt", "dir", "sub/file.txt", "txt", S_OK, "sub/file", "txt", S_OK, ".txt",
     "txt"},
    {"/usr/share/gear.igs", "/usr/share", "gear.igs", "igs", S_OK, "gear", "igs", S_OK, ".igs",
     "igs"},
    // A version with nothing between its dot and the one before is no
    // extension; a leading dot begins one.
    {"a..3", "", "a..3", "", E_FAIL, "a..3", "", E_FAIL, "<unchanged>", "<unchanged>"},
    {"dir/.3", "dir", ".3", "3", S_OK, "", "3", S_OK, ".3", "3"},
    {"/docs/README", "/docs", "README", "", E_FAIL, "README", "", E_FAIL, "<unchanged>",
     "<unchanged>"},
    {"x", "", "x", "", E_FAIL, "x", "", E_FAIL, "<unchanged>", "<unchanged>"},
    {"name.", "", "name.", "", E_FAIL, "name.", "", E_FAIL, "<unchanged>", "<unchanged>"},
    {"", "", "", "", E_FAIL, "", "", E_FAIL, "<unchanged>", "<unchanged>"},
};

TEST(FilePathUtils, Table) {
  for (const PathCase& c : kCases) {
    SCOPED_TRACE(c.path);
    const VEKUnicodeString path(c.path);
    VEKUnicodeString directory("junk"), fileName("junk");
    SplitPath(path, directory, fileName);
    EXPECT_EQ(directory, VEKUnicodeString(c.directory));
    EXPECT_EQ(fileName, VEKUnicodeString(c.fileName));
    EXPECT_EQ(GetFileExtension(fileName), VEKUnicodeString(c.extension));

    VEKUnicodeString stem("junk"), extension("junk");
    // Still holds SplitPath's answer, which would hide a SplitFileName that never writes the
    // directory.
    directory = "junk";
    EXPECT_EQ(SplitFileName(path, directory, stem, extension), c.splitFileName);
    EXPECT_EQ(directory, VEKUnicodeString(c.directory));
    EXPECT_EQ(stem, VEKUnicodeString(c.stem));
    EXPECT_EQ(extension, VEKUnicodeString(c.versionedExtension));

    // Unlike SplitFileName, which empties the extension on failure, SplitExtension must leave both
    // outputs untouched, so the marker is itself the expected value in the E_FAIL rows.
    VEKUnicodeString dotted("<unchanged>"), plain("<unchanged>");
    EXPECT_EQ(SplitExtension(path, dotted, plain), c.splitExtension);
    EXPECT_EQ(dotted, VEKUnicodeString(c.dottedSuffix));
    EXPECT_EQ(plain, VEKUnicodeString(c.plainExtension));
  }
}

}  // namespace
