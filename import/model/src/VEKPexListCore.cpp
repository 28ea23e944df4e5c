/*
 * Keeps the entries, one walk cursor and a version counter that goes up with each change of the
 * entries, but not with cursor moves.
 */
#include "VEKPexListCore.h"

void VEKPexListCore::Append(void* item) {
  items.Append(item);
  ++version;
}

bool VEKPexListCore::Remove(void* item) {
  int position = items.Locate(item);
  if (position == 0) return false;
  RemovePosition(position);
  return true;
}

void VEKPexListCore::RemovePosition(int position) {
  items.RemovePosition(position);
  ++version;
}

void VEKPexListCore::ResetCursor() {
  cursor = 1;
  cursorEnd = Count();
}

// After a reset at 5 entries, cursorEnd is 5; if 2 are then removed, Count() is 3 and stops the
// walk.
bool VEKPexListCore::HasNext() const { return cursor <= cursorEnd && cursor <= Count(); }

bool VEKPexListCore::Next(void*& out) {
  if (!HasNext()) {
    out = nullptr;
    return false;
  }
  out = items[cursor];
  ++cursor;
  return true;
}

void VEKPexListCore::RemoveAll() {
  items.RemoveAll();
  ++version;
}

void VEKPexListCore::SetWalkStoppedAfter(int position) {
  cursorEnd = Count();
  cursor = position + 1;
}
