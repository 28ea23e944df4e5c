// An existing E-BOM file opened as the technological-object document of an
// export component, extended and saved again.
#include <cstddef>
#include <cstdint>

#include "VEKComponentModel.h"
#include "VEKExportInterfaces.h"
#include "VEKFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!VEKWriteFuzzInput(data, size)) return 0;
  const VEKMetaClass* meta = VEKDictionary::FindComponentByTypeName("OrbXMLFactory");
  VEKTieCreator make = meta ? VEKDictionary::FindCreator(meta, IID_VEKIExportTechObject) : nullptr;
  if (!make) return 0;
  // The creator was looked up for this very interface, so the cast needs no QueryInterface, and
  // the single Release at the end matches the one reference received.
  auto* tech = static_cast<VEKIExportTechObject*>(make(nullptr, nullptr));
  if (!tech) return 0;
  // Only S_OK leads to the additions and the save; any other result goes straight to Release.
  if (tech->OpenTechObjectDocument(VEKUnicodeString(VEKFuzzInputPath().c_str())) == S_OK) {
    VEKUnicodeString id("fuzz"), name("Fuzz"), app("VEKTarnexCoorSys");
    tech->AddAppObject(id, name, app, nullptr, nullptr);
    tech->AddPtdLink(name, nullptr, nullptr);
    tech->SaveTechObjectDocument(VEKUnicodeString("/dev/null"));
  }
  tech->Release();
  return 0;
}
