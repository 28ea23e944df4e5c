// `ebom show FILE [--format text|json|dot]`
#include <iostream>
#include <memory>
#include <string>

#include "Command.h"
#include "UsageCheck.h"
#include "ebomkit/TreeShow.h"

namespace ebomkit {

// Registers the show subcommand and queues a callback that prints the client tree in the chosen
// format; both share the Arguments block, so the parsed values are still there when the callback
// runs.
void AddShowCommand(CLI::App& app, CommandTable& commands) {
  struct Arguments {
    std::string file;
    std::string format = "text";
  };
  auto a = std::make_shared<Arguments>();
  CLI::App* cmd = app.add_subcommand("show", "Print the client tree of an E-BOM file.");
  cmd->add_option("FILE", a->file, "E-BOM file")->required();
  cmd->add_option("--format", a->format, "text, json or dot")
      ->check(OneOf({"text", "json", "dot"}))
      ->capture_default_str();
  commands.push_back({cmd, [a] { TreeShow::Run(a->file, a->format, std::cout); }});
}

}  // namespace ebomkit
