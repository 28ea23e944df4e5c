/*
 * Each block is recorded with the kind of memory it came from and its final size, because the
 * destructor must release it by the call that matches.
 */
#include "VEKBlockSource.h"

#include <sys/mman.h>

#include <new>

VEKBlockSource::~VEKBlockSource() {
  for (const Block& b : blocks) {
    if (b.kind == Kind::Heap)
      ::operator delete(b.start);
    else if (b.kind == Kind::Huge)
      VEKUnmapHuge(b.start, b.size);
    else
      ::munmap(b.start, b.size);
  }
}

char* VEKBlockSource::Take(size_t bytes) noexcept {
  try {
    blocks.reserve(blocks.size() + 1);  // so that the push below cannot throw
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  Block block{nullptr, bytes, Kind::Huge};
  if (bytes >= kHugeBlock && taken >= kOrdinaryBytes) {
    // A request of 5 MB becomes 6 MB here, and that rounded size is what gets counted and later
    // unmapped.
    block.size = (bytes + kVEKHugePage - 1) / kVEKHugePage * kVEKHugePage;
    block.start = VEKMapHugeAligned(block.size);
  }
  // Reached with no start both when huge pages did not apply and when their mapping failed, so the
  // rounded size is undone first.
  if (!block.start) {
    block.size = bytes;
    if (ordinary == VEKOrdinaryMemory::Heap) {
      block.kind = Kind::Heap;
      block.start = static_cast<char*>(::operator new(bytes, std::nothrow));
    } else {
      block.kind = Kind::Mapped;
      void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (mapped != MAP_FAILED) block.start = static_cast<char*>(mapped);
    }
    if (!block.start) return nullptr;
  }
  blocks.push_back(block);
  taken += block.size;
  if (block.kind == Kind::Huge) huge += block.size;
  return block.start;
}
