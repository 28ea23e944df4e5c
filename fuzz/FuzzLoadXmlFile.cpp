// The client tree through the shared server's LoadXmlFile.
#include <cstddef>
#include <cstdint>
#include <string>

#include "VEKFuzzInput.h"
#include "VEKUnicodeString.h"
#include "VEKXmlServer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!VEKWriteFuzzInput(data, size)) return 0;
  VEKXmlServer* server = VEKXmlServer::GetCurrentServer();
  if (!server) return 0;
  std::u16string path = VEKUtf8ToUtf16(VEKFuzzInputPath());
  // The UTF-16 path must stay alive during the call, which receives only a pointer into it.
  server->LoadXmlFile(reinterpret_cast<const unsigned short*>(path.c_str()));
  VEKXmlComponent* root = nullptr;
  // The load result is not tested, so the root is requested after a failed load too.
  server->GetRootComponent(root);
  server->Release();
  return 0;
}
