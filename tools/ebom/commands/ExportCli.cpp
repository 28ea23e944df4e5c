// `ebom export PRODUCT -o FILE [--tech-file FILE [--tech-append]]`
#include <memory>
#include <string>

#include "Command.h"
#include "ExportDriver.h"
#include "ProductReader.h"
#include "ToolError.h"

namespace ebomtool {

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
  cmd->add_option("-o,--output", a->output, "the E-BOM file to write")->required();
  cmd->add_option("--tech-file", a->techFile, "write the technological objects into this file instead");
  cmd->add_flag("--tech-append", a->appendTech, "load the --tech-file E-BOM file and add to it");
  commands.push_back({cmd, [a] {
                        ExportDriver::Options options;
                        options.output = a->output;
                        if (!a->techFile.empty()) options.techFile = a->techFile;
                        if (a->appendTech && !options.techFile)
                          throw ToolError("--tech-append needs --tech-file", kExitUsage);
                        options.appendTech = a->appendTech;
                        ExportDriver::Run(ProductReader::ReadFile(a->product), options, a->product);
                      }});
}

}  // namespace ebomtool
