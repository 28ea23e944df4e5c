// `ebom report FILE -o PAGE.html [--kind summary|parts|indented|top]`
#include <iostream>
#include <memory>
#include <string>

#include "Command.h"
#include "UsageCheck.h"
#include "ebomkit/ReportPage.h"

#ifndef EBOM_VERSION
// Used when the build defines no version; a replacement must also be a string literal.
#define EBOM_VERSION "unknown"
#endif

namespace ebomkit {

// Registers the report subcommand and queues the callback that writes the HTML page, with the
// chosen parts list first and the tool's name and version passed along, for example "ebom unknown"
// when no version was defined. The shared Arguments block carries the parsed values to the
// callback.
void AddReportCommand(CLI::App& app, CommandTable& commands) {
  struct Arguments {
    std::string file;
    std::string out;
    std::string kind = "summary";
  };
  auto a = std::make_shared<Arguments>();
  CLI::App* cmd = app.add_subcommand("report", "Write a self-contained HTML page of an E-BOM file.");
  cmd->add_option("FILE", a->file, "E-BOM file")->required();
  cmd->add_option("-o,--output", a->out, "the HTML page to write; - for standard output")->required();
  cmd->add_option("--kind", a->kind, "parts list shown first")
      ->check(OneOf({"summary", "parts", "indented", "top"}))
      ->capture_default_str();
  commands.push_back({cmd, [a] {
                        ReportPage::Run(a->file, a->out, a->kind, std::string("ebom ") + EBOM_VERSION, std::cout);
                      }});
}

}  // namespace ebomkit
