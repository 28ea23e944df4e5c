// `ebom bom FILE [--kind summary|parts|indented|top] [--format text|csv|json]`
#include <iostream>
#include <memory>
#include <string>

#include "Command.h"
#include "UsageCheck.h"
#include "ebomkit/BillOfMaterials.h"

namespace ebomkit {

void AddBomCommand(CLI::App& app, CommandTable& commands) {
  struct Arguments {
    std::string file;
    std::string kind = "summary";
    std::string format = "text";
  };
  auto a = std::make_shared<Arguments>();
  CLI::App* cmd = app.add_subcommand("bom", "Print a bill of materials of an E-BOM file.");
  cmd->add_option("FILE", a->file, "E-BOM file")->required();
  cmd->add_option("--kind", a->kind,
                  "summary (every reference, quantity in the whole product), parts (leaf parts only), "
                  "indented (multi-level) or top (first level)")
      ->check(OneOf({"summary", "parts", "indented", "top"}))
      ->capture_default_str();
  cmd->add_option("--format", a->format, "text (an aligned table), csv or json")
      ->check(OneOf({"text", "csv", "json"}))
      ->capture_default_str();
  commands.push_back({cmd, [a] { BillOfMaterials::Run(a->file, *BomKindFromName(a->kind), a->format, std::cout); }});
}

}  // namespace ebomkit
