// Where the arenas' blocks come from: ordinary memory for the first 16 MB and
// for small blocks, huge pages for the large blocks after them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "VEKBlockSource.h"

namespace {

bool AlignedTo(const char* p, size_t to) { return reinterpret_cast<uintptr_t>(p) % to == 0; }

TEST(BlockSource, OrdinaryMemoryFirstThenHugePagesForLargeBlocks) {
  for (VEKOrdinaryMemory ordinary : {VEKOrdinaryMemory::Heap, VEKOrdinaryMemory::Mapped}) {
    SCOPED_TRACE(ordinary == VEKOrdinaryMemory::Heap ? "heap" : "mapped");
    VEKBlockSource source(ordinary);
    // Blocks of 64 KB to 4 MB, as the loader's arena takes them, up to 16 MB.
    size_t size = 64 * 1024;
    while (source.TakenBytes() < VEKBlockSource::kOrdinaryBytes) {
      char* block = source.Take(size);
      ASSERT_NE(block, nullptr);
      EXPECT_TRUE(AlignedTo(block, alignof(std::max_align_t)));
      std::memset(block, 1, size);
      if (size < VEKBlockSource::kHugeBlock) size *= 2;
    }
    EXPECT_EQ(source.HugeBytes(), 0u);
    const size_t before = source.TakenBytes();
    // After them a large block is huge pages, its size rounded up to whole
    // ones; a small one is still ordinary memory.
    char* large = source.Take(VEKBlockSource::kHugeBlock + 1);
    ASSERT_NE(large, nullptr);
    EXPECT_TRUE(AlignedTo(large, kVEKHugePage));
    EXPECT_EQ(source.HugeBytes(), VEKBlockSource::kHugeBlock + kVEKHugePage);
    std::memset(large, 2, VEKBlockSource::kHugeBlock + 1);
    char* small = source.Take(1000);
    ASSERT_NE(small, nullptr);
    std::memset(small, 3, 1000);
    EXPECT_EQ(source.HugeBytes(), VEKBlockSource::kHugeBlock + kVEKHugePage);
    EXPECT_EQ(source.TakenBytes(), before + VEKBlockSource::kHugeBlock + kVEKHugePage + 1000);
  }
}

}  // namespace
