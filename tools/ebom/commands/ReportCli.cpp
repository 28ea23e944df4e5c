// `ebom report FILE -o PAGE.html [--kind summary|parts|indented|top]
//  [--path-map FROM=TO]... [--search DIR]...`
#include <iostream>
#include <memory>
#include <string>

#include "Command.h"
#include "ExchangeOutcome.h"
#include "UsageCheck.h"
#include "ebomkit/ReportPage.h"

#ifdef EBOM_WITH_EXCHANGE
#include "ebomexchange/ReportMeshes.h"
#endif

#ifndef EBOM_VERSION
#define EBOM_VERSION "unknown"
#endif

namespace ebomkit {

void AddReportCommand(CLI::App& app, CommandTable& commands) {
  struct Arguments {
    std::string file;
    std::string out;
    std::string kind = "summary";
    LookupArguments lookup;
  };
  auto a = std::make_shared<Arguments>();
  CLI::App* cmd = app.add_subcommand("report", "Write a self-contained HTML page of an E-BOM file.");
  cmd->add_option("FILE", a->file, "E-BOM file")->required();
  cmd->add_option("-o,--output", a->out, "the HTML page to write; - for standard output")->required();
  cmd->add_option("--kind", a->kind, "parts list shown first")
      ->check(OneOf({"summary", "parts", "indented", "top"}))
      ->capture_default_str();
  AddLookupOptions(cmd, a->lookup);
  commands.push_back({cmd, [a] {
                        const std::string version = std::string("ebom ") + EBOM_VERSION;
#ifdef EBOM_WITH_EXCHANGE
                        // The parts' shapes from their representation files, as to-step finds them.
                        ebomexchange::PartMeshes meshes(LookupOf(a->lookup));
                        ReportPage::Run(a->file, a->out, a->kind, version, std::cout, &meshes);
                        for (const ebomexchange::Finding& f : meshes.Findings()) {
                          std::cerr << "ebom: warning: " << f.code << ": " << f.message << "\n";
                        }
#else
                        if (!a->lookup.pathMaps.empty() || !a->lookup.searchDirectories.empty()) {
                          std::cerr << "ebom: warning: this ebom was built without Open CASCADE: the page draws "
                                       "no shapes, --path-map and --search are not used\n";
                        }
                        ReportPage::Run(a->file, a->out, a->kind, version, std::cout);
#endif
                      }});
}

}  // namespace ebomkit
