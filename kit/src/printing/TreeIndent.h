// Indentation of the text trees that show and inspect print.
#pragma once

#include <algorithm>
#include <string>

namespace ebomkit {

// Two spaces per level. Past kMaxIndentLevels the indentation stops growing
// and the level is written as a number instead, so that a file nested a
// hundred thousand levels deep does not print gigabytes of spaces.
constexpr size_t kMaxIndentLevels = 64;

inline void AppendTreeIndent(std::string& out, size_t depth) {
  // Taken from a line of spaces: cheaper than appending a count of one
  // character, and called for every line of a large tree.
  static const std::string kSpaces(2 * kMaxIndentLevels, ' ');
  out.append(kSpaces.data(), 2 * std::min(depth, kMaxIndentLevels));
  if (depth > kMaxIndentLevels) out += "[level " + std::to_string(depth) + "] ";
}

inline std::string TreeIndent(size_t depth) {
  std::string out;
  AppendTreeIndent(out, depth);
  return out;
}

}  // namespace ebomkit
