// Files for tests: a scratch directory of the test's own, removed with
// everything in it, and whole-file reads and writes in binary.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

// The file's bytes; empty when it cannot be read.
inline std::string VEKReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Makes the file hold exactly bytes; false when it could not be written.
inline bool VEKWriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

// True when something (a file, a directory, ...) is found at path; a link is
// followed.
inline bool VEKFileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// The names of the entries in a directory, sorted, without "." and "..";
// empty when it cannot be read.
inline std::set<std::string> VEKEntryNames(const std::string& directory) {
  std::set<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    names.insert(it->path().filename().string());
  }
  return names;
}

// A fresh directory under the system's temporary directory, named prefix
// and six random characters so that parallel runs never meet, and removed
// with everything in it when the object goes. Throws when it cannot be made,
// so that a test never writes beside it.
class VEKScratchDir {
 public:
  explicit VEKScratchDir(const std::string& prefix = "ebom-test") {
    std::error_code ec;
    std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec) temp = "/tmp";
    std::string pattern = (temp / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
      throw std::runtime_error("cannot make a scratch directory " + pattern + ": " + std::strerror(errno));
    }
    path_ = pattern;
  }
  ~VEKScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  VEKScratchDir(const VEKScratchDir&) = delete;
  VEKScratchDir& operator=(const VEKScratchDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  // The path of name inside the directory.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Writes a file of that name inside the directory and returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string path = *this / name;
    VEKWriteWholeFile(path, bytes);
    return path;
  }

 private:
  std::string path_;
};
