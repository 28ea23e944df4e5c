// VEKPexArena: the storage of a loader's components and their texts, taken
// from a few large blocks and given back all at once when the loader goes.
// A load makes one component per instance; from the heap that was two
// allocations each (object and name), spread over the heap, and as many
// frees at the end.
//
// Blocks double in size up to 4 MB. They come from a VEKBlockSource of heap
// memory: the first 16 MB from the heap, the later ones in huge pages.
//
// Nothing allocated here is freed on its own: an object placed here has its
// destructor called by its owner, and the memory goes with the arena. Out of
// memory throws std::bad_alloc.
#pragma once

#include <cstddef>

#include "VEKBlockSource.h"

class VEKPexArena {
 public:
  VEKPexArena() = default;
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

  VEKBlockSource blocks{VEKOrdinaryMemory::Heap};
  char* next = nullptr;
  size_t left = 0;
  size_t blockSize = 64 * 1024;  // doubles up to kMaxBlock
};
