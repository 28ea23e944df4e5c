// The way back from file bytes to a product, as `ebom to-product --nearest`
// runs it: the bytes are read as an E-BOM file; a product that comes of them
// whole, and a nearest product that the product reader takes, must export,
// and that export must read back with nothing left out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include <unistd.h>

#include "VEKFuzzInput.h"
#include "ebomkit/ExportDriver.h"
#include "ebomkit/ProductReader.h"
#include "ebomkit/ProductWriter.h"
#include "ebomkit/ToolError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!VEKWriteFuzzInput(data, size)) return 0;
  const std::string input = VEKFuzzInputPath();
  const std::string output = VEKFuzzScratchPath("export.xml");
  ebomkit::ProductFromFile back;
  try {
    back = ebomkit::ProductWriter::Read(input);
  } catch (const ebomkit::ToolError&) {
    return 0;  // refused: no product
  }
  std::ostringstream text;
  ebomkit::ProductWriter::WriteJson(back.product, text);
  if (!back.notCarried.empty()) {
    // to-product --nearest writes the nearest product only when the export
    // takes it, and refuses the file otherwise.
    try {
      ebomkit::ProductReader::ReadText(text.str(), "product.json");
    } catch (const ebomkit::ToolError&) {
      return 0;
    }
  }
  try {
    ebomkit::ExportDriver::Options options;
    options.output = output;
    ::unlink(output.c_str());
    ebomkit::ExportDriver::Run(ebomkit::ProductReader::ReadText(text.str(), "product.json"), options, "product.json");
    if (!ebomkit::ProductWriter::Read(output).notCarried.empty()) std::abort();  // the export's own file
  } catch (const ebomkit::ToolError&) {
    std::abort();  // a product the export refuses
  }
  return 0;
}
