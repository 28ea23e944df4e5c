/*
 * Turns a path or a file: URI into a local path and opens it for reading. A UTF-16 path is
 * converted to UTF-8 first, then takes the same route as a byte path: the URI is resolved, the
 * file is opened, and the open descriptor is checked for its kind. A step that fails records its
 * reason in the caller's diagnostic and ends the route with false or -1.
 */
#include "VEKLocalPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "VEKAsciiText.h"
#include "VEKUnicodeString.h"

namespace {

// VEKLocalPathOf on the path's bytes: the scheme and the URI's parts are
// ASCII, and a plain path is kept byte for byte, UTF-8 or not.
bool LocalPathOfBytes(const std::string& path, std::string& local, VEKLoadDiagnostic& diagnostic) {
  // Cleared first and filled just before a return of true, so a refused path leaves it empty.
  local.clear();
  // The path later goes to open as a C string, which would end at the NUL and name a different
  // file.
  if (path.find('\0') != std::string::npos) {
    diagnostic.Fail(VEKLoadCannotOpen, "the path holds a NUL character");
    return false;
  }
  // A scheme: a letter, then letters, digits, "+", "-" or "."; two or more
  // of them, so that a drive letter ("C:\...") stays a path.
  size_t colon = 0;
  auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!path.empty() && isAlpha(path[0])) {
    size_t i = 1;
    while (i < path.size() && (isAlpha(path[i]) || (path[i] >= '0' && path[i] <= '9') || path[i] == '+' ||
                               path[i] == '-' || path[i] == '.')) {
      ++i;
    }
    // Zero stands for "no scheme", which no real scheme can yield: "C:\x" stops at index 1 and
    // stays a path, while "file:/x" gives 4.
    if (i >= 2 && i < path.size() && path[i] == ':') colon = i;
  }
  if (colon == 0) {
    local = path;
    return true;
  }
  std::string scheme = path.substr(0, colon);
  if (!VEKEqualsIgnoringCase(scheme, "file")) {
    diagnostic.Fail(VEKLoadUnsupportedScheme,
                    "a \"" + scheme + ":\" URI; only local files and file: URIs are read, nothing is fetched");
    return false;
  }
  std::string rest = path.substr(colon + 1);
  // The query and fragment are cut before the escapes are decoded, so "%23" and "%3F" still put
  // "#" and "?" into the file name.
  size_t cut = rest.find_first_of("?#");
  if (cut != std::string::npos) rest.resize(cut);
  if (rest.compare(0, 2, "//") == 0) {
    size_t slash = rest.find('/', 2);
    std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    if (!host.empty() && !VEKEqualsIgnoringCase(host, "localhost")) {
      diagnostic.Fail(VEKLoadUnsupportedScheme,
                      "a file: URI of host \"" + host + "\"; only local files are read, nothing is fetched");
      return false;
    }
    rest = slash == std::string::npos ? std::string() : rest.substr(slash);
  }
  std::string decoded;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      decoded.push_back(rest[i]);
      continue;
    }
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    // Both digits must lie inside the string, so "%4" at the end is malformed. "%20" gives 2 * 16
    // + 0 = 32, a space.
    int high = i + 2 < rest.size() ? hex(rest[i + 1]) : -1;
    int low = i + 2 < rest.size() ? hex(rest[i + 2]) : -1;
    if (high < 0 || low < 0 || (high == 0 && low == 0)) {
      diagnostic.Fail(VEKLoadCannotOpen, "a file: URI with a malformed or NUL percent escape");
      return false;
    }
    decoded.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  // "file:///C:/dir/f.xml" names the drive path "C:/dir/f.xml".
  if (decoded.size() >= 3 && decoded[0] == '/' && std::isalpha(static_cast<unsigned char>(decoded[1])) &&
      decoded[2] == ':') {
    decoded.erase(0, 1);
  }
  if (decoded.empty()) {
    diagnostic.Fail(VEKLoadCannotOpen, "a file: URI without a path");
    return false;
  }
  local = decoded;
  return true;
}

}  // namespace

bool VEKLocalPathOf(const std::u16string& path, std::string& localUtf8, VEKLoadDiagnostic& diagnostic) {
  return LocalPathOfBytes(VEKUtf16ToUtf8(path), localUtf8, diagnostic);
}

namespace {

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a directory";
  if (S_ISFIFO(mode)) return "it is a named pipe";
  if (S_ISCHR(mode)) return "it is a character device";
  if (S_ISBLK(mode)) return "it is a block device";
  if (S_ISSOCK(mode)) return "it is a socket";
  return "it is not a regular file";
}

}  // namespace

bool VEKCheckDescriptor(int fd, VEKInputKinds kinds, VEKLoadDiagnostic& diagnostic) {
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    diagnostic.Fail(VEKLoadCannotOpen, std::strerror(errno));
    return false;
  }
  // A directory is refused whatever the caller accepts; pipes, devices and sockets pass only with
  // VEKAnyReadable.
  if (S_ISDIR(st.st_mode) || (kinds != VEKAnyReadable && !S_ISREG(st.st_mode))) {
    diagnostic.Fail(VEKLoadNotRegularFile, KindOf(st.st_mode));
    return false;
  }
  return true;
}

int VEKOpenInput(const std::u16string& path, VEKInputKinds kinds, VEKLoadDiagnostic& diagnostic) {
  return VEKOpenInputBytes(VEKUtf16ToUtf8(path), kinds, diagnostic);
}

int VEKOpenInputBytes(const std::string& path, VEKInputKinds kinds, VEKLoadDiagnostic& diagnostic) {
  std::string local;
  if (!LocalPathOfBytes(path, local, diagnostic)) return -1;
  // An empty plain path has no scheme and so comes through the resolving step as a success; it is
  // caught here.
  if (local.empty()) {
    diagnostic.Fail(VEKLoadCannotOpen, "the path is empty");
    return -1;
  }
  // Without blocking: a named pipe that nobody writes would hold the open
  // for ever. The descriptor is checked, not the path, so nothing can be
  // swapped in between.
  int fd = ::open(local.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    diagnostic.Fail(VEKLoadCannotOpen, std::strerror(errno));
    return -1;
  }
  // The descriptor is still owned here until the check passes, so a refusal has to close it.
  if (!VEKCheckDescriptor(fd, kinds, diagnostic)) {
    ::close(fd);
    return -1;
  }
  // The caller now owns the descriptor and must close it; O_NONBLOCK is still set on it, so reads
  // from a pipe may return EAGAIN.
  return fd;
}
