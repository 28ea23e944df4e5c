// `ebom export`: reads a product file and plays it to the export component
// (ExportDriver) into the files the user named, "-" standing for standard
// output; progress and the summary of what was written go to standard error
// as Progress.h says.
#pragma once

#include <ostream>
#include <string>

#include "ebomkit/KitApi.h"

namespace ebomkit {

class EBOMKIT_API ExportCommand {
 public:
  // Writes the export file output and, when techFile is not empty, the
  // technological objects to techFile (with appendTech, added to that
  // existing file); what goes to standard output goes to out once all of it
  // was written. Throws ToolError: a usage error when an output is the
  // product file or the other output, else what the product reader or the
  // driver refuse.
  static void Run(const std::string& productFile, const std::string& output, const std::string& techFile,
                  bool appendTech, std::ostream& out);
};

}  // namespace ebomkit
