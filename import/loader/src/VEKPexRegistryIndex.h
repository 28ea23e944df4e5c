// VEKPexRegistryIndex: finds the first entry of a registry by Identifier in
// constant time, with exactly the result and the cursor position of the
// linear walk that lookups are defined by: ResetCursor, then Next from
// position 1 until the first equal Identifier, or to the end, or to a null
// entry (a walk stops there).
//
// The index is rebuilt from the list whenever the list changed behind the
// owner's back (a client may Append, Remove or RemoveAll through the list
// interface); the owner reports its own appends with NoteAppend so that
// loading never rebuilds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "VEKPexListCore.h"

class VEKPexRegistryIndex {
 public:
  // Gives the Identifier of a registry entry (never called for null).
  using KeyOf = std::function<std::u16string(void*)>;
  explicit VEKPexRegistryIndex(KeyOf keyOf_) : keyOf(std::move(keyOf_)) {}

  // The entry a walk finds for key (null when none) and the list's cursor
  // left where that walk stops.
  void* Lookup(VEKPexListCore& list, const std::u16string& key);
  // The owner has just appended item (of that key) at the end of list.
  void NoteAppend(const VEKPexListCore& list, void* item, const std::u16string& key);

 private:
  void Rebuild(const VEKPexListCore& list);

  KeyOf keyOf;
  std::unordered_map<std::u16string, int> firstPosition;
  int firstNull = 0;  // position of the first null entry; 0 when none
  uint64_t seenVersion = 0;
};
