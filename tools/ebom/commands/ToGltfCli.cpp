// `ebom to-gltf IN.xml -o OUT.glb [--path-map FROM=TO]... [--search DIR]...`
#include <memory>
#include <string>

#include "Command.h"
#include "ExchangeOutcome.h"

namespace ebomkit {

// Registers the to-gltf subcommand, whose callback fills the exchange library's options from the
// shared Arguments block, runs the conversion and passes its outcome to Report. In a build without
// the exchange library the command still parses, then fails as not built in.
void AddToGltfCommand(CLI::App& app, CommandTable& commands) {
  struct Arguments {
    std::string input;
    std::string output;
    LookupArguments lookup;
  };
  auto a = std::make_shared<Arguments>();
  CLI::App* cmd = app.add_subcommand(
      "to-gltf", "Write an E-BOM file's product as a binary glTF 2.0 scene, with the parts' shapes where found.");
  cmd->add_option("FILE", a->input, "the E-BOM file")->required();
  cmd->add_option("-o,--output", a->output, "the .glb file to write; - for standard output")->required();
  AddLookupOptions(cmd, a->lookup);
  commands.push_back({cmd, [a] {
#ifdef EBOM_WITH_EXCHANGE
                        ebomexchange::ToGltfOptions options;
                        options.input = a->input;
                        options.output = a->output;
                        // Throws a usage error for a --path-map that is not FROM=TO, before the
                        // conversion starts.
                        options.lookup = LookupOf(a->lookup);
                        Report(ebomexchange::ToGltf(options));
#else
                        NotBuiltIn("to-gltf");
#endif
                      }});
}

}  // namespace ebomkit
