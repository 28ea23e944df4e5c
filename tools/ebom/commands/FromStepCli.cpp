// `ebom from-step MODEL.step -o OUT.xml [--shapes DIR] [--shape-format step|brep] [--properties]
//  [--max-size MIB]`
#include <cstdint>
#include <memory>
#include <string>

#include "Command.h"
#include "ExchangeOutcome.h"

namespace ebomkit {

// Registers the from-step subcommand, whose callback copies the parsed values into the exchange
// library's options, converts, and lets Report print warnings and throw on failure. The options
// are declared in every build, but without EBOM_WITH_EXCHANGE the callback only throws that the
// command is not built in.
void AddFromStepCommand(CLI::App& app, CommandTable& commands) {
  struct Arguments {
    std::string input;
    std::string output;
    std::string shapes;
    std::string format = "step";
    bool properties = false;
    uintmax_t maxMib = 256;  // the bridge's kDefaultMaxStepBytes
  };
#ifdef EBOM_WITH_EXCHANGE
  // The literal default above must compile without the exchange header, so this ties the two
  // together: shifting right by 20 turns bytes into MiB, and 268435456 bytes give 256.
  static_assert(256 == ebomexchange::kDefaultMaxStepBytes >> 20, "the default of --max-size");
#endif
  auto a = std::make_shared<Arguments>();
  CLI::App* cmd = app.add_subcommand(
      "from-step", "Read a STEP assembly into an E-BOM file, each part's shape saved to a file of its own.");
  cmd->add_option("MODEL", a->input, "the STEP file")->required();
  cmd->add_option("-o,--output", a->output, "the E-BOM file to write; - for standard output")->required();
  cmd->add_option("--shapes", a->shapes, "the directory of the part files (default: OUTPUT-shapes)");
  cmd->add_option("--shape-format", a->format, "the format of the part files: step (default) or brep")
      ->check(CLI::IsMember({"step", "brep"}));
  cmd->add_flag("--properties", a->properties, "add each part's volume, area and centroid as attributes");
  // The upper bound keeps the later conversion to bytes from overflowing: 2^40 MiB shifted by 20
  // is 2^60, which fits 64 bits.
  cmd->add_option("--max-size", a->maxMib, "refuse a STEP file larger than this many MiB (default 256; 0: no limit)")
      ->check(CLI::Range(uintmax_t{0}, uintmax_t{1} << 40));
  commands.push_back({cmd, [a] {
#ifdef EBOM_WITH_EXCHANGE
                        ebomexchange::FromStepOptions options;
                        options.input = a->input;
                        options.output = a->output;
                        // Stays empty when --shapes is not given; the default directory is not
                        // worked out here.
                        options.shapes = a->shapes;
                        options.shapeFormat =
                            a->format == "brep" ? ebomexchange::ShapeFormat::kBrep : ebomexchange::ShapeFormat::kStep;
                        options.properties = a->properties;
                        // MiB to bytes: 256 becomes 268435456, and 0 stays 0, which stands for no
                        // limit.
                        options.maxBytes = a->maxMib << 20;
                        Report(ebomexchange::FromStep(options));
#else
                        NotBuiltIn("from-step");
#endif
                      }});
}

}  // namespace ebomkit
