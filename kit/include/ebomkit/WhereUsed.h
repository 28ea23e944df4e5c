// `ebom where-used FILE REFERENCE`: every place of the product where a
// reference is used. The places are plain data, computed apart from their
// printing.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ebomkit/KitApi.h"
#include "ebomkit/ProductTree.h"

namespace ebomkit {

// An assembly (a reference) with instances of the reference directly in it.
struct WhereUsedParent {
  std::string reference;
  std::string name;
  Count quantity = 0;   // instances in one of its instances (its first in the file)
  Count instances = 0;  // instances below all of its instances in the tree
};

struct WhereUsedPlaces {
  std::string reference;
  std::string name;
  // The path of instance identifiers from the top product to each instance,
  // "Gearbox.1/Shaft.2/Bolt.1" (shortened past LevelPath::kWholeLevels
  // levels), in depth-first order of the tree.
  std::vector<std::string> paths;
  // In the order of the first instance below each.
  std::vector<WhereUsedParent> parents;
  Count total = 0;  // instances in the whole product
};

// None when the file has no reference of that identifier. Visits every
// instance: call tree.CheckExpansion first.
EBOMKIT_API std::optional<WhereUsedPlaces> FindWhereUsed(const ProductTree& tree, const std::string& reference);

EBOMKIT_API void WriteWhereUsedText(const WhereUsedPlaces& places, std::ostream& out);
// {"reference", "name", "total", "paths": [...], "parents": [{"reference",
// "name", "quantity", "instances"}]}
EBOMKIT_API void WriteWhereUsedJson(const WhereUsedPlaces& places, std::ostream& out);

class EBOMKIT_API WhereUsed {
 public:
  // format is "text" or "json". Throws ToolError when the file cannot be
  // loaded or has no such reference.
  static void Run(const std::string& file, const std::string& reference, const std::string& format,
                  std::ostream& out);
};

}  // namespace ebomkit
