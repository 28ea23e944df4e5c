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

#include "VEKHugePages.h"
#include "VEKPexListCore.h"
#include "VEKProbeTable.h"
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
  void* Lookup(VEKPexListCore& list, const char16_t* key, size_t length) {
    return Lookup(list, key, length, Hash(key, length));
  }
  // The same with the key's Hash, which Prefetch took before.
  void* Lookup(VEKPexListCore& list, const char16_t* key, size_t length, size_t hash);

  static size_t Hash(const char16_t* key, size_t length) { return VEKTextHash()(key, length); }
  // Starts fetching the slot where a lookup of a key of this hash begins, so
  // that a lookup made a little later finds it in the cache. Only a hint: the
  // table may still grow before that lookup.
  void Prefetch(size_t hash) const { slots.Prefetch(hash); }

 private:
  void Rebuild(const VEKPexListCore& list);
  // Indexes the entries after the ones already indexed.
  void CatchUp(const VEKPexListCore& list);

  // A probe table, the keys in it or in one text beside it: a lookup in a
  // registry of a hundred thousand entries then touches two compact arrays
  // instead of a chain of nodes and texts spread over the model's memory
  // (the load looks up every "RefLink"). A key of at most kShortKey units
  // lies in its slot, so that finding it takes one cache miss, not two.
  static constexpr size_t kShortKey = 10;
  struct Slot {
    // The low half of the key's hash: a table has fewer slots than that
    // tells apart (positions are int), so it places a key as the whole would.
    uint32_t hash;
    int32_t position;  // 0: empty
    VEKSlotText<char16_t, kShortKey> key;
    bool Empty() const { return position == 0; }
    size_t Hash() const { return hash; }
  };
  static_assert(sizeof(Slot) == 32, "a slot is a fourth of a cache line");
  // Whether a slot holds the length units at key, of hash hash.
  auto Holding(const char16_t* key, size_t length, size_t hash) const {
    return [this, key, length, hash](const Slot& s) {
      return s.hash == static_cast<uint32_t>(hash) && s.key.Holds(key, length, keys);
    };
  }
  KeyOf keyOf;
  VEKUnicodeString keyText;  // the last key that keyOf gave
  VEKProbeTable<Slot, VEKHugePageAllocator<Slot>> slots;
  std::u16string keys;  // the long keys, one after another
  int indexed = 0;    // entries 1..indexed are in the table
  int firstNull = 0;  // position of the first null entry; 0 when none
  // The list's version and length when the index last caught up. Every
  // change of the list advances its version by one and an append adds one
  // entry, so the list has only grown by appends since exactly when both
  // advanced by the same amount.
  uint64_t seenVersion = 0;
  int seenCount = 0;
};
