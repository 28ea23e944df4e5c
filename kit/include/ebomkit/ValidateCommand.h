// `ebom validate`: checks files with EbomValidator and prints the reports.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ebomkit/EbomValidator.h"
#include "ebomkit/JsonWriter.h"
#include "ebomkit/KitApi.h"

namespace ebomkit {

class EBOMKIT_API ValidateCommand {
 public:
  // Checks every file ("-": standard input) on `jobs` threads (0: one per
  // core) and prints the reports in the order of the files, in format
  // ("text" or "json"; version is the tool's, named in the JSON); several
  // files end with a summary line on standard error (files, failed, errors,
  // warnings, time) when progress is shown. The exit status: kExitOk when no
  // file failed (warnings do not fail a file unless strict), kExitFailed
  // otherwise.
  static int Run(const std::vector<std::string>& files, const std::string& format, bool strict,
                 const std::string& version, std::ostream& out, unsigned jobs = 1);

  // One line per finding, "FILE:LINE:COLUMN: SEVERITY CODE: message" ("FILE:
  // SEVERITY ..." for one about the whole file), then "FILE: N errors, N
  // warnings, N infos".
  static void PrintText(const ValidationReport& report, std::ostream& out);
  // A JSON array with one object per report: file, the tool ({"name":
  // "ebom", "version"}), valid, counts per severity, the findings with code,
  // severity, message, line, column, path.
  static void PrintJson(const std::vector<ValidationReport>& reports, bool strict, const std::string& version,
                        std::ostream& out);

  // The parts of that JSON that other pages show too: the counts per
  // severity as an object, and the fields of one finding inside its object.
  static void WriteCountsJson(const ValidationReport& report, JsonWriter& json);
  static void WriteFindingFieldsJson(const Finding& finding, JsonWriter& json);
};

}  // namespace ebomkit
