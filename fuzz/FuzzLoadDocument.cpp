// A data file loaded by the data file generator, extended and saved again;
// what it saves is read back.
#include <cstddef>
#include <cstdint>

#include <unistd.h>

#include "VEKFuzzInput.h"
#include "VEKOrbXMLDataFileGeneration.h"
#include "VEKReadBack.h"
#include "ebomkit/EbomValidator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!VEKWriteFuzzInput(data, size)) return 0;
  VEKOrbXMLDataFileGeneration generator;
  if (generator.LoadDocument(VEKFuzzInputPath().c_str()) == S_OK) {
    generator.AddDocument("/fuzz/part.VEKPart");
    generator.AddAttribute("OriginalVolume", "1.5");
    const std::string saved = VEKFuzzScratchPath("saved.xml");
    ::unlink(saved.c_str());
    if (generator.SaveDocument(saved.c_str()) == S_OK) {
      // The input's own faults stay in what is saved; a valid input must
      // give a valid file.
      const bool inputValid = ebomkit::EbomValidator::ValidateFile(VEKFuzzInputPath()).errors == 0;
      vekreadback::DataFile(saved, VEKFuzzScratchPath("saved-again.xml"), inputValid);
    }
  }
  return 0;
}
