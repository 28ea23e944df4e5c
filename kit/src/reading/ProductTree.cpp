#include "ebomkit/ProductTree.h"

#include "ebomkit/ToolError.h"

namespace ebomkit {

namespace {

const std::string kNoReference;

// The components reachable from the root in depth-first post order (every
// child before its parents), without recursion. A component below itself has
// no finite number of instances and is refused. Each component's count of
// instances below it is summed into below as it is done (its children are
// done before it), in the same walk over the components.
std::vector<size_t> PostOrder(const ModelSnapshot& s, const std::string& file, std::vector<Count>& below) {
  std::vector<size_t> postOrder;
  if (!s.root) return postOrder;
  enum Mark : char { kNew, kOpen, kDone };
  std::vector<Mark> mark(s.components.size(), kNew);
  std::vector<std::pair<size_t, size_t>> stack{{*s.root, 0}};
  mark[*s.root] = kOpen;
  while (!stack.empty()) {
    auto& [i, next] = stack.back();
    const std::vector<size_t>& children = s.components[i].children;
    if (next < children.size()) {
      size_t child = children[next++];
      if (mark[child] == kOpen) {
        throw ToolError(file + ": the component \"" + s.components[child].id + "\" lies below itself");
      }
      if (mark[child] == kNew) {
        mark[child] = kOpen;
        stack.push_back({child, 0});
      }
      continue;
    }
    mark[i] = kDone;
    postOrder.push_back(i);
    Count sum = 0;
    for (size_t child : children) sum = SaturatingAdd(sum, SaturatingAdd(1, below[child]));
    below[i] = sum;
    stack.pop_back();
  }
  return postOrder;
}

}  // namespace

ProductTree::ProductTree(const ModelSnapshot& snapshot, const std::string& file)
    : s_(snapshot),
      occurrences_(snapshot.components.size(), 0),
      below_(snapshot.components.size(), 0),
      assembly_(snapshot.references.size(), false) {
  std::vector<size_t> postOrder = PostOrder(s_, file, below_);
  // Reverse post order reaches every parent before its children.
  if (s_.root) occurrences_[*s_.root] = 1;
  for (auto c = postOrder.rbegin(); c != postOrder.rend(); ++c) {
    for (size_t child : s_.components[*c].children) {
      occurrences_[child] = SaturatingAdd(occurrences_[child], occurrences_[*c]);
    }
  }
  for (const ModelComponent& c : s_.components) {
    if (c.reference && !c.children.empty()) assembly_[*c.reference] = true;
  }
  for (size_t r = 0; r < s_.references.size(); ++r) {
    if (assembly_[r]) continue;
    for (const ModelRep& rep : s_.references[r].reps) {
      if (!rep.shape) continue;
      std::optional<size_t> d = s_.FindDocument(rep.shape->id);
      if (d && s_.documents[*d].type == "Assembly") {
        assembly_[r] = true;
        break;
      }
    }
  }
}

Count ProductTree::Total() const { return s_.root ? SaturatingAdd(1, below_[*s_.root]) : 0; }

const std::string& ProductTree::ReferenceIdOf(size_t c) const {
  const std::optional<size_t>& r = s_.components[c].reference;
  return r ? s_.references[*r].id : kNoReference;
}

bool ProductTree::IsCoordinateSystem(size_t c) const { return ReferenceIdOf(c) == ebom::kCoordinateSystemReference; }

void ProductTree::CheckExpansion(const std::string& file, Count limit) const {
  if (Total() > limit) {
    throw ToolError(file + ": the product expands to more than " + std::to_string(limit) +
                    " instances (components shared at many levels)");
  }
}

}  // namespace ebomkit
