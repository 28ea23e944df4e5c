// `ebom inspect FILE [--format text|json]` (`--json` as --format json)
#include <iostream>
#include <memory>
#include <string>

#include "Command.h"
#include "UsageCheck.h"
#include "ebomkit/ModelInspect.h"

namespace ebomkit {

// Registers the inspect subcommand and queues a callback that prints the loaded model, sharing the
// parsed values through a block that outlives this function.
void AddInspectCommand(CLI::App& app, CommandTable& commands) {
  struct Arguments {
    std::string file;
    std::string format = "text";
    bool json = false;
  };
  auto a = std::make_shared<Arguments>();
  CLI::App* cmd = app.add_subcommand("inspect", "Print the whole loaded model of an E-BOM file.");
  cmd->add_option("FILE", a->file, "E-BOM file")->required();
  cmd->add_option("--format", a->format, "text or json")->check(OneOf({"text", "json"}))->capture_default_str();
  cmd->add_flag("--json", a->json, "the same as --format json");
  // Either spelling selects JSON, so --json wins even beside an explicit --format text.
  commands.push_back({cmd, [a] { ModelInspect::Run(a->file, a->json || a->format == "json", std::cout); }});
}

}  // namespace ebomkit
