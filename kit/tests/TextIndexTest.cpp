// The flat text index behind diff's and validate's lookups by identifier:
// texts lie one after another in one buffer, so one text must never be
// found as a piece of its neighbours, and the numbers given in order must
// hold through every growth of the table.
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "ebomkit/TextIndex.h"

namespace {

using ebomkit::TextIndex;

TEST(TextIndex, NumbersEachDistinctTextInTheOrderItFirstCame) {
  // Texts that are pieces of one another or of their neighbours joined,
  // the empty text, repeats, and enough texts to grow the table many times.
  std::vector<std::string> texts = {"ab", "c", "a", "bc", "abc", "", "ab", "", "c", "abcab"};
  for (int i = 0; i < 5000; ++i) texts.push_back("I" + std::to_string(i % 1700));
  TextIndex<char> index;
  std::unordered_map<std::string, size_t> expected;
  for (const std::string& t : texts) {
    auto [number, added] = index.Insert(t);
    auto [it, isNew] = expected.emplace(t, expected.size());
    EXPECT_EQ(added, isNew) << '"' << t << '"';
    EXPECT_EQ(number, it->second) << '"' << t << '"';
  }
  ASSERT_EQ(index.Size(), expected.size());
  for (const auto& [t, number] : expected) {
    EXPECT_EQ(index.Find(t), number) << '"' << t << '"';
    EXPECT_EQ(index.Text(number), t);
  }
  for (const char* absent : {"b", "ca", "bca", "abca", "I1700", "I", "abcabc"})
    EXPECT_FALSE(index.Contains(absent)) << absent;
}

TEST(TextIndex, AnEmptyIndexFindsNothing) {
  TextIndex<char16_t> index;
  EXPECT_FALSE(index.Contains(u""));
  EXPECT_EQ(index.Find(u"x"), TextIndex<char16_t>::kNone);
  EXPECT_EQ(index.Insert(u"").first, 0u);
  EXPECT_TRUE(index.Contains(u""));
  EXPECT_FALSE(index.Contains(u"x"));
}

}  // namespace
