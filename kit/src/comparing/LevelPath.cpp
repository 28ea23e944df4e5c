/*
 * Keeps a path that grows and shrinks in one string, with the end offset of each level, so that
 * Pop only cuts the string back.
 */
#include "ebomkit/LevelPath.h"

namespace ebomkit {

void LevelPath::Push(std::string_view name) {
  if (!ends_.empty()) text_ += separator_;
  text_.append(name.data(), name.size());
  ends_.push_back(text_.size());
}

void LevelPath::Pop() {
  if (ends_.empty()) return;
  ends_.pop_back();
  // The separator before the level goes with it.
  text_.resize(ends_.empty() ? 0 : ends_.back());
}

std::string LevelPath::Text() const {
  const size_t levels = ends_.size();
  if (levels <= kWholeLevels) return text_;
  const size_t headEnd = ends_[kHeadLevels - 1];
  // The + 1 skips the separator: "a.b.c" has ends 1, 3 and 5, so a tail of one level starts at 3 +
  // 1 = 4.
  const size_t tailStart = ends_[levels - kTailLevels - 1] + 1;
  std::string out;
  out.reserve(headEnd + 24 + (text_.size() - tailStart));
  out.append(text_, 0, headEnd);
  out += separator_;
  out += "...(" + std::to_string(levels - kHeadLevels - kTailLevels) + " levels)";
  out += separator_;
  out.append(text_, tailStart, std::string::npos);
  return out;
}

}  // namespace ebomkit
