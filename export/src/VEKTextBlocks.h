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

class VEKTextBlocks {
 public:
  std::u16string_view Keep(std::u16string_view text) {
    const size_t need = text.size() + 1;  // and a NUL after it
    if (capacity - used < need) {
      capacity = std::max(kBlockUnits, need);
      blocks.emplace_back(new char16_t[capacity]);
      used = 0;
    }
    char16_t* at = blocks.back().get() + used;
    if (!text.empty()) std::memcpy(at, text.data(), text.size() * sizeof(char16_t));
    at[text.size()] = u'\0';
    used += need;
    return std::u16string_view(at, text.size());
  }
  // Drops every text kept (views of them dangle).
  void Clear() {
    blocks.clear();
    used = 0;
    capacity = 0;
  }

 private:
  static constexpr size_t kBlockUnits = 64 * 1024;
  std::vector<std::unique_ptr<char16_t[]>> blocks;
  size_t used = 0;
  size_t capacity = 0;
};
