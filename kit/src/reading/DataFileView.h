// Reads an E-BOM data file (Version "0.1", as `ebom datafile` writes it) for
// show and inspect: its "Document" entries with their file paths and
// properties, in file order.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "VEKLoadDiagnostic.h"

namespace ebomkit {

struct DataFileEntry {
  std::string filePath;
  // Name and value of every other attribute, in file order.
  std::vector<std::pair<std::string, std::string>> properties;
};

struct DataFileContent {
  std::string generatedBy;
  std::vector<DataFileEntry> documents;
};

class DataFileView {
 public:
  // True when a load for Version "0.2" refused the input because it is a
  // data file: an "E-BOM" root of Version "0.1".
  static bool IsDataFile(const VEKLoadDiagnostic& refusedLoad);
  // The data file behind descriptor, read again from its start; name is for
  // messages. Throws ToolError naming it and the reason (a pipe cannot be
  // read a second time).
  static DataFileContent ReadDescriptor(int descriptor, const std::string& name);
  // "Data file (Version 0.1): N documents", then "- PATH" per document and
  // "    NAME: VALUE" per property, values escaped to stay on their line.
  static void PrintText(const DataFileContent& content, std::ostream& out);
  // {"version", "generatedBy", "documents": [{"filePath", "properties": {NAME: VALUE}}]}
  static void PrintJson(const DataFileContent& content, std::ostream& out);
};

}  // namespace ebomkit
