// `ebom diff OLD NEW [--bom] [--format text|json|csv] [--tolerance T]
// [--angle-tolerance A] [--brief]`; exits 0 when the files are the same, 1
// when they differ, 2 on trouble, as diff(1) does.
#include <iostream>
#include <memory>
#include <string>

#include "Command.h"
#include "UsageCheck.h"
#include "ebomkit/ModelDiff.h"
#include "ebomkit/ToolError.h"

namespace ebomkit {

void AddDiffCommand(CLI::App& app, CommandTable& commands) {
  struct Arguments {
    std::string oldFile;
    std::string newFile;
    bool bom = false;
    std::string format = "text";
    DiffOptions options;
    bool brief = false;
  };
  auto a = std::make_shared<Arguments>();
  CLI::App* cmd = app.add_subcommand(
      "diff", "Compare two E-BOM files: exit 0 when they are the same, 1 when they differ, 2 on trouble.");
  cmd->add_option("OLD", a->oldFile, "E-BOM file before the change")->required();
  cmd->add_option("NEW", a->newFile, "E-BOM file after the change")->required();
  cmd->add_flag("--bom", a->bom, "compare the parts lists: old and new quantity and the delta per reference");
  cmd->add_option("--format", a->format, "text or json; with --bom text (an aligned table), csv or json")
      ->check(OneOf({"text", "json", "csv"}))
      ->capture_default_str();
  cmd->add_option("--tolerance", a->options.tolerance,
                  "largest translation that is no move, in the file's length unit")
      ->check(NumberAtLeastZero())
      ->capture_default_str();
  cmd->add_option("--angle-tolerance", a->options.angleTolerance, "largest rotation that is no move, in degrees")
      ->check(NumberAtLeastZero())
      ->capture_default_str();
  cmd->add_flag("--brief,-q", a->brief, "print only whether the files differ, one line when they do");
  auto run = [a] {
    if (a->format == "csv" && !a->bom) throw ToolError("diff: --format csv needs --bom", kExitUsage);
    if (a->oldFile == "-" && a->newFile == "-") {
      throw ToolError("diff: standard input can be read once; give - for OLD or NEW, not both", kExitUsage);
    }
    ModelDiff::Output output = a->format == "json"  ? ModelDiff::Output::kJson
                               : a->format == "csv" ? ModelDiff::Output::kCsv
                                                    : ModelDiff::Output::kText;
    int status = ModelDiff::Run(a->oldFile, a->newFile, a->options, a->bom, output, a->brief, std::cout);
    if (a->brief && status != kExitOk) {
      std::cout << (a->oldFile == "-" ? "standard input" : a->oldFile) << " and "
                << (a->newFile == "-" ? "standard input" : a->newFile) << " differ\n";
    }
    // 1 when the files differ: the changes are printed, nothing more to say.
    if (status != kExitOk) throw ToolError::Silent(status);
  };
  commands.push_back({cmd, run});
}

}  // namespace ebomkit
