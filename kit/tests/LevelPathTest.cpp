// The path of levels behind where-used's and diff's instance paths and the
// indented BOM's item numbers: whole up to a thousand levels, its first and
// last names around the count of those between deeper, and the same text
// after any walk down and back up as when built afresh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ebomkit/LevelPath.h"

namespace {

using ebomkit::LevelPath;

// "L0", "L1", ... "L<n-1>".
std::vector<std::string> Names(size_t n) {
  std::vector<std::string> names;
  for (size_t i = 0; i < n; ++i) names.push_back("L" + std::to_string(i));
  return names;
}

std::string Joined(const std::vector<std::string>& names, size_t from, size_t to, char separator) {
  std::string out;
  for (size_t i = from; i < to; ++i) out += (i == from ? "" : std::string(1, separator)) + names[i];
  return out;
}

std::string TextOf(const std::vector<std::string>& names, char separator) {
  LevelPath path(separator);
  for (const std::string& n : names) path.Push(n);
  return path.Text();
}

TEST(LevelPath, WholeUpToAThousandLevelsThenHeadAndTailAroundTheCount) {
  const std::vector<std::string> deep = Names(100000);
  struct Case {
    std::vector<std::string> names;
    char separator;
    std::string expected;
  };
  const Case cases[] = {
      {{}, '/', ""},
      {{"Gearbox.1"}, '/', "Gearbox.1"},
      {{"Gearbox.1", "Shaft.2", "Bolt.1"}, '/', "Gearbox.1/Shaft.2/Bolt.1"},
      {{"2", "3", "1"}, '.', "2.3.1"},
      // Empty identifiers and separators inside a name are written as they are.
      {{"", "a/b", ""}, '/', "/a/b/"},
      {Names(1000), '/', Joined(deep, 0, 1000, '/')},
      {Names(1001), '/', "L0/L1/L2/L3/L4/L5/...(983 levels)/" + Joined(deep, 989, 1001, '/')},
      {Names(1001), '.', "L0.L1.L2.L3.L4.L5....(983 levels)." + Joined(deep, 989, 1001, '.')},
      {deep, '/', "L0/L1/L2/L3/L4/L5/...(99982 levels)/" + Joined(deep, 99988, 100000, '/')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.names.size()) + " levels");
    EXPECT_EQ(TextOf(c.names, c.separator), c.expected);
  }
}

TEST(LevelPath, CutBackAfterAWalkDownItReadsAsBuiltAfresh) {
  const std::vector<std::string> names = Names(1500);
  LevelPath path('/');
  path.Pop();  // nothing to remove
  for (size_t depth = 0; depth < names.size(); ++depth) {
    path.Push(names[depth]);
    // A leaf below this level, written and taken away again.
    path.Push("leaf");
    path.Pop();
  }
  for (size_t levels : {1500, 1001, 1000, 999, 1, 0}) {
    while (path.Levels() > levels) path.Pop();
    SCOPED_TRACE(levels);
    EXPECT_EQ(path.Text(), TextOf(std::vector<std::string>(names.begin(), names.begin() + levels), '/'));
  }
  path.Push("again");
  EXPECT_EQ(path.Text(), "again");
}

}  // namespace
