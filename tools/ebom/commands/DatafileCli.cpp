// `ebom datafile OUT --document PATH [--set NAME=VALUE]... [--append | --force]`
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Command.h"
#include "ebomkit/DataFileCommand.h"
#include "ebomkit/ToolError.h"

namespace ebomkit {

// Registers the datafile subcommand and queues the callback that creates or extends a data file.
// Parsed values reach the callback through a shared Arguments block, which it keeps alive after
// this function returns.
void AddDatafileCommand(CLI::App& app, CommandTable& commands) {
  struct Arguments {
    std::string file;
    std::string document;
    std::vector<std::string> settings;
    bool append = false;
    bool force = false;
  };
  auto a = std::make_shared<Arguments>();
  CLI::App* cmd =
      app.add_subcommand("datafile", "Create, or with --append extend, an E-BOM data file (Version 0.1).");
  cmd->add_option("OUT", a->file, "the data file to write; - for standard output")->required();
  cmd->add_option("--document", a->document, "file path of the new Document entry")->required();
  // The NAME=VALUE texts are not split here; they are handed on as typed.
  cmd->add_option("--set", a->settings, "a property of the entry, NAME=VALUE (repeatable)");
  cmd->add_flag("--append", a->append, "load OUT and add the entry to it");
  cmd->add_flag("--force", a->force, "replace OUT when it exists")->excludes("--append");
  commands.push_back({cmd, [a] {
                        // This depends on two options together, so it waits until both are parsed.
                        // Without --append, "-" passes and the entry goes to standard output.
                        if (a->append && a->file == "-") {
                          throw ToolError("--append reads OUT, which cannot be standard output", kExitUsage);
                        }
                        DataFileCommand::Run(a->file, a->document, a->settings, a->append, a->force, std::cout);
                      }});
}

}  // namespace ebomkit
