// `ebom bom`: the flat bill of materials of a file: one row per reference
// below the top product, with the number of its instances in the whole tree
// (rolled up through sub-assemblies), its name, its document and attributes.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ModelSnapshot.h"

namespace ebomtool {

class BillOfMaterials {
 public:
  struct Row {
    unsigned long long quantity = 0;              // instances in the whole tree, saturated
    const ModelReference* reference = nullptr;   // points into the snapshot
    std::string document;                         // file of its document; empty for none
  };

  // The rows of the flat list, in the order of the references; none without a
  // Root. Throws ToolError naming file when a component lies below itself.
  static std::vector<Row> SummaryRows(const ModelSnapshot& snapshot, const std::string& file);

  // format is "csv" or "json". Throws ToolError when the file cannot be loaded.
  static void Run(const std::string& file, const std::string& format, std::ostream& out);
};

}  // namespace ebomtool
