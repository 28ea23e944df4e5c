/*
 * Declares the file options shared by commands that take many inputs, and after parsing gathers
 * them into one list that is never empty.
 */
#include "ManyInputs.h"

#include "ebomkit/FileBatch.h"
#include "ebomkit/ToolError.h"

namespace ebomkit {

void ManyInputs::AddTo(CLI::App* cmd, const std::string& what) {
  // Not marked required, since the inputs may come from --files-from alone; Collect does the check
  // for none at all.
  cmd->add_option("FILE", files, what);
  cmd->add_flag("-r,--recursive", recursive, "take the E-BOM files (*.xml) below each directory named");
  cmd->add_option("--files-from", filesFrom, "read more files from this list, one per line (\"-\": standard input)");
  cmd->add_option("-j,--jobs", jobs, "files worked on at once (default: one per core)")
      ->check(CLI::Range(1u, 4096u));
}

std::vector<std::string> ManyInputs::Collect(const std::string& command) const {
  std::vector<std::string> inputs = FileBatch::CollectInputs(files, recursive, filesFrom);
  if (inputs.empty()) {
    throw ToolError(command + ": no file to work on: name one, a directory with --recursive, or --files-from",
                    kExitUsage);
  }
  return inputs;
}

}  // namespace ebomkit
