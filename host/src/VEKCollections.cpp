/*
 * Holds raw pointers in order under positions that start at 1, so 0 can mean "not found".
 */
#include "VEKCollections.h"

VEKRawCollPV::VEKRawCollPV(int initialCapacity) {
  if (initialCapacity > 0) items_.reserve(static_cast<size_t>(initialCapacity));
}

void VEKRawCollPV::InsertAt(int position, void* p) {
  // With three items, position 3 inserts before the last one, 4 or more appends, and 0 or less
  // goes to the front.
  if (position < 1) position = 1;
  if (position > Size()) {
    items_.push_back(p);
  } else {
    items_.insert(items_.begin() + (position - 1), p);
  }
}

int VEKRawCollPV::Locate(void* p) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i] == p) return static_cast<int>(i) + 1;
  }
  return 0;
}

void VEKRawCollPV::RemovePosition(int position) {
  if (position < 1 || position > Size()) return;
  items_.erase(items_.begin() + (position - 1));
}

void* VEKRawCollPV::operator[](int position) const {
  if (position < 1 || position > Size()) return nullptr;
  return items_[static_cast<size_t>(position - 1)];
}
