// Numbers the distinct texts of a table, in the order they were first added,
// for the lookups by identifier that diff and validate make once or more per
// instance in tables of one entry per document, reference or link target.
//
// A std::unordered_map of strings makes a lookup visit its bucket, a node and
// the node's heap text, each somewhere else in memory: at a hundred thousand
// entries every one is a cache miss, and they made the time per instance
// grow with the size of the file. Here the slots are one array of hashes and
// numbers, probed in line, and the texts lie one after another in one
// buffer: a lookup reads a slot or two and the one text whose hash matches,
// and adding a text allocates nothing but the buffer's growth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ebomkit {

template <class Char>
class TextIndex {
 public:
  using View = std::basic_string_view<Char>;
  static constexpr size_t kNone = static_cast<size_t>(-1);

  // The number of text, kNone when it was never added.
  size_t Find(View text) const {
    if (slots_.empty()) return kNone;
    const uint32_t hash = HashOf(text);
    for (size_t i = hash & Mask();; i = (i + 1) & Mask()) {
      const Slot& slot = slots_[i];
      if (slot.number == 0) return kNone;
      if (slot.hash == hash && Text(slot.number - 1) == text) return slot.number - 1;
    }
  }
  bool Contains(View text) const { return Find(text) != kNone; }

  // The number of text, added when absent; second: whether it was added.
  std::pair<size_t, bool> Insert(View text) {
    if ((Size() + 1) * 2 > slots_.size()) Grow();
    const uint32_t hash = HashOf(text);
    size_t i = hash & Mask();
    for (;; i = (i + 1) & Mask()) {
      const Slot& slot = slots_[i];
      if (slot.number == 0) break;
      if (slot.hash == hash && Text(slot.number - 1) == text) return {slot.number - 1, false};
    }
    if (Size() >= UINT32_MAX - 1) throw std::bad_alloc();  // numbers are held in 32 bits
    chars_.append(text.data(), text.size());
    ends_.push_back(chars_.size());
    slots_[i] = Slot{hash, static_cast<uint32_t>(Size())};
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
  };
  static uint32_t HashOf(View text) { return static_cast<uint32_t>(std::hash<View>()(text)); }
  size_t Mask() const { return slots_.size() - 1; }
  // At most half of the slots are used, so that probes stay short.
  void Grow() {
    std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.number == 0) continue;
      size_t i = slot.hash & Mask();
      while (slots_[i].number != 0) i = (i + 1) & Mask();
      slots_[i] = slot;
    }
  }

  std::basic_string<Char> chars_;  // every text, one after another
  std::vector<size_t> ends_;       // where each text ends in chars_
  std::vector<Slot> slots_;
};

}  // namespace ebomkit
