// `ebom to-product FILE [-o OUT] [--nearest]`
#include <iostream>
#include <memory>
#include <string>

#include "Command.h"
#include "ebomkit/ProductWriter.h"

namespace ebomkit {

// Registers the to-product subcommand and queues the callback that writes the JSON product,
// handing it both standard streams so that other messages need not mix with a product written to
// standard output.
void AddToProductCommand(CLI::App& app, CommandTable& commands) {
  struct Arguments {
    std::string file;
    // Makes -o optional: left out, it means the same as an explicit "-".
    std::string output = "-";
    bool nearest = false;
  };
  auto a = std::make_shared<Arguments>();
  CLI::App* cmd = app.add_subcommand(
      "to-product", "Write the JSON product of an E-BOM file: ebom export of it writes the same file again.");
  cmd->add_option("FILE", a->file, "E-BOM file; - for standard input")->required();
  cmd->add_option("-o,--output", a->output, "the product file to write; - (the default) for standard output");
  cmd->add_flag("--nearest", a->nearest,
                "for a file the product cannot carry whole: write the nearest product and list what it leaves out");
  commands.push_back({cmd, [a] { ToProductCommand::Run(a->file, a->output, a->nearest, std::cout, std::cerr); }});
}

}  // namespace ebomkit
