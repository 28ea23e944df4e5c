// The options of a command that runs over many files: the files themselves,
// directories taken with --recursive, a list with --files-from, and the
// number of threads.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace ebomkit {

struct ManyInputs {
  std::vector<std::string> files;
  bool recursive = false;
  std::string filesFrom;
  unsigned jobs = 0;  // 0: one thread per core

  // Declares FILE... (what), -r/--recursive, --files-from and -j/--jobs on cmd.
  void AddTo(CLI::App* cmd, const std::string& what);
  // The inputs in order; throws ToolError (a usage error) when there are none.
  std::vector<std::string> Collect(const std::string& command) const;
};

}  // namespace ebomkit
