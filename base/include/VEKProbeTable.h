// VEKProbeTable: the module's hash table, for the lookups by text and by
// address that a load, a transfer or an export makes once or more per
// instance, in tables of one entry per instance, reference or document.
//
// A node-based map (std::unordered_map) makes a lookup visit its bucket, a
// node and the node's key, each somewhere else in the heap: at a hundred
// thousand entries every one is a cache miss, and the time per instance grows
// with the size of the file. Here the entries are slots of one array, probed
// in line from the home slot that the key's hash gives (its low bits): the
// array is a power of two long and at most half full, so a lookup reads a
// slot or two.
//
// The table holds slots and nothing else; what a slot holds (a stored hash,
// the key or its place elsewhere, the value) is its user's. Slot is
// trivially copyable, and:
//   - a value-initialized Slot is empty, and bool Empty() const tells it;
//   - size_t Hash() const gives the hash that placed a used slot (its low 32
//     bits are enough: no table has more slots than they tell apart), by
//     which growth places it again.
// Entries are only added, and all removed by Clear. Growth moves the slots:
// a pointer to one is valid until the next MakeRoom, Reserve or Clear.
// Allocator may be VEKHugePageAllocator<Slot>, for tables that grow into
// millions of slots looked up at random.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

template <class Slot, class Allocator = std::allocator<Slot>>
class VEKProbeTable {
  static_assert(std::is_trivially_copyable<Slot>::value, "slots are moved as bytes");

 public:
  // firstSlots (a power of two): the slots of the first growth.
  explicit VEKProbeTable(size_t firstSlots = 64) : first(firstSlots) {}

  // The used slot that match(slot) accepts among those probed from hash's
  // home slot, or null when an empty slot comes first. match sees used slots
  // only.
  template <class Match>
  Slot* Find(size_t hash, Match match) {
    if (slots.empty()) return nullptr;
    const size_t mask = slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& s = slots[i];
      if (s.Empty()) return nullptr;
      if (match(static_cast<const Slot&>(s))) return &s;
    }
  }
  template <class Match>
  const Slot* Find(size_t hash, Match match) const {
    return const_cast<VEKProbeTable*>(this)->Find(hash, match);
  }

  // found(k, Find(hashOf(k), the slots that match(k, slot) accepts)) for
  // each k below count, in order. The home slots of the lookups a few ahead
  // are fetched early, so that in a table larger than the cache a run of
  // lookups waits for memory together rather than each in turn.
  template <class HashOf, class Match, class Found>
  void FindEach(size_t count, HashOf hashOf, Match match, Found found) const {
    constexpr size_t kAhead = 16;
    for (size_t k = 0; k < count; ++k) {
      if (k + kAhead < count) Prefetch(hashOf(k + kAhead));
      found(k, Find(hashOf(k), [&match, k](const Slot& s) { return match(k, s); }));
    }
  }

  // Makes room for one entry more: when it would fill more than half of the
  // slots, their number doubles (to firstSlots from none) and every entry is
  // placed again. May throw std::bad_alloc, and then nothing changed.
  void MakeRoom() {
    if ((used + 1) * 2 > slots.size()) Grow(slots.empty() ? first : slots.size() * 2);
  }
  // Makes room for entries in all, so that adding them grows nothing. May
  // throw std::bad_alloc, and then nothing changed.
  void Reserve(size_t entries) {
    size_t size = slots.empty() ? first : slots.size();
    while (size < entries * 2) size *= 2;
    if (size > slots.size()) Grow(size);
  }

  // After MakeRoom: the used slot that match accepts (added false), or else
  // the empty slot where an entry of hash goes (added true), which is counted
  // as used from now on: the caller fills it at once, so that it is no longer
  // empty.
  template <class Match>
  Slot& FindOrAdd(size_t hash, Match match, bool& added) {
    const size_t mask = slots.size() - 1;
    size_t i = hash & mask;
    for (; !slots[i].Empty(); i = (i + 1) & mask) {
      if (match(static_cast<const Slot&>(slots[i]))) {
        added = false;
        return slots[i];
      }
    }
    added = true;
    ++used;
    return slots[i];
  }
  // After MakeRoom: the empty slot where a new entry of hash goes, counted as
  // used (the caller fills it at once). For an entry known to be absent.
  Slot& Add(size_t hash) {
    bool added = false;
    return FindOrAdd(hash, [](const Slot&) { return false; }, added);
  }

  // Starts fetching the home slot of hash, so that a lookup made a little
  // later finds it in the cache. Only a hint: the table may still grow before.
  void Prefetch(size_t hash) const {
    if (!slots.empty()) __builtin_prefetch(&slots[hash & (slots.size() - 1)]);
  }

  size_t Size() const { return used; }
  size_t SlotCount() const { return slots.size(); }
  // No entry, and no slots.
  void Clear() {
    Slots().swap(slots);
    used = 0;
  }

 private:
  using Slots = std::vector<Slot, Allocator>;

  void Grow(size_t size) {
    Slots grown(size);
    const size_t mask = size - 1;
    for (const Slot& s : slots) {
      if (s.Empty()) continue;
      size_t i = s.Hash() & mask;
      while (!grown[i].Empty()) i = (i + 1) & mask;
      grown[i] = s;
    }
    slots.swap(grown);
  }

  Slots slots;  // none, or a power of two of them, at most half used
  size_t used = 0;
  size_t first;
};

