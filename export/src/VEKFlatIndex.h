// An index from keys to values for the builders' lookups by text, made
// once or twice per exported instance in tables of one entry per document,
// Reference or instance.
//
// The slots are a VEKProbeTable of hashes and positions, and the entries sit
// in insertion order in a deque (so a reference to a value stays valid): a
// lookup reads a slot or two and the one entry whose hash matches.
//
// Entries are only added (and all removed by Clear). Key is stored; a
// lookup takes anything that KeyHash hashes and that compares equal with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

#include "VEKProbeTable.h"

template <class Key, class Value, class KeyHash>
class VEKFlatIndex {
 public:
  // The value of key, null when absent.
  template <class Probe>
  Value* Find(const Probe& key) {
    const size_t hash = KeyHash()(key);
    const Slot* slot = slots.Find(hash, [&](const Slot& s) {
      return s.hash == static_cast<uint32_t>(hash) && key == entries[s.position - 1].key;
    });
    return slot ? &entries[slot->position - 1].value : nullptr;
  }
  template <class Probe>
  const Value* Find(const Probe& key) const {
    return const_cast<VEKFlatIndex*>(this)->Find(key);
  }
  // Adds key, which must be absent, and returns its value.
  Value& Insert(Key key, Value value) {
    slots.MakeRoom();
    const size_t hash = KeyHash()(key);
    entries.push_back(Entry{std::move(key), std::move(value)});
    slots.Add(hash) = Slot{static_cast<uint32_t>(hash), static_cast<uint32_t>(entries.size())};
    return entries.back().value;
  }
  void Clear() {
    entries.clear();
    slots.Clear();
  }
  size_t Size() const { return entries.size(); }

 private:
  struct Entry {
    Key key;
    Value value;
  };
  // position 0: empty; else the entry at position - 1.
  struct Slot {
    uint32_t hash;
    uint32_t position;
    bool Empty() const { return position == 0; }
    size_t Hash() const { return hash; }
  };

  std::deque<Entry> entries;
  VEKProbeTable<Slot> slots;
};
