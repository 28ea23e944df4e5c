// `ebom export PRODUCT -o FILE [--tech-file FILE [--tech-append]]`
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Command.h"
#include "ebomkit/ExportDriver.h"
#include "ebomkit/OutputFiles.h"
#include "ebomkit/ProductReader.h"
#include "ebomkit/Progress.h"
#include "ebomkit/ToolError.h"

namespace ebomkit {
namespace {

// "1 instance", "12 instances".
std::string Count(long n, const std::string& what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

void AddExportCommand(CLI::App& app, CommandTable& commands) {
  struct Arguments {
    std::string product;
    std::string output;
    std::string techFile;
    bool appendTech = false;
  };
  auto a = std::make_shared<Arguments>();
  CLI::App* cmd =
      app.add_subcommand("export", "Play the CAD host: export a product described in JSON to an E-BOM file.");
  cmd->add_option("PRODUCT", a->product, "product file (JSON, see docs/product-format.md)")->required();
  cmd->add_option("-o,--output", a->output, "the E-BOM file to write; - for standard output")->required();
  cmd->add_option("--tech-file", a->techFile,
                  "write the technological objects into this file instead; - for standard output");
  cmd->add_flag("--tech-append", a->appendTech, "load the --tech-file E-BOM file and add to it");
  commands.push_back({cmd, [a] {
                        if (a->appendTech && a->techFile.empty())
                          throw ToolError("--tech-append needs --tech-file", kExitUsage);
                        if (a->appendTech && a->techFile == "-") {
                          throw ToolError("--tech-append reads the --tech-file, which cannot be standard output",
                                          kExitUsage);
                        }
                        std::vector<NamedFile> outputs{{a->output, "the export file (-o)"}};
                        if (!a->techFile.empty()) outputs.push_back({a->techFile, "the --tech-file"});
                        RefuseSharedFiles(outputs, {{a->product, "the product file"}});

                        OutputTarget output(a->output);
                        std::optional<OutputTarget> tech;
                        if (!a->techFile.empty()) tech.emplace(a->techFile);
                        ExportDriver::Options options;
                        options.output = output.Path();
                        if (tech) options.techFile = tech->Path();
                        options.appendTech = a->appendTech;
                        ProgressLine line;
                        options.progress = [&line, &output](long done, long total) {
                          // The save that follows the last instance takes a while of its own.
                          if (done == total && line.Elapsed() >= 1.0) {
                            line.Draw("export: " + std::to_string(total) + " instances sent, writing " +
                                      output.Name());
                            return;
                          }
                          if (!line.Due()) return;
                          double rate = done / std::max(line.Elapsed(), 1e-3);
                          line.Draw("export: " + std::to_string(done) + " of " + std::to_string(total) +
                                    " instances (" + std::to_string(100 * done / std::max(total, 1L)) + "%), " +
                                    std::to_string(static_cast<long>(rate)) + "/s");
                        };
                        ExportDriver::Summary summary =
                            ExportDriver::Run(ProductReader::ReadFile(a->product), options, a->product);
                        line.Clear();
                        if (tech) tech->Deliver(std::cout);
                        output.Deliver(std::cout);
                        std::string counts = "wrote " + output.Name() + ": " + Count(summary.instances, "instance") +
                                             ", " + Count(summary.references, "reference") + ", " +
                                             Count(summary.documents, "document");
                        std::string techCounts = Count(summary.techObjects, "technological object");
                        ShowSummary(tech ? counts + "; " + tech->Name() + ": " + techCounts
                                         : counts + ", " + techCounts);
                      }});
}

}  // namespace ebomkit
