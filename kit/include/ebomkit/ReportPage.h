// `ebom report`: one self-contained HTML page of a file: the instance tree
// with a search, the parts lists, the details of an instance, a 3D view of
// the placements and the validation findings. The page carries everything it
// shows as a small JSON header and deflated typed blocks, and its script
// renders from them lazily; it needs no network and works from file://.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "ebomkit/EbomValidator.h"
#include "ebomkit/KitApi.h"
#include "ebomkit/ModelSnapshot.h"

namespace ebomkit {

struct ReportInfo {
  std::string fileName;     // shown in the title and the header
  std::string madeAt;       // time the page was made, ISO 8601 UTC
  std::string toolVersion;  // as `ebom --version` prints it
  std::string kind;         // parts list shown first: "summary", ...
  // Gives the file's findings (a check that runs beside the load and the
  // page's other data); empty: the page checks the file itself.
  std::function<ValidationReport()> findings;
};

class EBOMKIT_API ReportPage {
 public:
  // Loads file and writes its page to output (replaced when it exists; "-":
  // standard output, which gets it on out once all of it was written).
  // Throws ToolError: a usage error when output is the file itself, else
  // naming the file and the reason when the file cannot be loaded or the page
  // cannot be written.
  static void Run(const std::string& file, const std::string& output, const std::string& kind,
                  const std::string& toolVersion, std::ostream& out);

  // The page of a loaded file. file names it in messages.
  static void Write(const ModelSnapshot& snapshot, const std::string& file, const ReportInfo& info,
                    std::ostream& out);

  // The time now (or SOURCE_DATE_EPOCH when set, for reproducible pages) as
  // "YYYY-MM-DDTHH:MM:SSZ".
  static std::string MadeAt();
};

}  // namespace ebomkit
