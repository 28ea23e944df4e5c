// A data file loaded by the data file generator, extended and saved again.
#include <cstddef>
#include <cstdint>

#include "VEKFuzzInput.h"
#include "VEKOrbXMLDataFileGeneration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!VEKWriteFuzzInput(data, size)) return 0;
  VEKOrbXMLDataFileGeneration generator;
  if (generator.LoadDocument(VEKFuzzInputPath().c_str()) == S_OK) {
    generator.AddDocument("/fuzz/part.VEKPart");
    generator.AddAttribute("OriginalVolume", "1.5");
    generator.SaveDocument("/dev/null");
  }
  return 0;
}
