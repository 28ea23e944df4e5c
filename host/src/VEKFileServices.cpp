/*
 * Wraps POSIX file access, path clean-up and environment settings behind the framework's own
 * calls. File handles are descriptors shifted up by one, so VEKFOpen or VEKFHandleOfDescriptor
 * must supply the value that VEKFWrite and VEKFClose shift back. System errors are returned as
 * HRESULT values that carry errno.
 */
#include "VEKFileServices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Puts errno in the low 16 bits under a fixed failure prefix: ENOENT, which is 2, becomes
// 0x80070002.
HRESULT FromErrno(int err) {
  return static_cast<HRESULT>(0x80070000u | (static_cast<unsigned>(err) & 0xFFFFu));
}

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// Root part of a path that is absolute in the host's terms ("/", "\\", "C:\",
// "C:/"), or 0 when it is relative. Returns the length of the root.
size_t AbsoluteRootLength(const std::u16string& p) {
  if (p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\') return 2;
  if (!p.empty() && p[0] == u'/') return 1;
  if (p.size() >= 3 && ((p[0] >= u'A' && p[0] <= u'Z') || (p[0] >= u'a' && p[0] <= u'z')) &&
      p[1] == u':' && IsSeparator(p[2])) {
    return 3;
  }
  return 0;
}

}  // namespace

HRESULT VEKFOpen(const VEKUnicodeString& path, const char* mode, unsigned int* handle) {
  if (!handle || !mode || path.IsEmpty()) return FromErrno(EINVAL);
  int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
  if (std::strchr(mode, 'r') && !std::strchr(mode, '+')) flags = O_RDONLY | O_CLOEXEC;
  if (std::strchr(mode, 'a')) flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
  int fd = ::open(path.ConvertToChar(), flags, 0666);
  if (fd < 0) return FromErrno(errno);
  *handle = static_cast<unsigned int>(fd) + 1;  // 0 stays "no file"
  return S_OK;
}

HRESULT VEKFWrite(unsigned int handle, const void* bytes, unsigned int count,
                  unsigned int* written) {
  if (written) *written = 0;
  if (handle == 0) return FromErrno(EBADF);
  int fd = static_cast<int>(handle - 1);
  const char* p = static_cast<const char*>(bytes);
  unsigned int done = 0;
  // One write may take fewer bytes than offered, so the loop resumes at p + done: if 6 of 10 bytes
  // go out, the next call offers the remaining 4. An interrupted call is repeated, and on a real
  // error written tells how much had already gone out.
  while (done < count) {
    ssize_t n = ::write(fd, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (written) *written = done;
      return FromErrno(errno);
    }
    done += static_cast<unsigned int>(n);
  }
  if (written) *written = done;
  return S_OK;
}

unsigned int VEKFHandleOfDescriptor(int descriptor) {
  return descriptor < 0 ? 0 : static_cast<unsigned int>(descriptor) + 1;
}

HRESULT VEKFClose(unsigned int handle) {
  if (handle == 0) return FromErrno(EBADF);
  if (::close(static_cast<int>(handle - 1)) != 0) return FromErrno(errno);
  return S_OK;
}

// Works on the text alone: it does not look at the file or follow links, so the path need not
// exist. For example, "/a/./b/../c" keeps a, skips the dot, keeps b, drops b again at the two dots
// and ends as "/a/c". The result is allocated with new and handed to the caller.
HRESULT VEKGetRealPath(const VEKUnicodeString& path, VEKUnicodeString** out, int /*flag*/) {
  if (!out) return E_FAIL;
  *out = nullptr;
  const std::u16string& in = path.Units();
  if (in.empty() || in.find(u'\0') != std::u16string::npos) return E_FAIL;

  size_t rootLen = AbsoluteRootLength(in);
  std::u16string joined;  // a relative path after the current directory
  if (rootLen == 0) {
    std::vector<char> cwd(4096);
    while (!::getcwd(cwd.data(), cwd.size())) {
      // ERANGE means the buffer is too small, so it is doubled and the call repeated; other errors
      // end the search.
      if (errno != ERANGE) return E_FAIL;
      cwd.resize(cwd.size() * 2);
    }
    joined = VEKUtf8ToUtf16(cwd.data());
    // The directory "/" already ends in a separator, and a second one is not wanted.
    if (joined.empty() || !IsSeparator(joined.back())) joined.push_back(u'/');
    joined += in;
    rootLen = AbsoluteRootLength(joined);
  }
  const std::u16string& full = joined.empty() ? in : joined;

  // Fold "." and ".." segments after the root; each kept segment keeps the
  // separator that followed it, so separators stay as they were. A segment
  // is its place in full (the export resolves a path or two per instance).
  struct Segment {
    size_t at;
    size_t size;
    char16_t separator;  // 0 at the end
  };
  std::vector<Segment> kept;
  size_t i = rootLen;
  while (i < full.size()) {
    size_t j = i;
    while (j < full.size() && !IsSeparator(full[j])) ++j;
    const Segment seg{i, j - i, j < full.size() ? full[j] : char16_t(0)};
    const bool dot = seg.size == 1 && full[i] == u'.';
    const bool dotDot = seg.size == 2 && full[i] == u'.' && full[i + 1] == u'.';
    if (dotDot) {
      // At the root there is nothing left to drop, so "/../a" becomes "/a".
      if (!kept.empty()) kept.pop_back();
    } else if (!dot && !(seg.size == 0 && seg.separator != 0)) {
      kept.push_back(seg);
    }
    i = j + 1;
  }
  std::u16string result;
  result.reserve(full.size());
  result.assign(full, 0, rootLen);
  for (size_t k = 0; k < kept.size(); ++k) {
    result.append(full, kept[k].at, kept[k].size);
    // Separators go only between segments, so a trailing one is lost: "/a/b/" gives "/a/b".
    if (k + 1 < kept.size()) result.push_back(kept[k].separator ? kept[k].separator : u'/');
  }
  *out = new (std::nothrow) VEKUnicodeString(std::move(result));
  return *out ? S_OK : E_FAIL;
}

const char* VEKGetEnv(const char* name) { return name ? std::getenv(name) : nullptr; }

char* VEKSysStrtok(char* text, const char* delimiters, char** context) {
  return ::strtok_r(text, delimiters, context);
}

namespace {
int g_developmentStage = -1;  // -1: not decided yet
}

// The environment is read at most once, and not at all if VEKSetDevelopmentStage ran first. Text
// that atoi reads as 0, such as a plain word, means off.
int VEKDevelopmentStage(int /*reserved*/) {
  if (g_developmentStage < 0) {
    const char* v = std::getenv("VEK_DEVELOPMENT_STAGE");
    g_developmentStage = (v && std::atoi(v) != 0) ? 1 : 0;
  }
  return g_developmentStage;
}

void VEKSetDevelopmentStage(int on) { g_developmentStage = on ? 1 : 0; }
