// The E-BOM reader through LoadFile, and a walk of the model it built.
#include <cstddef>
#include <cstdint>

#include "VEKFuzzInput.h"
#include "VEKPexXMLLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!VEKWriteFuzzInput(data, size)) return 0;
  VEKPexXMLLoader* loader = VEKPexXMLLoader::GetXMLLoaderInstance();
  if (!loader) return 0;
  loader->LoadFile(VEKUnicodeString(VEKFuzzInputPath().c_str()));
  loader->GetRoot();
  delete loader;
  return 0;
}
