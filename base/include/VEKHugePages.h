// Memory for large blocks and tables of the loaded models, offered to the
// system as huge pages: a table of a million entries looked up at random
// spans thousands of ordinary pages, and every lookup then also waits for the
// page-table walk that finds its page.
#pragma once

#include <cstddef>
#include <new>

constexpr size_t kVEKHugePage = 2 * 1024 * 1024;

// size bytes (a multiple of kVEKHugePage) mapped on their own at a
// kVEKHugePage boundary and offered as huge pages; null when the system
// gives no memory. Given back with VEKUnmapHuge(start, size).
char* VEKMapHugeAligned(size_t size);
void VEKUnmapHuge(void* start, size_t size);

// An allocator for a std::vector that grows into millions of entries: a
// request of at least kVEKHugePage bytes is mapped as above, a smaller one
// comes from the heap.
template <class T>
struct VEKHugePageAllocator {
  using value_type = T;
  VEKHugePageAllocator() = default;
  template <class U>
  VEKHugePageAllocator(const VEKHugePageAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    const size_t bytes = n * sizeof(T);
    if (bytes < kVEKHugePage) return static_cast<T*>(::operator new(bytes));
    if (char* start = VEKMapHugeAligned(Rounded(bytes))) return reinterpret_cast<T*>(start);
    throw std::bad_alloc();
  }
  void deallocate(T* p, size_t n) noexcept {
    const size_t bytes = n * sizeof(T);
    if (bytes < kVEKHugePage) {
      ::operator delete(p);
    } else {
      VEKUnmapHuge(p, Rounded(bytes));
    }
  }
  template <class U>
  bool operator==(const VEKHugePageAllocator<U>&) const noexcept {
    return true;
  }
  template <class U>
  bool operator!=(const VEKHugePageAllocator<U>&) const noexcept {
    return false;
  }

 private:
  static size_t Rounded(size_t bytes) { return (bytes + kVEKHugePage - 1) / kVEKHugePage * kVEKHugePage; }
};
