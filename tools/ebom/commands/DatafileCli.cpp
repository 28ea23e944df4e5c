// `ebom datafile OUT --document PATH [--set NAME=VALUE]... [--append]`
#include <memory>
#include <string>
#include <vector>

#include "Command.h"
#include "DataFileCommand.h"

namespace ebomtool {

void AddDatafileCommand(CLI::App& app, CommandTable& commands) {
  struct Arguments {
    std::string file;
    std::string document;
    std::vector<std::string> settings;
    bool append = false;
  };
  auto a = std::make_shared<Arguments>();
  CLI::App* cmd =
      app.add_subcommand("datafile", "Create, or with --append extend, an E-BOM data file (Version 0.1).");
  cmd->add_option("OUT", a->file, "the data file to write")->required();
  cmd->add_option("--document", a->document, "file path of the new Document entry")->required();
  cmd->add_option("--set", a->settings, "a property of the entry, NAME=VALUE (repeatable)");
  cmd->add_flag("--append", a->append, "load OUT and add the entry to it");
  commands.push_back({cmd, [a] { DataFileCommand::Run(a->file, a->document, a->settings, a->append); }});
}

}  // namespace ebomtool
