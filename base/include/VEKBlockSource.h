// VEKBlockSource: the large blocks that the module's arenas (the loader's
// model, the client tree's records, the export's held content) lay their
// storage in, and the one policy of where a block comes from.
//
// The first kOrdinaryBytes of a source's blocks are ordinary memory, so that
// a small load never holds a huge page it fills only in part. After them, a
// block of at least kHugeBlock bytes is mapped on its own at a huge-page
// boundary, its size rounded up to whole huge pages, and offered to the
// kernel as huge pages (madvise): a fresh process then takes one page fault
// per 2 MB of a large model instead of one per 4 KB. A smaller block, and one
// whose mapping fails, is ordinary memory.
//
// Ordinary memory is the heap's, or mapped from the system block by block:
// an arena whose blocks are made among many short-lived allocations (the
// records, made while a transfer reads the model) takes mapped ones, since
// in the heap the gaps those allocations leave between blocks cost a tenth
// to a fifth of the blocks' memory again.
#pragma once

#include <cstddef>
#include <vector>

#include "VEKHugePages.h"

enum class VEKOrdinaryMemory { Heap, Mapped };

class VEKBlockSource {
 public:
  static constexpr size_t kOrdinaryBytes = 16 * 1024 * 1024;
  static constexpr size_t kHugeBlock = 2 * kVEKHugePage;

  explicit VEKBlockSource(VEKOrdinaryMemory ordinary_) : ordinary(ordinary_) {}
  // Gives every block back.
  ~VEKBlockSource();
  VEKBlockSource(const VEKBlockSource&) = delete;
  VEKBlockSource& operator=(const VEKBlockSource&) = delete;

  // A new block of at least bytes, aligned for any fundamental type, that
  // stays until the source goes; null when the system gives no memory.
  char* Take(size_t bytes) noexcept;
  // The bytes of all blocks taken, and of those among them in huge pages.
  size_t TakenBytes() const { return taken; }
  size_t HugeBytes() const { return huge; }

 private:
  enum class Kind { Heap, Mapped, Huge };
  struct Block {
    char* start;
    size_t size;
    Kind kind;
  };
  VEKOrdinaryMemory ordinary;
  std::vector<Block> blocks;
  size_t taken = 0;
  size_t huge = 0;
};
