// `ebom export PRODUCT -o FILE [--tech-file FILE [--tech-append]]`
#include <iostream>
#include <memory>
#include <string>

#include "Command.h"
#include "ebomkit/ExportCommand.h"
#include "ebomkit/ToolError.h"

namespace ebomkit {

// Registers the export subcommand and queues the callback that turns a JSON product into an E-BOM
// file. The callback shares the parsed Arguments block, first refuses combinations of the two
// --tech options that cannot work, and only then starts the export, so a usage error leaves no
// output behind.
void AddExportCommand(CLI::App& app, CommandTable& commands) {
  struct Arguments {
    std::string product;
    std::string output;
    std::string techFile;
    bool appendTech = false;
  };
  auto a = std::make_shared<Arguments>();
  CLI::App* cmd =
      app.add_subcommand("export", "Play the CAD host: export a product described in JSON to an E-BOM file.");
  cmd->add_option("PRODUCT", a->product, "product file (JSON, see docs/product-format.md)")->required();
  cmd->add_option("-o,--output", a->output, "the E-BOM file to write; - for standard output")->required();
  cmd->add_option("--tech-file", a->techFile,
                  "write the technological objects into this file instead; - for standard output");
  cmd->add_flag("--tech-append", a->appendTech, "load the --tech-file E-BOM file and add to it");
  commands.push_back({cmd, [a] {
                        // An empty name means --tech-file was not given, so there is nothing to
                        // load and add to.
                        if (a->appendTech && a->techFile.empty())
                          throw ToolError("--tech-append needs --tech-file", kExitUsage);
                        // Appending has to load the file first; "-" is accepted for --tech-file
                        // only without --tech-append.
                        if (a->appendTech && a->techFile == "-") {
                          throw ToolError("--tech-append reads the --tech-file, which cannot be standard output",
                                          kExitUsage);
                        }
                        ExportCommand::Run(a->product, a->output, a->techFile, a->appendTech, std::cout);
                      }});
}

}  // namespace ebomkit
