// The value tree of a model the tool's library has already copied: what Load
// does after reading the file, for the faces that hold a ModelSnapshot of
// their own (the Python module) and export it again.
#pragma once

#include <string>

#include "ebom/ebom.hpp"
#include "ebomkit/ModelSnapshot.h"

namespace ebom {
namespace internal {

// path names the file in messages. Refuses (not_a_tree) what Load refuses.
EBOM_CXX_API LoadResult FromSnapshot(const ebomkit::ModelSnapshot& snapshot, const std::string& path) noexcept;

}  // namespace internal
}  // namespace ebom
