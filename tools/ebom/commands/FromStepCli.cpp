// `ebom from-step MODEL.step -o OUT.xml [--shapes DIR] [--shape-format step|brep] [--properties]`
#include <memory>
#include <string>

#include "Command.h"
#include "ExchangeOutcome.h"

namespace ebomkit {

void AddFromStepCommand(CLI::App& app, CommandTable& commands) {
  struct Arguments {
    std::string input;
    std::string output;
    std::string shapes;
    std::string format = "step";
    bool properties = false;
  };
  auto a = std::make_shared<Arguments>();
  CLI::App* cmd = app.add_subcommand(
      "from-step", "Read a STEP assembly into an E-BOM file, each part's shape saved to a file of its own.");
  cmd->add_option("MODEL", a->input, "the STEP file")->required();
  cmd->add_option("-o,--output", a->output, "the E-BOM file to write; - for standard output")->required();
  cmd->add_option("--shapes", a->shapes, "the directory of the part files (default: OUTPUT-shapes)");
  cmd->add_option("--shape-format", a->format, "the format of the part files: step (default) or brep")
      ->check(CLI::IsMember({"step", "brep"}));
  cmd->add_flag("--properties", a->properties, "add each part's volume, area and centroid as attributes");
  commands.push_back({cmd, [a] {
#ifdef EBOM_WITH_EXCHANGE
                        ebomexchange::FromStepOptions options;
                        options.input = a->input;
                        options.output = a->output;
                        options.shapes = a->shapes;
                        options.shapeFormat =
                            a->format == "brep" ? ebomexchange::ShapeFormat::kBrep : ebomexchange::ShapeFormat::kStep;
                        options.properties = a->properties;
                        Report(ebomexchange::FromStep(options));
#else
                        NotBuiltIn("from-step");
#endif
                      }});
}

}  // namespace ebomkit

#if defined(EBOM_WITH_EXCHANGE) && defined(__SANITIZE_ADDRESS__)
// Open CASCADE fills process-wide tables once and never frees them, through
// its own allocator; its libraries keep no frame pointers, so the stacks end
// there. The tool's own allocations still show; the bridge's tests check
// its use of Open CASCADE with whole stacks (exchange/tests).
// Quiet about what was left out: standard error is part of the output.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_options() { return "print_suppressions=0"; }

extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:Standard_MMgrRaw::Allocate\n"
         "leak:Standard_MMgrRaw::Reallocate\n"
         "leak:IFSelect_Editor::IFSelect_Editor\n"
         "leak:GeomToStep_MakeDirection::GeomToStep_MakeDirection\n"
         "leak:TPrsStd_DriverTable::Get\n";
}
#endif
