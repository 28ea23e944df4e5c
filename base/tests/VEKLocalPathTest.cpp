// The path rules of the reading entries: plain paths and file: URIs name the
// local files they should, and nothing else is read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "VEKLocalPath.h"
#include "VEKUnicodeString.h"

namespace {

TEST(LocalPath, FileUrisNameLocalFilesAndOtherSchemesAreRefused) {
  struct Case {
    std::u16string path;
    bool accepted;
    std::string local;
  };
  const std::vector<Case> cases = {
      {u"/p/a.xml", true, "/p/a.xml"},
      {u"rel/a.xml", true, "rel/a.xml"},
      {u"C:\\p\\a.xml", true, "C:\\p\\a.xml"},
      {u"file:///p/my%20file%C3%A9.xml", true, "/p/my file\xC3\xA9.xml"},
      {u"FILE://localhost/p/a.xml", true, "/p/a.xml"},
      {u"file:/p/a.xml", true, "/p/a.xml"},
      {u"file:///C:/p/a.xml", true, "C:/p/a.xml"},
      {u"file:///p/a.xml#part", true, "/p/a.xml"},
      {u"file://server/p/a.xml", false, ""},
      {u"file:///p/a%00.xml", false, ""},
      {u"file:///p/a%2.xml", false, ""},
      {u"http://127.0.0.1/a.xml", false, ""},
      {u"ftp://host/a.xml", false, ""},
      {std::u16string(u"a\0b", 3), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(VEKUtf16ToUtf8(c.path));
    VEKLoadDiagnostic d;
    std::string local;
    EXPECT_EQ(VEKLocalPathOf(c.path, local, d), c.accepted) << d.Describe();
    EXPECT_EQ(local, c.local);
    EXPECT_EQ(d.Failed(), !c.accepted);
  }
}

// A path given as bytes opens the file of exactly those bytes, also where
// they are not UTF-8; its file: URI too, and the URI rules hold as above.
TEST(LocalPath, APathOfBytesNamesTheFileOfThoseBytes) {
  char dir[] = "/tmp/vek-local-path-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/f\xe4.xml";
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  for (const std::string& path : {file, "file://" + std::string(dir) + "/f%E4.xml"}) {
    VEKLoadDiagnostic d;
    const int fd = VEKOpenInputBytes(path, VEKRegularFilesOnly, d);
    EXPECT_GE(fd, 0) << path << ": " << d.Describe();
    if (fd >= 0) ::close(fd);
  }
  VEKLoadDiagnostic refused;
  EXPECT_LT(VEKOpenInputBytes("http://127.0.0.1/f\xe4.xml", VEKAnyReadable, refused), 0);
  EXPECT_EQ(refused.reason, VEKLoadUnsupportedScheme);
  VEKLoadDiagnostic missing;
  EXPECT_LT(VEKOpenInputBytes(std::string(dir) + "/f\xc3\xa4.xml", VEKAnyReadable, missing), 0);  // another name
  EXPECT_EQ(missing.reason, VEKLoadCannotOpen);
  ::unlink(file.c_str());
  ::rmdir(dir);
}

}  // namespace
