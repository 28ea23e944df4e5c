// `ebom inspect`: loads a file through a VEKPexXMLLoader and prints the whole
// model: documents with their links and attributes, references with reps,
// shapes and attributes, the component tree, and the technological objects.
#pragma once

#include <ostream>
#include <string>

#include "ebomkit/KitApi.h"

namespace ebomkit {

class EBOMKIT_API ModelInspect {
 public:
  // Throws ToolError when the file cannot be loaded; nothing is printed then.
  static void Run(const std::string& file, bool json, std::ostream& out);
};

}  // namespace ebomkit
