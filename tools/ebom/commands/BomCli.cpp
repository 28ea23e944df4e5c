// `ebom bom FILE [--format csv|json]`
#include <iostream>
#include <memory>
#include <string>

#include "BillOfMaterials.h"
#include "Command.h"

namespace ebomtool {

void AddBomCommand(CLI::App& app, CommandTable& commands) {
  struct Arguments {
    std::string file;
    std::string format = "csv";
  };
  auto a = std::make_shared<Arguments>();
  CLI::App* cmd = app.add_subcommand("bom", "Print the flat bill of materials of an E-BOM file.");
  cmd->add_option("FILE", a->file, "E-BOM file")->required();
  cmd->add_option("--format", a->format, "csv or json")
      ->check(CLI::IsMember({"csv", "json"}))
      ->capture_default_str();
  commands.push_back({cmd, [a] { BillOfMaterials::Run(a->file, a->format, std::cout); }});
}

}  // namespace ebomtool
