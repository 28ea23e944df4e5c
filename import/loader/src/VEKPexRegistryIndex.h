// VEKPexRegistryIndex: finds the first entry of a registry by Identifier in
// constant time, with exactly the result and the cursor position of the
// linear walk that lookups are defined by: ResetCursor, then Next from
// position 1 until the first equal Identifier, or to the end, or to a null
// entry (a walk stops there).
//
// The index is built on the first lookup, not while a file is read: a load
// appends every instance to the component registry, and only the Root is
// ever looked up there. A lookup indexes the entries appended since the last
// one; when entries were removed behind the owner's back (a client may Remove
// or RemoveAll through the list interface) it indexes the list afresh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "VEKPexListCore.h"
#include "VEKUnicodeString.h"

class VEKPexRegistryIndex {
 public:
  // Puts the Identifier of a registry entry (never null) into key, whose
  // storage is kept from entry to entry: indexing then makes no text.
  using KeyOf = std::function<void(void*, VEKUnicodeString& key)>;
  explicit VEKPexRegistryIndex(KeyOf keyOf_) : keyOf(std::move(keyOf_)) {}

  // The entry a walk finds for key (null when none) and the list's cursor
  // left where that walk stops.
  void* Lookup(VEKPexListCore& list, const std::u16string& key) { return Lookup(list, key.data(), key.size()); }
  // The same for the length units at key.
  void* Lookup(VEKPexListCore& list, const char16_t* key, size_t length);

 private:
  void Rebuild(const VEKPexListCore& list);
  // Indexes the entries after the ones already indexed.
  void CatchUp(const VEKPexListCore& list);
  // The slot of key: the one holding it, or the empty one where it goes.
  size_t SlotOf(const char16_t* key, size_t length, size_t hash) const;
  void Grow();

  // An open-addressing table in one array, the keys in one text beside it:
  // a lookup in a registry of a hundred thousand entries then touches two
  // compact arrays instead of a chain of nodes and texts spread over the
  // model's memory (the load looks up every "RefLink"). A key of at most
  // kShortKey units lies in its slot instead, so that finding it takes one
  // cache miss, not two.
  static constexpr size_t kShortKey = 8;
  struct Slot {
    // The low half of the key's hash: a table has fewer slots than that
    // tells apart (positions are int), so it places a key as the whole would.
    uint32_t hash = 0;
    int32_t position = 0;  // 0: empty
    size_t keyLength = 0;
    // The short key's units; for a longer one, where it begins in keys.
    union {
      char16_t units[kShortKey];
      size_t at;
    } key = {};
  };
  // Whether slot s holds the length units at key.
  bool Holds(const Slot& s, const char16_t* key, size_t length) const;
  KeyOf keyOf;
  VEKUnicodeString keyText;  // the last key that keyOf gave
  std::vector<Slot> slots;  // a power of two long, at most half full
  std::u16string keys;
  size_t used = 0;
  int indexed = 0;    // entries 1..indexed are in the table
  int firstNull = 0;  // position of the first null entry; 0 when none
  // The list's version and length when the index last caught up. Every
  // change of the list advances its version by one and an append adds one
  // entry, so the list has only grown by appends since exactly when both
  // advanced by the same amount.
  uint64_t seenVersion = 0;
  int seenCount = 0;
};
