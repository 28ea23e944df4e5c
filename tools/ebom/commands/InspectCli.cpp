// `ebom inspect FILE [--json]`
#include <iostream>
#include <memory>
#include <string>

#include "Command.h"
#include "ebomkit/ModelInspect.h"

namespace ebomkit {

void AddInspectCommand(CLI::App& app, CommandTable& commands) {
  struct Arguments {
    std::string file;
    bool json = false;
  };
  auto a = std::make_shared<Arguments>();
  CLI::App* cmd = app.add_subcommand("inspect", "Print the whole loaded model of an E-BOM file.");
  cmd->add_option("FILE", a->file, "E-BOM file")->required();
  cmd->add_flag("--json", a->json, "print JSON");
  commands.push_back({cmd, [a] { ModelInspect::Run(a->file, a->json, std::cout); }});
}

}  // namespace ebomkit
