// Copies of texts, each followed by a NUL, in large blocks that never move:
// views of them stay valid, texts kept one after the other lie side by side
// (so that walking what holds them in that order reads memory in order),
// and there is no allocation per text. The blocks are the heap's, or taken
// from a VEKBlockSource, which keeps them until it goes (VEKHeldArray.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "VEKBlockSource.h"
#include "VEKHeldArray.h"
#include "VEKUnicodeString.h"

template <class Unit>
class VEKTextBlocksOf {
 public:
  using View = std::basic_string_view<Unit>;
  VEKTextBlocksOf() = default;
  explicit VEKTextBlocksOf(VEKBlockSource& source_) : source(&source_) {}
  VEKTextBlocksOf(const VEKTextBlocksOf&) = delete;
  VEKTextBlocksOf& operator=(const VEKTextBlocksOf&) = delete;
  View Keep(View text) {
    Unit* at = Room(text.size());
    if (!text.empty()) std::memcpy(at, text.data(), text.size() * sizeof(Unit));
    return Close(at, text.size());
  }
  // Room for count units and the NUL after them, at the end of the last
  // block; Close(at, used) keeps the first used of them. Throws
  // std::bad_alloc when no block is left.
  Unit* Room(size_t count) {
    const size_t need = count + 1;
    if (capacity - used < need) {
      if (source) {
        capacity = std::max(kHeldBlock / sizeof(Unit), need);
        block = reinterpret_cast<Unit*>(source->Take(capacity * sizeof(Unit)));
        if (!block) throw std::bad_alloc();
      } else {
        capacity = std::max(kBlockUnits, need);
        blocks.emplace_back(new Unit[capacity]);
        block = blocks.back().get();
      }
      used = 0;
    }
    return block + used;
  }
  View Close(Unit* at, size_t count) {
    at[count] = Unit(0);
    used += count + 1;
    return View(at, count);
  }
  // Drops every text kept (views of them dangle); blocks from a source stay
  // with it.
  void Clear() {
    blocks.clear();
    block = nullptr;
    used = 0;
    capacity = 0;
  }

 private:
  static constexpr size_t kBlockUnits = 64 * 1024;
  VEKBlockSource* source = nullptr;
  std::vector<std::unique_ptr<Unit[]>> blocks;  // without a source
  Unit* block = nullptr;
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
