// The one table of what `ebom validate` reports: every finding code with its
// severity, its message template and a sentence saying when it is reported.
// The validator, its text and JSON reports and the code list of
// docs/ebom-tool.md are all made from this table. A code keeps its name and
// meaning once shipped; new checks get new codes.
#pragma once

#include <string>
#include <vector>

#include "ebomkit/KitApi.h"

namespace ebomkit {

enum class Severity { kError, kWarning, kInfo };

// "error", "warning", "info".
EBOMKIT_API const char* SeverityName(Severity severity);

// In the order of the table.
enum class FindingCode {
  kFileUnreadable,
  kXmlMalformed,
  kDoctypeRefused,
  kNotEbom,
  kVersionUnsupported,
  kDataFile,
  kDataFileContent,
  kDataFileNoPath,
  kNamespaceUnknown,
  kSchema,
  kReflinkUnresolved,
  kChildWithoutReflink,
  kPositionValueInvalid,
  kPositionValueMissing,
  kRotationNotOrthonormal,
  kRotationMirrored,
  kDocumentLinkUnresolved,
  kDuplicateDocument,
  kDuplicateReference,
  kDuplicateChild,
  kDuplicateAttribute,
  kShapeWithoutDocument,
  kStructureWithoutRoot,
  kLayout,
  kFindingsTruncated,
  kCheckAborted,
  kDepthLimit,
  kInputRefused,
};

struct FindingCodeInfo {
  FindingCode id;
  const char* code;  // the stable name, "REFLINK_UNRESOLVED"
  Severity severity;
  // The message, with {1}, {2}, ... standing for the texts of one finding.
  const char* message;
  // When the code is reported, in one sentence (the documentation's list).
  const char* summary;
};

EBOMKIT_API const std::vector<FindingCodeInfo>& FindingCodeTable();
EBOMKIT_API const FindingCodeInfo& InfoOf(FindingCode code);

// The message of code with {n} replaced by args[n - 1].
EBOMKIT_API std::string FormatMessage(FindingCode code, const std::vector<std::string>& args);

// The code list as it stands in docs/ebom-tool.md: one Markdown table row per
// code with its severity and summary.
EBOMKIT_API std::string FindingCodesMarkdown();

}  // namespace ebomkit
