#include "VEKPexArena.h"

#include "VEKHugePages.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace {
constexpr size_t kMaxBlock = 4 * 1024 * 1024;
// What the arena takes from the heap before it maps blocks of its own.
constexpr size_t kHeapBytes = 16 * 1024 * 1024;
}  // namespace

VEKPexArena::~VEKPexArena() {
  for (const Block& b : blocks) {
    if (b.mapped)
      VEKUnmapHuge(b.start, b.size);
    else
      delete[] b.start;
  }
}

char* VEKPexArena::NewBlock(size_t bytes) {
  blocks.reserve(blocks.size() + 1);  // so that the push below cannot throw
  const size_t rounded = (bytes + kVEKHugePage - 1) / kVEKHugePage * kVEKHugePage;
  if (bytes >= kMaxBlock && heapBytes >= kHeapBytes) {
    if (char* start = VEKMapHugeAligned(rounded)) {
      blocks.push_back(Block{start, rounded, true});
      return start;
    }
  }
  char* start = new char[bytes];
  blocks.push_back(Block{start, bytes, false});
  heapBytes += bytes;
  return start;
}

void* VEKPexArena::Allocate(size_t bytes, size_t align) {
  size_t pad = (align - reinterpret_cast<uintptr_t>(next) % align) % align;
  if (!next || pad + bytes > left) {
    // A request larger than a quarter block gets a block of its own, so that
    // the current one keeps serving the small ones.
    if (bytes > blockSize / 4) return NewBlock(bytes);
    next = NewBlock(blockSize);
    left = blockSize;
    if (blockSize < kMaxBlock) blockSize *= 2;
    pad = 0;  // block storage is aligned for any fundamental type
  }
  void* at = next + pad;
  next += pad + bytes;
  left -= pad + bytes;
  return at;
}

const char16_t* VEKPexArena::Copy(const char16_t* units, size_t count) {
  if (count == 0) return nullptr;
  auto* to = static_cast<char16_t*>(Allocate(count * sizeof(char16_t), alignof(char16_t)));
  std::memcpy(to, units, count * sizeof(char16_t));
  return to;
}
