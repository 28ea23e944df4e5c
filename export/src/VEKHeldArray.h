// The storage of what the export holds beside the DOM, in the blocks of one
// VEKBlockSource: a large export's instances and texts then lie on huge
// pages past the source's first 16 MB, and a fresh process takes one page
// fault per 2 MB of them instead of one per 4 KB (the first touch of the
// memory was a tenth of an export's time).
//
// VEKHeldArray keeps elements in insertion order in blocks that double in
// size, so that a reference to an element stays valid and an index finds its
// element with a few operations. Elements are never destroyed one by one:
// the type must need no destructor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

#include "VEKBlockSource.h"

template <class T>
class VEKHeldArray {
  static_assert(std::is_trivially_destructible<T>::value, "held elements are never destroyed");

 public:
  explicit VEKHeldArray(VEKBlockSource& source_) : source(source_) {}
  VEKHeldArray(const VEKHeldArray&) = delete;
  VEKHeldArray& operator=(const VEKHeldArray&) = delete;

  size_t size() const { return count; }
  T& operator[](size_t i) { return At(i); }
  const T& operator[](size_t i) const { return const_cast<VEKHeldArray*>(this)->At(i); }
  // Throws std::bad_alloc when the source gives no block.
  void push_back(const T& value) {
    if (count == capacity) Grow();
    new (&At(count)) T(value);
    ++count;
  }

 private:
  // Block k holds kFirst << k elements.
  static constexpr size_t kFirst = (64 * 1024 + sizeof(T) - 1) / sizeof(T);
  T& At(size_t i) {
    const uint64_t q = i / kFirst + 1;
    const int k = 63 - __builtin_clzll(q);
    return blocks[static_cast<size_t>(k)][i - kFirst * ((size_t{1} << k) - 1)];
  }
  void Grow() {
    const size_t elements = kFirst << blocks.size();
    blocks.reserve(blocks.size() + 1);
    char* block = source.Take(elements * sizeof(T));
    if (!block) throw std::bad_alloc();
    blocks.push_back(reinterpret_cast<T*>(block));
    capacity += elements;
  }

  VEKBlockSource& source;
  std::vector<T*> blocks;
  size_t count = 0;
  size_t capacity = 0;
};
