#include "VEKPexArena.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace {
// The largest block, one that the block source puts in huge pages.
constexpr size_t kMaxBlock = 4 * 1024 * 1024;
static_assert(kMaxBlock >= VEKBlockSource::kHugeBlock, "the later blocks are in huge pages");
}  // namespace

char* VEKPexArena::NewBlock(size_t bytes) {
  char* start = blocks.Take(bytes);
  if (!start) throw std::bad_alloc();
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
