/*
 * Answers lookups by Identifier from a hash table that is brought up to date only when a lookup
 * comes. Lookup compares the list's version and length with those last seen, then either indexes
 * the new tail with CatchUp or starts over with Rebuild. SlotOf finds a key's slot by linear
 * probing, and Grow keeps the table at most half full, which the probing relies on to end.
 */
#include "VEKPexRegistryIndex.h"

#include <cstring>
#include <string_view>

namespace {
// Copied into a slot's units with memcpy, since those bytes are declared as char16_t.
struct LongKey {
  uint64_t at;
  uint64_t length;
};
}  // namespace

void VEKPexRegistryIndex::Rebuild(const VEKPexListCore& list) {
  slots.clear();
  keys.clear();
  used = 0;
  indexed = 0;
  firstNull = 0;
  CatchUp(list);
}

bool VEKPexRegistryIndex::Holds(const Slot& s, const char16_t* key, size_t length) const {
  if (length <= kShortKey) {
    // A long key's mark 0xFFFF cannot equal a length of at most 10, so long entries drop out here.
    // An empty key skips memcmp, as its pointer may be null.
    return s.shortLength == length && (length == 0 || std::memcmp(s.units, key, length * sizeof(char16_t)) == 0);
  }
  if (s.shortLength != kLongKey) return false;
  LongKey held;
  std::memcpy(&held, s.units, sizeof held);
  return held.length == length && keys.compare(held.at, length, key, length) == 0;
}

size_t VEKPexRegistryIndex::SlotOf(const char16_t* key, size_t length, size_t hash) const {
  // Needs a table that is not empty: its size is a power of two, so the mask replaces a division.
  const size_t mask = slots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& s = slots[i];
    if (s.position == 0) return i;
    if (s.hash == static_cast<uint32_t>(hash) && Holds(s, key, length)) return i;
  }
}

void VEKPexRegistryIndex::Grow() {
  std::vector<Slot, VEKHugePageAllocator<Slot>> old;
  old.swap(slots);
  slots.assign(old.empty() ? 64 : old.size() * 2, Slot());
  for (const Slot& s : old) {
    if (s.position == 0) continue;
    // The keys are known to differ, so a free slot is enough and no texts are compared. Hash 70
    // sits at 6 in 64 slots and at 70 in 128.
    size_t i = s.hash & (slots.size() - 1);
    while (slots[i].position != 0) i = (i + 1) & (slots.size() - 1);
    slots[i] = s;
  }
}

void VEKPexRegistryIndex::CatchUp(const VEKPexListCore& list) {
  // A walk stops at a null entry: nothing after it can be found.
  for (int n = list.Count(); !firstNull && indexed < n; ++indexed) {
    void* item = list.At(indexed + 1);
    if (!item) {
      firstNull = indexed + 1;
      continue;
    }
    keyText.Units().clear();  // an entry that sets no Identifier has the empty one
    keyOf(item, keyText);
    const std::u16string& key = keyText.Units();
    // Must come before the slot is chosen, because growing moves all slots. With 64 slots and 32
    // in use, 2 * 33 exceeds 64 and the table doubles.
    if (2 * (used + 1) > slots.size()) Grow();
    const size_t hash = Hash(key.data(), key.size());
    Slot& s = slots[SlotOf(key.data(), key.size(), hash)];
    if (s.position != 0) continue;  // an earlier entry of that key is the one found
    s.hash = static_cast<uint32_t>(hash);
    s.position = indexed + 1;
    if (key.size() <= kShortKey) {
      std::memcpy(s.units, key.data(), key.size() * sizeof(char16_t));
      s.shortLength = static_cast<uint16_t>(key.size());
    } else {
      // The start is the length of keys before the append, so it must be taken first.
      const LongKey held{keys.size(), key.size()};
      keys += key;
      std::memcpy(s.units, &held, sizeof held);
      s.shortLength = kLongKey;
    }
    ++used;
  }
  seenVersion = list.Version();
  seenCount = list.Count();
}

void* VEKPexRegistryIndex::Lookup(VEKPexListCore& list, const char16_t* key, size_t length, size_t hash) {
  // Seen at version 7 with 5 entries, two appends give 9 and 7, both up by two. A removal and an
  // append give 9 and 5, which forces a rebuild.
  const bool onlyAppended = list.Count() >= seenCount &&
                            list.Version() - seenVersion == static_cast<uint64_t>(list.Count() - seenCount);
  if (onlyAppended)
    CatchUp(list);
  else
    Rebuild(list);
  const int found = slots.empty() ? 0 : slots[SlotOf(key, length, hash)].position;
  if (found == 0) {
    list.SetWalkStoppedAfter(firstNull ? firstNull : list.Count());
    return nullptr;
  }
  list.SetWalkStoppedAfter(found);
  return list.At(found);
}
