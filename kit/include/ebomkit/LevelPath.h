// The path of an instance from the top product ("Gearbox.1/Shaft.2/Bolt.1")
// or the item number of an indented BOM row ("2.3.1"): one name per level,
// joined by a separator. A depth-first walk pushes a level on its way down
// and pops it on its way up, so that a path costs time in proportion to the
// names pushed and memory in proportion to the deepest path, however deep
// the tree.
//
// Its text is the whole path up to kWholeLevels levels. A file nested deeper
// is no product (the product format stops at 256 levels): written whole for
// every instance there, the paths would grow with the square of the depth
// (a hundred thousand levels, gigabytes). So the text of a deeper path keeps
// its first kHeadLevels and last kTailLevels names and writes
// "...(N levels)" for the N between, as validate shortens the element path
// of a finding.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ebomkit/KitApi.h"

namespace ebomkit {

class EBOMKIT_API LevelPath {
 public:
  // Up to this many levels a path is written whole: four times the deepest
  // product the module's own faces accept (256 levels), and far beyond any
  // real one (a few dozen), so that every real product prints exactly as it
  // always has, while no path text exceeds a thousand names.
  static constexpr size_t kWholeLevels = 1000;
  static constexpr size_t kHeadLevels = 6;
  static constexpr size_t kTailLevels = 12;

  explicit LevelPath(char separator) : separator_(separator) {}

  // A level below the last one.
  void Push(std::string_view name);
  // Removes the last level; nothing when there is none.
  void Pop();
  size_t Levels() const { return ends_.size(); }
  // The whole path, or its shortened form past kWholeLevels levels.
  std::string Text() const;

 private:
  char separator_;
  std::string text_;          // every level's name, separated
  std::vector<size_t> ends_;  // where each level's name ends in text_
};

}  // namespace ebomkit
