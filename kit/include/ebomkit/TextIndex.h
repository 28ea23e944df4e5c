// Numbers the distinct texts of a table, in the order they were first added,
// for the lookups by identifier that diff and validate make once or more per
// instance in tables of one entry per document, reference or link target.
//
// A std::unordered_map of strings makes a lookup visit its bucket, a node and
// the node's heap text, each somewhere else in memory: at a hundred thousand
// entries every one is a cache miss, and they made the time per instance
// grow with the size of the file. Here the slots (hashes and numbers) are the
// module's probe table, and the texts lie one after another in one buffer: a
// lookup reads a slot or two and the one text whose hash matches, and adding
// a text allocates nothing but the buffer's growth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VEKProbeTable.h"

namespace ebomkit {

template <class Char>
class TextIndex {
 public:
  using View = std::basic_string_view<Char>;
  static constexpr size_t kNone = static_cast<size_t>(-1);

  // The number of text, kNone when it was never added.
  size_t Find(View text) const {
    const uint32_t hash = HashOf(text);
    const Slot* slot = table_.Find(hash, Same(text, hash));
    return slot ? slot->number - 1 : kNone;
  }
  bool Contains(View text) const { return Find(text) != kNone; }

  // The number of text, added when absent; second: whether it was added.
  std::pair<size_t, bool> Insert(View text) {
    if (Size() >= UINT32_MAX - 1) throw std::bad_alloc();  // numbers are held in 32 bits
    table_.MakeRoom();
    const uint32_t hash = HashOf(text);
    bool added = false;
    Slot& slot = table_.FindOrAdd(hash, Same(text, hash), added);
    if (!added) return {slot.number - 1, false};
    // A failed allocation leaves the slot empty (it only counts towards the
    // next growth) and the texts as they were.
    chars_.append(text.data(), text.size());
    try {
      ends_.push_back(chars_.size());
    } catch (...) {
      chars_.resize(chars_.size() - text.size());
      throw;
    }
    slot = Slot{hash, static_cast<uint32_t>(Size())};
    return {Size() - 1, true};
  }

  // The text numbered number; valid until the next Insert.
  View Text(size_t number) const {
    const size_t begin = number == 0 ? 0 : ends_[number - 1];
    return View(chars_.data() + begin, ends_[number] - begin);
  }
  size_t Size() const { return ends_.size(); }

 private:
  // number 0: empty; else the text numbered number - 1.
  struct Slot {
    uint32_t hash = 0;
    uint32_t number = 0;
    bool Empty() const { return number == 0; }
    size_t Hash() const { return hash; }
  };
  static uint32_t HashOf(View text) { return static_cast<uint32_t>(VEKTextHash()(text)); }
  auto Same(View text, uint32_t hash) const {
    return [this, text, hash](const Slot& s) { return s.hash == hash && Text(s.number - 1) == text; };
  }

  std::basic_string<Char> chars_;  // every text, one after another
  std::vector<size_t> ends_;       // where each text ends in chars_
  VEKProbeTable<Slot> table_{16};
};

}  // namespace ebomkit
