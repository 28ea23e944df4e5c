/*
 * Checks the host's file layer: path resolution, file handles, tokenising, environment variables
 * and the development stage. The path table compares whole strings, while the handle test drives
 * failures through paths that Linux is known to refuse. The last two tests change process-wide
 * settings and put them back or leave them at 0.
 */
#include "VEKFileServices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <memory>
#include <string>

namespace {
std::string Cwd() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? buf : "";
}

// Resolved form of path, or "<none>".
std::string Real(const VEKUnicodeString& path) {
  VEKUnicodeString* out = nullptr;
  VEKGetRealPath(path, &out, 0);
  std::unique_ptr<VEKUnicodeString> owned(out);
  return owned ? owned->ConvertToChar() : "<none>";
}
}  // namespace

TEST(GetRealPath, Table) {
  const std::string cwd = Cwd();
  // Both slashes separate names and each kept name keeps its own: "/a\b/..\c" loses "\b" and gives
  // "/a\c". A ".." at the root is dropped, so "/a/b/../../../c" gives "/c".
  struct Case {
    const char* in;
    std::string out;
  } cases[] = {
      {"/a/b/c.xml", "/a/b/c.xml"},
      {"/a/./b/../c.xml", "/a/c.xml"},
      {"/a//b", "/a/b"},
      {"/..", "/"},
      {"C:\\parts\\..\\a.model", "C:\\a.model"},
      {"C:/x/./y.stp", "C:/x/y.stp"},
      {"c:\\x", "c:\\x"},
      {"\\\\server\\share\\.\\f", "\\\\server\\share\\f"},
      {"/a/b/", "/a/b"},
      {"///a//./", "/a"},
      {"/x/.../y", "/x/.../y"},
      {"/a/b/../../../c", "/c"},
      {"/a\\b/..\\c", "/a\\c"},
      {"C:\\..\\..", "C:\\"},
      {"\\\\srv\\..\\..\\y", "\\\\y"},
      {"rel.xml", cwd + "/rel.xml"},
      {"./sub/../rel.xml", cwd + "/rel.xml"},
      {"sub\\x.stp", cwd + "/sub\\x.stp"},
      {"missing-dir/new.xml", cwd + "/missing-dir/new.xml"},
      {"", "<none>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Real(VEKUnicodeString(c.in)), c.out) << c.in;
  // The explicit length 3 keeps the null character inside the text, and such a path has no
  // resolved form.
  EXPECT_EQ(Real(VEKUnicodeString(std::u16string(u"a\0b", 3))), "<none>");
}

TEST(FileServices, OpenWriteCloseAndFailures) {
  unsigned int h = 0;
  EXPECT_LT(VEKFOpen(VEKUnicodeString("/nonexistent-dir/x"), "wb", &h), 0);
  EXPECT_EQ(h, 0u);
  EXPECT_LT(VEKFOpen(VEKUnicodeString("/tmp"), "wb", &h), 0);
  // /dev/full opens normally but fails writes for lack of space, so the write itself must report
  // the error; written starts at 99 to show that it is set to 0.
  ASSERT_EQ(VEKFOpen(VEKUnicodeString("/dev/full"), "wb", &h), S_OK);
  ASSERT_NE(h, 0u);
  unsigned int written = 99;
  EXPECT_LT(VEKFWrite(h, "abc", 3, &written), 0);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(VEKFClose(h), S_OK);
  EXPECT_LT(VEKFWrite(0, "abc", 3, &written), 0);
}

TEST(FileServices, StrtokAndEnvironment) {
  // A writable array, since the tokeniser works on the text in place; the doubled ">" yields no
  // empty piece.
  char text[] = "<a>>b>c";
  char* ctx = nullptr;
  std::string pieces;
  for (char* t = VEKSysStrtok(text, ">", &ctx); t; t = VEKSysStrtok(nullptr, ">", &ctx)) {
    pieces += std::string("[") + t + "]";
  }
  EXPECT_EQ(pieces, "[<a][b][c]");
  ::setenv("EBOM_TEST_VAR", "v", 1);
  EXPECT_STREQ(VEKGetEnv("EBOM_TEST_VAR"), "v");
  ::unsetenv("EBOM_TEST_VAR");
  EXPECT_EQ(VEKGetEnv("EBOM_TEST_VAR"), nullptr);
}

TEST(FileServices, DevelopmentStageIsAHostSetting) {
  VEKSetDevelopmentStage(1);
  EXPECT_NE(VEKDevelopmentStage(0), 0);
  VEKSetDevelopmentStage(0);
  EXPECT_EQ(VEKDevelopmentStage(0), 0);
}
