/*
 * Exports one product description to a file, with an optional second file for its technological
 * objects. Shared paths are refused before the product is read. The driver then writes to the
 * paths its output targets supply and reports progress through a callback. Both targets are
 * delivered only after the driver returns, so an exception from it skips delivery and summary.
 */
#include "ebomkit/ExportCommand.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "ebomkit/ExportDriver.h"
#include "ebomkit/OutputFiles.h"
#include "ebomkit/ProductReader.h"
#include "ebomkit/Progress.h"

namespace ebomkit {
namespace {

// "1 instance", "12 instances".
std::string Count(long n, const std::string& what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

void ExportCommand::Run(const std::string& productFile, const std::string& output, const std::string& techFile,
                        bool appendTech, std::ostream& out) {
  std::vector<NamedFile> outputs{{output, "the export file (-o)"}};
  if (!techFile.empty()) outputs.push_back({techFile, "the --tech-file"});
  RefuseSharedFiles(outputs, {{productFile, "the product file"}});

  OutputTarget target(output);
  std::optional<OutputTarget> tech;
  if (!techFile.empty()) tech.emplace(techFile);
  ExportDriver::Options options;
  options.output = target.Path();
  if (tech) options.techFile = tech->Path();
  options.appendTech = appendTech;
  ProgressLine line;
  options.progress = [&line, &target](long done, long total) {
    // The save that follows the last instance takes a while of its own.
    if (done == total && line.Elapsed() >= 1.0) {
      line.Draw("export: " + std::to_string(total) + " instances sent, writing " + target.Name());
      return;
    }
    if (!line.Due()) return;
    // The floor keeps the division finite when no measurable time has passed.
    double rate = done / std::max(line.Elapsed(), 1e-3);
    // Integer division rounds the percentage down: 2 of 3 shows 66%.
    line.Draw("export: " + std::to_string(done) + " of " + std::to_string(total) + " instances (" +
              std::to_string(100 * done / std::max(total, 1L)) + "%), " + std::to_string(static_cast<long>(rate)) +
              "/s");
  };
  // Passing an rvalue selects the overload that releases records as they are sent; a named
  // variable would select the const one, which keeps them all.
  ExportDriver::Summary summary = ExportDriver::Run(ProductReader::ReadFile(productFile), options, productFile);
  line.Clear();
  // If this delivery throws, the export file is not delivered either.
  if (tech) tech->Deliver(out);
  target.Deliver(out);
  std::string counts = "wrote " + target.Name() + ": " + Count(summary.instances, "instance") + ", " +
                       Count(summary.references, "reference") + ", " + Count(summary.documents, "document");
  std::string techCounts = Count(summary.techObjects, "technological object");
  ShowSummary(tech ? counts + "; " + tech->Name() + ": " + techCounts : counts + ", " + techCounts);
}

}  // namespace ebomkit
