// VEKPexArena: the storage of a loader's components and their texts, taken
// from a few large blocks and given back all at once when the loader goes.
// A load makes one component per instance; from the heap that was two
// allocations each (object and name), spread over the heap, and as many
// frees at the end.
//
// The first 16 MB come from the heap, in blocks that double in size up to
// 4 MB; the blocks after them are mapped from the system on their own, 2 MB
// aligned and offered to the kernel as huge pages (madvise): a fresh process
// then takes one page fault per 2 MB of a large model instead of one per
// 4 KB, and a load of some ten thousand instances never holds a huge page it
// would fill only in part. Where that mapping fails, the block comes from
// the heap.
//
// Nothing allocated here is freed on its own: an object placed here has its
// destructor called by its owner, and the memory goes with the arena. Out of
// memory throws std::bad_alloc.
#pragma once

#include <cstddef>
#include <vector>

class VEKPexArena {
 public:
  VEKPexArena() = default;
  ~VEKPexArena();
  VEKPexArena(const VEKPexArena&) = delete;
  VEKPexArena& operator=(const VEKPexArena&) = delete;

  // bytes of storage aligned to align (a power of two, at most that of
  // std::max_align_t).
  void* Allocate(size_t bytes, size_t align);
  // A copy of count units (not terminated); null for none.
  const char16_t* Copy(const char16_t* units, size_t count);

 private:
  // A new block of at least bytes; throws std::bad_alloc.
  char* NewBlock(size_t bytes);

  struct Block {
    char* start;
    size_t size;
    bool mapped;  // munmap, else delete[]
  };
  std::vector<Block> blocks;
  char* next = nullptr;
  size_t left = 0;
  size_t blockSize = 64 * 1024;  // doubles up to kMaxBlock
  size_t heapBytes = 0;          // in the blocks from the heap
};
