// The product structure of a ModelSnapshot seen as the tree that a BOM, a
// where-used list and a diff walk: components are shared by every parent that
// names their identifier, so the loaded structure is a graph whose expansion
// from the root is the tree of instances. Computes, in time linear in the
// components and their links, how often each component occurs in that tree,
// how many instances lie below it, and whether each reference is an assembly.
#pragma once

#include <limits>
#include <string>
#include <vector>

#include "ebomkit/KitApi.h"
#include "ebomkit/ModelSnapshot.h"

namespace ebomkit {

using Count = unsigned long long;
constexpr Count kCountMax = std::numeric_limits<Count>::max();

// a + b, held at kCountMax instead of wrapping.
inline Count SaturatingAdd(Count a, Count b) { return a > kCountMax - b ? kCountMax : a + b; }
// A count as a JSON integer, held at the largest signed 64-bit integer.
inline long long JsonCount(Count n) {
  constexpr Count kMax = static_cast<Count>(std::numeric_limits<long long>::max());
  return static_cast<long long>(n < kMax ? n : kMax);
}
inline Count SaturatingMultiply(Count a, Count b) { return b != 0 && a > kCountMax / b ? kCountMax : a * b; }

class EBOMKIT_API ProductTree {
 public:
  // Throws ToolError naming file when a component lies below itself (its
  // number of instances would be infinite).
  ProductTree(const ModelSnapshot& snapshot, const std::string& file);

  const ModelSnapshot& Snapshot() const { return s_; }
  // Number of occurrences of component c in the tree below the root (the root
  // itself occurs once); 0 for a component the root does not reach.
  Count Occurrences(size_t c) const { return occurrences_[c]; }
  // Number of instances below one occurrence of c (c itself not counted).
  Count Below(size_t c) const { return below_[c]; }
  // Number of instances in the whole tree, the root included.
  Count Total() const;
  // Whether a component is a coordinate system (its reference is
  // ebom::kCoordinateSystemReference, the one every coordinate system of an
  // export points to), which no BOM lists: such instances carry no
  // reference of their own.
  bool IsCoordinateSystem(size_t c) const;
  // A reference is an assembly when one of its instances has instances below
  // it, or when its document is of type "Assembly" (an empty assembly);
  // otherwise a part.
  bool IsAssembly(size_t reference) const { return assembly_[reference]; }
  // The reference identifier of component c, empty when it has none.
  const std::string& ReferenceIdOf(size_t c) const;

  // Refuses (ToolError naming file) a tree of more than limit instances, for
  // the commands that visit every instance path one by one: a file that
  // shares components at many levels can expand far beyond its own size.
  void CheckExpansion(const std::string& file, Count limit = kMaxExpandedInstances) const;
  static constexpr Count kMaxExpandedInstances = 10000000;

 private:
  const ModelSnapshot& s_;
  std::vector<Count> occurrences_;
  std::vector<Count> below_;
  std::vector<bool> assembly_;
};

}  // namespace ebomkit
