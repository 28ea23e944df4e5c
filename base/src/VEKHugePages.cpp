#include "VEKHugePages.h"

#include <sys/mman.h>

#include <cstdint>

char* VEKMapHugeAligned(size_t size) {
  // One huge page more than needed, then the unaligned ends given back.
  void* mapped = ::mmap(nullptr, size + kVEKHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  char* const raw = static_cast<char*>(mapped);
  const uintptr_t at = reinterpret_cast<uintptr_t>(raw);
  char* const start = raw + ((kVEKHugePage - at % kVEKHugePage) % kVEKHugePage);
  if (start > raw) ::munmap(raw, static_cast<size_t>(start - raw));
  char* const end = start + size;
  if (raw + size + kVEKHugePage > end) ::munmap(end, static_cast<size_t>(raw + size + kVEKHugePage - end));
#ifdef MADV_HUGEPAGE
  ::madvise(start, size, MADV_HUGEPAGE);  // a refusal leaves ordinary pages
#endif
  return start;
}

void VEKUnmapHuge(void* start, size_t size) { ::munmap(start, size); }
