// Checks one E-BOM file and lists every problem found, each with a stable
// code (FindingCodes.h), its severity, a message naming the thing, its line
// and column, the path of elements down to it and the instance it lies in.
//
// One streaming pass: a SAX parse in the module's safe settings (no DOCTYPE,
// no external entity or DTD, nothing fetched) validated against the E-BOM
// schema built into the tool, the module's own checks in the same handler,
// and a comparison of the text with the writer's fixed layout as the bytes
// are read. Only the named file is read; the file's xsi:schemaLocation is
// never followed. A file the writer made is read first without the schema,
// held to the schema's shape instead (SchemaShape in EbomValidator.cpp); the
// schema pass follows only when that cannot vouch for the whole file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ebomkit/FindingCodes.h"
#include "ebomkit/KitApi.h"

namespace ebomkit {

struct Finding {
  FindingCode id;
  std::string code;  // as in the table
  Severity severity;
  std::string message;
  unsigned long long line = 0;    // 0 when the finding concerns the whole file
  unsigned long long column = 0;  // 1-based, in characters
  // The element it is about, each step with its index among the siblings of
  // the same name, as XPath counts (the root's without one):
  // "/E-BOM/Document[1]/Exposition[1]/Structure[1]/Root[1]/Child[3]/RefLink[1]";
  // empty when none. Past LevelPath::kHeadLevels + kTailLevels levels, its
  // first and last levels with "...(N levels)" between.
  std::string path;
  // The instance it lies in, as the tool's commands write an instance path
  // (LevelPath: the Identifiers from the Root, "Gearbox.1/Shaft.1/Bolt.1");
  // empty outside the product structure (a Reference, a Document); past
  // LevelPath::kWholeLevels shortened as LevelPath shortens.
  std::string instancePath;
};

struct ValidationReport {
  std::string file;
  // In the order of the file (line, then column); at most kMaxListedFindings
  // of them, then a FINDINGS_TRUNCATED note.
  std::vector<Finding> findings;
  // Counts of every finding, listed or not.
  size_t errors = 0;
  size_t warnings = 0;
  size_t infos = 0;

  // Errors, or with strict also warnings, make the file fail.
  bool Failed(bool strict) const { return errors > 0 || (strict && warnings > 0); }
};

// The most findings one report lists; a hostile file could otherwise make a
// report grow with every element.
constexpr size_t kMaxListedFindings = 1000;

class EBOMKIT_API EbomValidator {
 public:
  // Checks the file at path. Never throws: a file that cannot be read is a
  // report with one FILE_UNREADABLE error, and running out of memory ends the
  // check with what was found so far plus an error saying so. With
  // progress, the bytes checked show as the tool's progress (Progress.h).
  static ValidationReport ValidateFile(const std::string& path, bool progress = false);
  // The same for an input already open (standard input, a pipe): fd stays
  // the caller's; name stands for it in the report.
  static ValidationReport ValidateDescriptor(int fd, const std::string& name, bool progress = false);
};

// The E-BOM schema (docs/E-BOM.xsd) as built into the tool.
EBOMKIT_API const char* EbomSchemaText();

}  // namespace ebomkit
