// The storage of what the export holds beside the DOM, in the blocks of one
// VEKBlockSource, mapped apart from the heap and given back at once: no
// allocation per element or text, and no gaps between them. The blocks are
// of kHeldBlock bytes, below the source's huge-page size: on huge pages the
// first touch of an export's memory took longer (the kernel clears and
// compacts 2 MB at a fault), not shorter.
//
// VEKHeldArray keeps elements in insertion order in those blocks, so that a
// reference to an element stays valid and an index finds its element with a
// division. Elements are never destroyed one by one: the type must need no
// destructor.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

#include "VEKBlockSource.h"

constexpr size_t kHeldBlock = 1024 * 1024;
static_assert(kHeldBlock < VEKBlockSource::kHugeBlock, "held blocks are ordinary memory");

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
  static constexpr size_t kPerBlock = kHeldBlock / sizeof(T);
  T& At(size_t i) { return blocks[i / kPerBlock][i % kPerBlock]; }
  void Grow() {
    blocks.reserve(blocks.size() + 1);
    char* block = source.Take(kPerBlock * sizeof(T));
    if (!block) throw std::bad_alloc();
    blocks.push_back(reinterpret_cast<T*>(block));
    capacity += kPerBlock;
  }

  VEKBlockSource& source;
  std::vector<T*> blocks;
  size_t count = 0;
  size_t capacity = 0;
};
