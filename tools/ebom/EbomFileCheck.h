// Tells why an E-BOM file cannot be read, in the words the tool reports:
// "cannot open", "not well-formed XML" with line and column, "not an E-BOM
// file", "unsupported E-BOM version". The checks run their own parse with the
// host's safe SAX parser; they never change the file.
#pragma once

#include <string>

namespace ebomtool {

class EbomFileCheck {
 public:
  // Checks that file can be opened, that its XML is well-formed up to the root
  // element, that the root is "E-BOM" and that its Version is expectedVersion.
  // Only the head of the file is read. Throws ToolError naming the file and
  // the reason.
  static void CheckHead(const std::string& file, const std::string& expectedVersion);

  // Throws a ToolError for a load that failed with the loader's error code
  // (1 version refused, 2 fatal parse error, anything else unknown). For a
  // parse error the file is parsed again to find the line and column.
  [[noreturn]] static void ReportLoadError(const std::string& file, int loadError);

  // The position and message of the first fatal parse error of the whole file,
  // "line L, column C: message", or empty when the file parses cleanly.
  static std::string FirstParseError(const std::string& file);
};

}  // namespace ebomtool