// The hash of a text, whatever its code units: its bytes hashed as the
// standard library hashes a string. The one text hash of the module's
// tables.
struct VEKTextHash {
  size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>()(text); }
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  size_t operator()(const char16_t* units, size_t length) const { return (*this)(std::u16string_view(units, length)); }
};

// The hash of an address: its bits mixed, since allocations share their low
// bits (objects lie 16 or more bytes apart) and a table's home slot is taken
// from them. The one pointer hash of the module's tables.
struct VEKPointerHash {
  size_t operator()(const void* p) const {
    uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return static_cast<size_t>(h);
  }
};

// A text key in a slot of a VEKProbeTable: a key of at most kShort units
// lies in the slot itself, so that finding it takes one cache miss, not two;
// a longer one lies in a text of long keys that the table's owner keeps, one
// after another, and its place there takes the same bytes of the slot.
template <class Char, size_t kShort>
struct VEKSlotText {
  static_assert(kShort * sizeof(Char) >= 2 * sizeof(uint64_t), "a long key's place fits in the units");
  static_assert(kShort < 0xFFFF, "a short key's length fits beside the long keys' mark");
  using Text = std::basic_string<Char>;

  // Whether this holds the count units at key; longKeys is the text that
  // Keep appended long keys to.
  bool Holds(const Char* key, size_t count, const Text& longKeys) const {
    if (count <= kShort) {
      return length == count && (count == 0 || std::memcmp(units, key, count * sizeof(Char)) == 0);
    }
    if (length != kLong) return false;
    Place held;
    std::memcpy(&held, units, sizeof held);
    return held.length == count && longKeys.compare(held.at, count, key, count) == 0;
  }
  // Holds the count units at key from now on: in the slot, or appended to
  // longKeys. May throw std::bad_alloc (for a long key, when longKeys has no
  // room reserved), and then nothing changed.
  void Keep(const Char* key, size_t count, Text& longKeys) {
    if (count <= kShort) {
      if (count != 0) std::memcpy(units, key, count * sizeof(Char));
      length = static_cast<uint16_t>(count);
      return;
    }
    const Place held{longKeys.size(), count};
    longKeys.append(key, count);
    std::memcpy(units, &held, sizeof held);
    length = kLong;
  }

  Char units[kShort];
  uint16_t length;  // kLong for a long key

 private:
  static constexpr uint16_t kLong = 0xFFFF;
  struct Place {
    uint64_t at;
    uint64_t length;
  };
};
