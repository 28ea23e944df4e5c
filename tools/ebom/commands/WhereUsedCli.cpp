// `ebom where-used FILE REFERENCE [--format text|json]`
#include <iostream>
#include <memory>
#include <string>

#include "Command.h"
#include "UsageCheck.h"
#include "ebomkit/WhereUsed.h"

namespace ebomkit {

void AddWhereUsedCommand(CLI::App& app, CommandTable& commands) {
  struct Arguments {
    std::string file;
    std::string reference;
    std::string format = "text";
  };
  // The options are bound to these members by reference. The lambda below shares ownership, so
  // they still exist when the parse writes them and the action reads them.
  auto a = std::make_shared<Arguments>();
  CLI::App* cmd = app.add_subcommand("where-used", "List every place of the product where a reference is used.");
  cmd->add_option("FILE", a->file, "E-BOM file")->required();
  cmd->add_option("REFERENCE", a->reference, "reference identifier")->required();
  cmd->add_option("--format", a->format, "text or json")
      ->check(OneOf({"text", "json"}))
      ->capture_default_str();
  // Returning normally means success; a failure has to leave as an exception, since Run's result
  // is not used.
  commands.push_back({cmd, [a] { WhereUsed::Run(a->file, a->reference, a->format, std::cout); }});
}

}  // namespace ebomkit
