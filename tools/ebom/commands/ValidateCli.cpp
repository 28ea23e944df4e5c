// `ebom validate FILE... [--format text|json] [--strict]`
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Command.h"
#include "ManyInputs.h"
#include "UsageCheck.h"
#include "ebomkit/ToolError.h"
#include "ebomkit/ValidateCommand.h"

#ifndef EBOM_VERSION
#define EBOM_VERSION "unknown"
#endif

namespace ebomkit {

// Adds the subcommand and queues its action without running it. The parse fills Arguments later,
// so the action reads the values only when it is called.
void AddValidateCommand(CLI::App& app, CommandTable& commands) {
  struct Arguments {
    ManyInputs inputs;
    std::string format = "text";
    bool strict = false;
  };
  // The options write into this object and the queued lambda holds a copy of the pointer, so it
  // outlives this function and parse and action see the same values.
  auto a = std::make_shared<Arguments>();
  CLI::App* cmd = app.add_subcommand(
      "validate", "Check E-BOM files against the E-BOM schema and the module's rules; list every finding.");
  a->inputs.AddTo(cmd, "E-BOM files and, with --recursive, directories (\"-\": standard input)");
  cmd->add_option("--format", a->format, "text or json")
      ->check(OneOf({"text", "json"}))
      ->capture_default_str();
  cmd->add_flag("--strict", a->strict, "count warnings as errors");
  commands.push_back({cmd, [a] {
                        // The inputs are collected here because their words are known only after
                        // the parse.
                        int status = ValidateCommand::Run(a->inputs.Collect("validate"), a->format, a->strict,
                                                          EBOM_VERSION, std::cout, a->inputs.jobs);
                        // The reports said it all: fail without a message.
                        if (status != kExitOk) throw ToolError::Silent(status);
                      }});
}

}  // namespace ebomkit
