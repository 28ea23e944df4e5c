// `ebom bom`: the flat bill of materials of a file: one row per reference
// below the top product, with the number of its instances in the whole tree
// (rolled up through sub-assemblies), its name, its document and attributes.
#pragma once

#include <ostream>
#include <string>

namespace ebomtool {

class BillOfMaterials {
 public:
  // format is "csv" or "json". Throws ToolError when the file cannot be loaded.
  static void Run(const std::string& file, const std::string& format, std::ostream& out);
};

}  // namespace ebomtool
