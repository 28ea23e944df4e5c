// Load: the toolkit's copy of the loaded model, turned into the value tree.
#include "FaceErrors.h"
#include "ebomkit/ModelSnapshot.h"
#include "ebomkit/ProductValues.h"

namespace ebom {

LoadResult Load(const std::string& path) noexcept {
  LoadResult result;
  result.error = Guarded(Errc::failed, "cannot load", [&]() -> Error {
    const ebomkit::ModelSnapshot snapshot = ebomkit::ModelSnapshot::Load(path);
    try {
      result.product = ebomkit::ProductValues::FromSnapshot(snapshot, path);
    } catch (const ebomkit::NotATree& e) {
      return MakeError(Errc::not_a_tree, "not a tree of instances", e.what());
    }
    return Error();
  });
  if (result.error) result.product = Product();
  return result;
}

}  // namespace ebom
