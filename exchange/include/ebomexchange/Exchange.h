// The bridge between E-BOM products and the open CAD formats, on Open
// CASCADE's XDE (XCAF) documents:
//   FromStep  a STEP assembly becomes an E-BOM file, played to the export
//             component through the five host interfaces as `ebom export`
//             plays a product file, each part's shape saved to a file of its
//             own beside it;
//   ToStep    an E-BOM file becomes one STEP assembly (AP214 or AP242), each
//             part's geometry read from its representation files;
//   ToGltf    an E-BOM file becomes a binary glTF 2.0 scene.
// Lengths are millimetres on the E-BOM side; positions are the twelve values
// of ebom::Position, relative to the parent instance. Every output is saved
// through the module's one safe save: whole or not at all. No call throws;
// each reports through its Outcome. Not for two threads at once: Open
// CASCADE's reading and writing parameters are process-wide.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ebomexchange {

enum class Severity { kWarning, kRefusal };

// Something the conversion could not carry as it stands, with a stable code
// ("EMPTY_ASSEMBLY") and a message naming the item.
struct Finding {
  Severity severity = Severity::kWarning;
  std::string code;
  std::string message;
};

struct Outcome {
  bool ok = false;
  int status = 0;       // the tool's exit status: 0, 1 failed, 2 usage error
  std::string error;    // why it failed, naming the file; empty on success
  std::vector<Finding> findings;
  std::string summary;  // what was written, one line
};

// Where the representation files that an E-BOM file names are looked for
// when they are not at the path it gives: each FROM=TO map replaces a leading
// FROM (after '\' became '/', drive letters compared without case) with TO,
// the first map that matches winning; then each search directory is asked
// for the file's own name.
struct FileLookup {
  std::vector<std::pair<std::string, std::string>> pathMaps;
  std::vector<std::string> searchDirectories;
};

enum class ShapeFormat { kStep, kBrep };

// The largest STEP file from-step reads unless told otherwise: Open CASCADE
// holds the whole file's entities in memory, at several times its size.
constexpr uintmax_t kDefaultMaxStepBytes = uintmax_t{256} << 20;

struct FromStepOptions {
  std::string input;       // the STEP file
  std::string output;      // the E-BOM file; "-" for standard output
  std::string shapes;      // directory of the part files; empty: "out-shapes" beside "out.xml"
  ShapeFormat shapeFormat = ShapeFormat::kStep;
  bool properties = false;  // add each part's volume, area and centroid
  uintmax_t maxBytes = kDefaultMaxStepBytes;  // a larger STEP file is refused; 0: no limit
};

enum class StepSchema { kAP214, kAP242 };

struct ToStepOptions {
  std::string input;   // the E-BOM file
  std::string output;  // the STEP file; "-" for standard output
  StepSchema schema = StepSchema::kAP214;
  FileLookup lookup;
};

struct ToGltfOptions {
  std::string input;   // the E-BOM file
  std::string output;  // the .glb file; "-" for standard output
  FileLookup lookup;
};

// For "-", the written file goes to standard output once it is whole.
Outcome FromStep(const FromStepOptions& options);
Outcome ToStep(const ToStepOptions& options);
Outcome ToGltf(const ToGltfOptions& options);

// "FROM=TO" as a path map; false when the text holds no '=' or FROM is empty.
bool ParsePathMap(const std::string& text, std::pair<std::string, std::string>& map);

}  // namespace ebomexchange
