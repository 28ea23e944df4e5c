// `ebom bom FILE... [--kind summary|parts|indented|top] [--format text|csv|json]
// [--total] [-r] [--files-from LIST] [-j N]`
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Command.h"
#include "ManyInputs.h"
#include "UsageCheck.h"
#include "ebomkit/BillOfMaterials.h"
#include "ebomkit/ToolError.h"

namespace ebomkit {

// Registers the bom subcommand on the parser and queues the callback that later prints the table.
// The parser writes into a shared Arguments block which the callback also holds, so the values
// outlive this function and are read only when the callback runs, after a successful parse. One
// file without --total takes the single-file path; several files, or --total, go through the batch
// path, whose status becomes the exit status.
void AddBomCommand(CLI::App& app, CommandTable& commands) {
  struct Arguments {
    ManyInputs inputs;
    std::string kind = "summary";
    std::string format;  // text on a terminal, csv otherwise
    bool total = false;
  };
  auto a = std::make_shared<Arguments>();
  CLI::App* cmd = app.add_subcommand(
      "bom", "Print a bill of materials of an E-BOM file; of several, one table with the file first, or their total.");
  a->inputs.AddTo(cmd, "E-BOM files and, with --recursive, directories (\"-\": standard input)");
  cmd->add_flag("--total", a->total, "one list of all the files' quantities added up (summary and parts)");
  cmd->add_option("--kind", a->kind,
                  "summary (every reference, quantity in the whole product), parts (leaf parts only), "
                  "indented (multi-level) or top (first level)")
      ->check(OneOf({"summary", "parts", "indented", "top"}))
      ->capture_default_str();
  cmd->add_option("--format", a->format,
                  "text (an aligned table; the default on a terminal), csv (the default otherwise) or json")
      ->check(OneOf({"text", "csv", "json"}));
  commands.push_back({cmd, [a] {
                        const std::vector<std::string> files = a->inputs.Collect("bom");
                        // Empty means --format was not given: text when standard output is a
                        // terminal, csv when it is a pipe or a file.
                        if (a->format.empty()) a->format = TableFormatForOutput();
                        // Dereferenced unchecked: the check on --kind admits four names, so each
                        // name listed there must be known to BomKindFromName.
                        const BomKind kind = *BomKindFromName(a->kind);
                        if (files.size() == 1 && !a->total) {
                          BillOfMaterials::Run(files[0], kind, a->format, std::cout);
                          return;
                        }
                        int status = BillOfMaterials::RunMany(files, kind, a->format, a->total, a->inputs.jobs,
                                                              std::cout, std::cerr);
                        // Each file left out was named on standard error.
                        if (status != kExitOk) throw ToolError::Silent(status);
                      }});
}

}  // namespace ebomkit
