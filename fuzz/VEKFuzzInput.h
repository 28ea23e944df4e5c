// Shared by the fuzz targets: the readers take a path, so each input is put
// in a file of this process's own (on tmpfs when there is one) first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

inline const std::string& VEKFuzzInputPath() {
  static const std::string path = [] {
    const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(dir) + "/ebom-fuzz-" + std::to_string(::getpid()) + ".xml";
  }();
  return path;
}

// Writes the input to VEKFuzzInputPath(); false when it cannot be written.
inline bool VEKWriteFuzzInput(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(VEKFuzzInputPath().c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}
