// `ebom to-step IN.xml -o OUT.step [--schema AP214|AP242] [--path-map FROM=TO]... [--search DIR]...`
#include <memory>
#include <string>

#include "Command.h"
#include "ExchangeOutcome.h"

namespace ebomkit {

// Registers the to-step subcommand, whose callback moves the parsed values into the exchange
// library's options, converts the product to one STEP assembly and leaves warnings, summary and
// failure to Report. Without the exchange library the options still parse, but running the command
// throws.
void AddToStepCommand(CLI::App& app, CommandTable& commands) {
  struct Arguments {
    std::string input;
    std::string output;
    std::string schema = "AP214";
    LookupArguments lookup;
  };
  auto a = std::make_shared<Arguments>();
  CLI::App* cmd = app.add_subcommand(
      "to-step", "Write an E-BOM file's product as one STEP assembly, with the parts' geometry where it is found.");
  cmd->add_option("FILE", a->input, "the E-BOM file")->required();
  cmd->add_option("-o,--output", a->output, "the STEP file to write; - for standard output")->required();
  cmd->add_option("--schema", a->schema, "the STEP schema: AP214 (default) or AP242")
      ->check(CLI::IsMember({"AP214", "AP242"}));
  AddLookupOptions(cmd, a->lookup);
  commands.push_back({cmd, [a] {
#ifdef EBOM_WITH_EXCHANGE
                        ebomexchange::ToStepOptions options;
                        options.input = a->input;
                        options.output = a->output;
                        // The check on --schema admits two names, so whatever is not AP242 is
                        // AP214; a third schema needs a case here as well.
                        options.schema =
                            a->schema == "AP242" ? ebomexchange::StepSchema::kAP242 : ebomexchange::StepSchema::kAP214;
                        // A malformed --path-map ends the command here, before any conversion.
                        options.lookup = LookupOf(a->lookup);
                        Report(ebomexchange::ToStep(options));
#else
                        NotBuiltIn("to-step");
#endif
                      }});
}

}  // namespace ebomkit
