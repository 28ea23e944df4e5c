// VEKPexListCore: the storage and cursor shared by every list of the model.
// Positions count from 1; the list never owns what it points to.
//
// A walk is ResetCursor, then Next until it gives false. Entries appended
// after the reset are not visited. Entries removed during a walk never make
// Next read past the end: the walk then simply ends earlier.
#pragma once

#include <cstdint>

#include "VEKCollections.h"

class VEKPexListCore {
 public:
  explicit VEKPexListCore(int initialCapacity = 0) : items(initialCapacity) {}
  VEKPexListCore(const VEKPexListCore&) = delete;
  VEKPexListCore& operator=(const VEKPexListCore&) = delete;

  int Count() const { return items.Size(); }
  void* At(int position) const { return items[position]; }
  void Append(void* item);
  // Removes the first position holding item; false when absent.
  bool Remove(void* item);
  void RemovePosition(int position);
  void ResetCursor();
  // The entry at the cursor (may be null) and advance; false past the end.
  bool Next(void*& out);
  // True when a walk has an entry left.
  bool HasNext() const;
  void SkipOne() { ++cursor; }
  void RemoveAll();

  // Places the cursor as a walk from position 1 that stopped after
  // `position` entries would leave it (used by indexed lookups).
  void SetWalkStoppedAfter(int position);
  // Changes whenever the entries change (append, remove, remove all): an index
  // kept beside the list is exact as long as this value is the one it saw.
  uint64_t Version() const { return version; }

 private:
  VEKRawCollPV items;
  int32_t cursor = 1;
  int32_t cursorEnd = 0;
  uint64_t version = 0;
};
