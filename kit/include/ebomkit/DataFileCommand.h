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
  // once all of it was written), or with append adds the entry to it; an
  // existing file is replaced only with force. settings are "NAME=VALUE"
  // texts. Throws ToolError: kExitUsage for what the command line got wrong
  // (an existing file without append or force, a setting without "=", a
  // property name not accepted, with the name likely meant, or a value
  // refused), kExitFailed for a file that cannot be loaded or written or
  // already holds the entry.
  static void Run(const std::string& output, const std::string& document, const std::vector<std::string>& settings,
                  bool append, bool force, std::ostream& out);
};

}  // namespace ebomkit
