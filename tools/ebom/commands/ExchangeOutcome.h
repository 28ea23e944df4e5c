// What the STEP and glTF commands share: printing a conversion's outcome
// (warnings on standard error, the summary as Progress.h shows it, the
// failure as a ToolError), the lookup options of representation files, and
// the refusal of a tool built without Open CASCADE.
#pragma once

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "ebomkit/Progress.h"
#include "ebomkit/ToolError.h"

#ifdef EBOM_WITH_EXCHANGE
#include "ebomexchange/Exchange.h"
#endif

namespace ebomkit {

struct LookupArguments {
  std::vector<std::string> pathMaps;
  std::vector<std::string> searchDirectories;
};

inline void AddLookupOptions(CLI::App* cmd, LookupArguments& a) {
  cmd->add_option("--path-map", a.pathMaps,
                  "FROM=TO: look for a representation file whose path starts with FROM under TO (repeatable)");
  cmd->add_option("--search", a.searchDirectories,
                  "a directory to look in for a representation file by its name (repeatable)");
}

[[noreturn]] inline void NotBuiltIn(const std::string& command) {
  throw ToolError(command + " is not built in: this ebom was built without Open CASCADE");
}

#ifdef EBOM_WITH_EXCHANGE
inline ebomexchange::FileLookup LookupOf(const LookupArguments& a) {
  ebomexchange::FileLookup lookup;
  for (const std::string& text : a.pathMaps) {
    std::pair<std::string, std::string> map;
    if (!ebomexchange::ParsePathMap(text, map)) {
      throw ToolError("--path-map " + text + ": expected FROM=TO", kExitUsage);
    }
    lookup.pathMaps.push_back(map);
  }
  lookup.searchDirectories = a.searchDirectories;
  return lookup;
}

inline void Report(const ebomexchange::Outcome& outcome) {
  for (const ebomexchange::Finding& f : outcome.findings) {
    if (f.severity == ebomexchange::Severity::kWarning) std::cerr << "ebom: warning: " << f.code << ": " << f.message << "\n";
  }
  if (!outcome.ok) throw ToolError(outcome.error, outcome.status ? outcome.status : kExitFailed);
  ShowSummary(outcome.summary);
}
#endif

}  // namespace ebomkit
