// An index from keys to values for the builders' lookups by text, made
// once or twice per exported instance in tables of one entry per document,
// Reference or instance.
//
// std::unordered_map makes a lookup visit its bucket, the node before the
// first one of that bucket and the node itself, each somewhere in the heap:
// at a hundred thousand entries every one is a cache miss, and they made the
// time per instance grow with the size of the export. Here the slots are one
// array of hashes and positions, probed in line, and the entries sit in
// insertion order in a deque (so a reference to a value stays valid): a
// lookup reads a slot or two and the one entry whose hash matches.
//
// Entries are only added (and all removed by Clear). Key is stored; a
// lookup takes anything that Hash hashes and that compares equal with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

template <class Key, class Value, class Hash>
class VEKFlatIndex {
 public:
  // The value of key, null when absent.
  template <class Probe>
  Value* Find(const Probe& key) {
    if (slots.empty()) return nullptr;
    const size_t hash = Hash()(key);
    for (size_t i = hash & Mask();; i = (i + 1) & Mask()) {
      const Slot& slot = slots[i];
      if (slot.position == 0) return nullptr;
      Entry& entry = entries[slot.position - 1];
      if (slot.hash == static_cast<uint32_t>(hash) && key == entry.key) return &entry.value;
    }
  }
  template <class Probe>
  const Value* Find(const Probe& key) const {
    return const_cast<VEKFlatIndex*>(this)->Find(key);
  }
  // Adds key, which must be absent, and returns its value.
  Value& Insert(Key key, Value value) {
    if ((entries.size() + 1) * 2 > slots.size()) Grow();
    const size_t hash = Hash()(key);
    entries.push_back(Entry{std::move(key), std::move(value), hash});
    Place(hash, static_cast<uint32_t>(entries.size()));
    return entries.back().value;
  }
  void Clear() {
    entries.clear();
    slots.clear();
  }
  size_t Size() const { return entries.size(); }

 private:
  struct Entry {
    Key key;
    Value value;
    size_t hash;
  };
  // position 0: empty; else the entry at position - 1.
  struct Slot {
    uint32_t hash = 0;
    uint32_t position = 0;
  };
  size_t Mask() const { return slots.size() - 1; }
  void Place(size_t hash, uint32_t position) {
    size_t i = hash & Mask();
    while (slots[i].position != 0) i = (i + 1) & Mask();
    slots[i] = Slot{static_cast<uint32_t>(hash), position};
  }
  // At most half of the slots are used, so that probes stay short.
  void Grow() {
    slots.assign(slots.empty() ? 64 : slots.size() * 2, Slot());
    for (size_t k = 0; k < entries.size(); ++k) Place(entries[k].hash, static_cast<uint32_t>(k + 1));
  }

  std::deque<Entry> entries;
  std::vector<Slot> slots;
};

// The hash of a text key, for keys held as std::u16string and looked up by
// any text.
struct VEKTextHash {
  size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>()(text); }
};

// The hash of a pointer key: its bits mixed, since allocations share their
// low bits and the index takes its slot from them.
struct VEKPointerHash {
  size_t operator()(const void* p) const {
    uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return static_cast<size_t>(h);
  }
};
