// `ebom datafile`: creates, or with append loads and extends, an E-BOM data
// file (Version "0.1") through VEKOrbXMLDataFileGeneration: one new Document
// entry with the given properties.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ebomkit/KitApi.h"

namespace ebomkit {

class EBOMKIT_API DataFileCommand {
 public:
  // Writes the data file output ("-": standard output, which gets it on out
  // once all of it was written). settings are "NAME=VALUE" texts. Throws
  // ToolError: kExitUsage for a setting without "=", kExitFailed for a
  // property the generator refuses (named, with the accepted names), a file
  // that cannot be loaded or written.
  static void Run(const std::string& output, const std::string& document, const std::vector<std::string>& settings,
                  bool append, std::ostream& out);
};

}  // namespace ebomkit
