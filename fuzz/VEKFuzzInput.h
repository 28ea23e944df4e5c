// Shared by the fuzz targets: files of this process's own (the readers take a
// path, so each input is put in a file first; the exports write theirs). They
// live in $EBOM_FUZZ_TMPDIR when set (scripts/fuzz.sh gives each run a
// directory and removes it), else on tmpfs when there is one, and are removed
// when the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

class VEKFuzzScratchFiles {
 public:
  VEKFuzzScratchFiles() {
    const char* chosen = std::getenv("EBOM_FUZZ_TMPDIR");
    if (chosen && *chosen) {
      dir_ = chosen;
    } else {
      dir_ = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    }
  }
  ~VEKFuzzScratchFiles() {
    for (const std::string& path : paths_) ::unlink(path.c_str());
  }
  VEKFuzzScratchFiles(const VEKFuzzScratchFiles&) = delete;
  VEKFuzzScratchFiles& operator=(const VEKFuzzScratchFiles&) = delete;

  std::string Path(const std::string& name) {
    const std::string path = dir_ + "/ebom-fuzz-" + std::to_string(::getpid()) + "-" + name;
    for (const std::string& known : paths_) {
      if (known == path) return path;
    }
    paths_.push_back(path);
    return path;
  }

 private:
  std::string dir_;
  std::vector<std::string> paths_;
};

// A file of this process named name, removed when the process ends.
inline std::string VEKFuzzScratchPath(const std::string& name) {
  static VEKFuzzScratchFiles files;
  return files.Path(name);
}

inline std::string VEKFuzzInputPath() {
  static const std::string path = VEKFuzzScratchPath("input.xml");
  return path;
}

// Writes the input to VEKFuzzInputPath(); false when it cannot be written.
inline bool VEKWriteFuzzInput(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(VEKFuzzInputPath().c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}
