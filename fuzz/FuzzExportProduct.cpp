// The product JSON through the whole export, in process, as `ebom export`
// runs it: read and checked by the toolkit's reader, played to the export
// component through the five host interfaces, saved (with the technological
// objects into a file of their own for one input in two). Every file it
// writes is read back by every reader, and every file that the streaming
// read takes must be one that the tree reader takes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include <unistd.h>

#include "VEKFuzzInput.h"
#include "VEKReadBack.h"
#include "ebomkit/ExportDriver.h"
#include "ebomkit/ProductReader.h"
#include "ebomkit/ToolError.h"

namespace {

// Products that expand past this many instances are dropped: a few bytes can
// ask for a million, which the export serves in seconds but which would make
// every such input count as a hang.
constexpr long kMostInstances = 20000;

struct TooLarge {};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // A file that the streaming read takes, the tree reader takes too (the
  // records compared whole by the reader's tests): else the streaming read
  // would accept what the checks refuse.
  {
    ebomkit::ProductDescription streamed;
    if (ebomkit::ProductReader::ReadStreaming(text, "fuzz.json", streamed)) {
      try {
        ebomkit::ProductReader::ReadTextThroughTree(text, "fuzz.json");
      } catch (const ebomkit::ToolError&) {
        __builtin_trap();
      }
    }
  }
  try {
    ebomkit::ProductDescription product = ebomkit::ProductReader::ReadText(text, "fuzz.json");
    ebomkit::ExportDriver::Options options;
    options.output = VEKFuzzScratchPath("export.xml");
    if (size % 2 == 1) options.techFile = VEKFuzzScratchPath("tech.xml");
    options.progress = [](long, long total) {
      if (total > kMostInstances) throw TooLarge();
    };
    ::unlink(options.output.c_str());
    if (options.techFile) ::unlink(options.techFile->c_str());
    // As `ebom export` plays it: releasing each record once it is sent.
    ebomkit::ExportDriver::Run(std::move(product), options, "fuzz.json");
    vekreadback::ExportFile(options.output);
    if (options.techFile) vekreadback::TechObjectFile(*options.techFile);
  } catch (const ebomkit::ToolError&) {
  } catch (const TooLarge&) {
  }
  return 0;
}
