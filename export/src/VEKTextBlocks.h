// Copies of texts, each followed by a NUL, in large blocks that never move:
// views of them stay valid, texts kept one after the other lie side by side
// (so that walking what holds them in that order reads memory in order),
// and there is no allocation per text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "VEKUnicodeString.h"

template <class Unit>
class VEKTextBlocksOf {
 public:
  using View = std::basic_string_view<Unit>;
  View Keep(View text) {
    Unit* at = Room(text.size());
    if (!text.empty()) std::memcpy(at, text.data(), text.size() * sizeof(Unit));
    return Close(at, text.size());
  }
  // Room for count units and the NUL after them, at the end of the last
  // block; Close(at, used) keeps the first used of them.
  Unit* Room(size_t count) {
    const size_t need = count + 1;
    if (capacity - used < need) {
      capacity = std::max(kBlockUnits, need);
      blocks.emplace_back(new Unit[capacity]);
      used = 0;
    }
    return blocks.back().get() + used;
  }
  View Close(Unit* at, size_t count) {
    at[count] = Unit(0);
    used += count + 1;
    return View(at, count);
  }
  // Drops every text kept (views of them dangle).
  void Clear() {
    blocks.clear();
    used = 0;
    capacity = 0;
  }

 private:
  static constexpr size_t kBlockUnits = 64 * 1024;
  std::vector<std::unique_ptr<Unit[]>> blocks;
  size_t used = 0;
  size_t capacity = 0;
};

using VEKTextBlocks = VEKTextBlocksOf<char16_t>;
using VEKUtf8Blocks = VEKTextBlocksOf<char>;

// Keeps the UTF-8 form of units (a lone surrogate as U+FFFD) in blocks.
inline std::string_view VEKKeepUtf8(VEKUtf8Blocks& blocks, std::u16string_view units) {
  char* at = blocks.Room(3 * units.size());  // a unit gives at most 3 bytes, a pair 4
  return blocks.Close(at, VEKEncodeUtf8(units.data(), units.size(), at));
}
