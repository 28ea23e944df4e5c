#include "VEKFlatIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every key in one probe chain.
struct SameHash {
  size_t operator()(std::u16string_view) const { return 7; }
};

std::u16string Key(int i) { return u"/parts/p" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + std::u16string(static_cast<size_t>(i / 26), u'x'); }

// Entries added past several growths are all found, with the values they
// were added with and at the addresses first returned; absent keys are not
// found, also when every hash is the same; Clear empties the index for reuse.
template <class Hash>
void CheckIndex(int count) {
  VEKFlatIndex<std::u16string, int, Hash> index;
  EXPECT_EQ(index.Find(std::u16string_view(u"none")), nullptr);
  std::vector<int*> addresses;
  for (int i = 0; i < count; ++i) addresses.push_back(&index.Insert(Key(i), i));
  EXPECT_EQ(index.Size(), static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    int* found = index.Find(std::u16string_view(Key(i)));
    ASSERT_NE(found, nullptr) << i;
    EXPECT_EQ(*found, i);
    EXPECT_EQ(found, addresses[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(index.Find(std::u16string_view(u"/parts/pa!")), nullptr);
  EXPECT_EQ(index.Find(std::u16string_view(Key(count))), nullptr);
  index.Clear();
  EXPECT_EQ(index.Find(std::u16string_view(Key(0))), nullptr);
  index.Insert(Key(0), 42);
  ASSERT_NE(index.Find(std::u16string_view(Key(0))), nullptr);
  EXPECT_EQ(*index.Find(std::u16string_view(Key(0))), 42);
}

TEST(FlatIndex, FindsWhatWasAddedAcrossGrowthAndCollisions) {
  CheckIndex<VEKTextHash>(5000);
  CheckIndex<SameHash>(300);
}

// Pointers a fixed step apart, as the elements of one block are.
TEST(FlatIndex, PointerKeys) {
  std::vector<double> block(20000);
  VEKFlatIndex<const void*, size_t, VEKPointerHash> index;
  for (size_t i = 0; i < block.size(); i += 2) index.Insert(&block[i], i);
  for (size_t i = 0; i < block.size(); ++i) {
    const size_t* found = index.Find(static_cast<const void*>(&block[i]));
    if (i % 2) {
      EXPECT_EQ(found, nullptr) << i;
    } else {
      ASSERT_NE(found, nullptr) << i;
      EXPECT_EQ(*found, i);
    }
  }
}

}  // namespace
