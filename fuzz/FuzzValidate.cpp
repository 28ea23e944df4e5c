// `ebom validate`'s check of one file: the pass without the schema (the
// schema's shape, the module's rules and the layout comparison) and, when the
// file leaves that shape, the pass with the schema; and the report's limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "VEKFuzzInput.h"
#include "ebomkit/EbomValidator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!VEKWriteFuzzInput(data, size)) return 0;
  ebomkit::ValidationReport report = ebomkit::EbomValidator::ValidateFile(VEKFuzzInputPath());
  // Every finding is counted, and a report lists at most its limit and a note.
  if (report.findings.size() > ebomkit::kMaxListedFindings + 1) std::abort();
  if (report.errors + report.warnings + report.infos < report.findings.size()) std::abort();
  return 0;
}
