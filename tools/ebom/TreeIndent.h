// Indentation of the text trees that show and inspect print.
#pragma once

#include <string>

namespace ebomtool {

// Two spaces per level. Past kMaxIndentLevels the indentation stops growing
// and the level is written as a number instead, so that a file nested a
// hundred thousand levels deep does not print gigabytes of spaces.
constexpr size_t kMaxIndentLevels = 64;

inline std::string TreeIndent(size_t depth) {
  if (depth <= kMaxIndentLevels) return std::string(2 * depth, ' ');
  return std::string(2 * kMaxIndentLevels, ' ') + "[level " + std::to_string(depth) + "] ";
}

}  // namespace ebomtool
