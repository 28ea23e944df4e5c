// `ebom show`: loads a file through the shared VEKXmlServer and prints the
// client tree: an indented text tree, JSON, or a Graphviz digraph.
#pragma once

#include <ostream>
#include <string>

#include "ebomkit/KitApi.h"

namespace ebomkit {

class EBOMKIT_API TreeShow {
 public:
  // format is "text", "json" or "dot". Throws ToolError when the file cannot be
  // loaded; nothing is printed then.
  static void Run(const std::string& file, const std::string& format, std::ostream& out);
};

}  // namespace ebomkit
