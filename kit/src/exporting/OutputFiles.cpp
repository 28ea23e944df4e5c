#include "ebomkit/OutputFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "VEKFileServices.h"
#include "VEKReplaceFile.h"
#include "VEKUnicodeString.h"
#include "ebomkit/ReadingInput.h"
#include "ebomkit/ToolError.h"

namespace ebomkit {
namespace {

namespace fs = std::filesystem;

std::string Resolved(const std::string& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) return path;
  fs::path resolved = fs::weakly_canonical(absolute, ec);
  return ec ? absolute.lexically_normal().string() : resolved.string();
}

int ErrnoOf(HRESULT hr) {
  const auto code = static_cast<unsigned>(hr);
  return (code & 0xFFFF0000u) == 0x80070000u ? static_cast<int>(code & 0xFFFFu) : 0;
}

bool IsUtf8(const std::string& path) { return VEKUtf16ToUtf8(VEKUtf8ToUtf16(path)) == path; }

// --- The temporary directories of "-" ---

constexpr char kOutputName[] = "output.xml";
constexpr char kDirectoryPrefix[] = "ebom-";
// mkdtemp's part of the name.
constexpr size_t kRandomChars = 6;
// A leftover is removed only when nothing changed in it for this long: the
// process of the pid in its name may have made it a moment ago in another
// pid namespace that shares the temporary directory, before taking its lock.
constexpr std::time_t kLeftoverAgeSeconds = 10;

// The directories a signal handler removes: a fixed table, a slot listed only
// once it is filled, so that the handler reads it without a lock.
struct ListedDirectory {
  std::atomic<bool> listed{false};
  int descriptor = -1;
  char path[PATH_MAX] = {};
};
ListedDirectory gListed[4];

int ListDirectory(const std::string& path, int descriptor) {
  if (descriptor < 0 || path.size() >= PATH_MAX) return -1;
  for (size_t i = 0; i < std::size(gListed); ++i) {
    ListedDirectory& slot = gListed[i];
    if (slot.listed.load()) continue;
    slot.descriptor = descriptor;
    path.copy(slot.path, path.size());
    slot.path[path.size()] = '\0';
    slot.listed.store(true);
    return static_cast<int>(i);
  }
  return -1;
}

// The pid in the name of a directory of an earlier run, "ebom-PID-XXXXXX";
// 0 for any other name.
pid_t PidOfLeftover(const std::string& name) {
  const size_t prefix = sizeof kDirectoryPrefix - 1;
  if (name.compare(0, prefix, kDirectoryPrefix) != 0) return 0;
  const size_t dash = name.find('-', prefix);
  if (dash == std::string::npos || dash == prefix || dash - prefix > 9 || name[prefix] == '0') return 0;
  if (name.size() != dash + 1 + kRandomChars) return 0;
  long pid = 0;
  for (size_t i = prefix; i < dash; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  for (size_t i = dash + 1; i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return 0;
  }
  return static_cast<pid_t>(pid);
}

std::vector<std::string> EntriesOf(int directory) {
  std::vector<std::string> names;
  int listing = ::dup(directory);
  if (listing < 0) return names;
  DIR* dir = ::fdopendir(listing);
  if (!dir) {
    ::close(listing);
    return names;
  }
  while (struct dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      names.emplace_back(entry->d_name);
    }
  }
  ::closedir(dir);
  return names;
}

// Removes the directories that runs killed outright (SIGKILL, a crash) left
// in base: only those named as this tool names them, that are directories
// (not links) of this user, whose process is gone, that did not change for a
// while and that no process holds locked; in them only what is not a
// directory, and then the directory once it is empty.
void RemoveLeftovers(const std::string& base) {
  const int parent = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return;
  const std::time_t now = std::time(nullptr);
  for (const std::string& name : EntriesOf(parent)) {
    const pid_t pid = PidOfLeftover(name);
    if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened;
    if (::fstat(fd, &opened) == 0 && S_ISDIR(opened.st_mode) && opened.st_uid == ::geteuid() &&
        now - opened.st_mtime >= kLeftoverAgeSeconds && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      for (const std::string& entry : EntriesOf(fd)) {
        struct stat st;
        if (::fstatat(fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) {
          ::unlinkat(fd, entry.c_str(), 0);
        }
      }
      struct stat named;
      if (::fstatat(parent, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
          named.st_ino == opened.st_ino) {
        ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
      }
    }
    ::close(fd);
  }
  ::close(parent);
}

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Async-signal-safe: system calls on what the tables hold, nothing else.
void RemoveTemporariesAndEnd(int number) {
  VEKRemoveUnfinishedSaves();
  for (ListedDirectory& slot : gListed) {
    if (!slot.listed.load()) continue;
    ::unlinkat(slot.descriptor, kOutputName, 0);
    ::rmdir(slot.path);
  }
  // Blocked while this handler runs, the signal comes again on its return,
  // now with the default action.
  ::signal(number, SIG_DFL);
  ::raise(number);
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  if (a == "-" || b == "-") return a == b;
  struct stat sa {};
  struct stat sb {};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  return Resolved(a) == Resolved(b);
}

void RefuseSharedFiles(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs) {
  for (size_t i = 0; i < outputs.size(); ++i) {
    for (size_t j = i + 1; j < outputs.size(); ++j) {
      if (outputs[j].path == "-" && outputs[i].path == "-") {
        throw ToolError(outputs[i].role + " and " + outputs[j].role +
                            " cannot both go to standard output, so nothing was written",
                        kExitUsage);
      }
      if (SameFile(outputs[i].path, outputs[j].path)) {
        throw ToolError(outputs[j].path + ": " + outputs[i].role + " and " + outputs[j].role +
                            " name the same file; one would overwrite the other, so nothing was written",
                        kExitUsage);
      }
    }
    for (const NamedFile& input : inputs) {
      // "-" as input is standard input, never the same as an output.
      if (input.path != "-" && SameFile(outputs[i].path, input.path)) {
        throw ToolError(outputs[i].path + ": " + outputs[i].role + " is " + input.role +
                            "; writing it would destroy what is read, so nothing was written",
                        kExitUsage);
      }
    }
  }
}

std::string ResultReason(HRESULT hr) {
  if (const int err = ErrnoOf(hr)) return std::strerror(err);
  if (hr == E_NOTIMPL) return "not implemented";
  return "general failure";
}

std::string SaveFailureReason(const std::string& path, HRESULT hr) {
  const int err = ErrnoOf(hr);
  struct stat st;
  if (err != 0 && ::stat(path.c_str(), &st) == 0) {
    if (S_ISFIFO(st.st_mode) && err == ENXIO) return "it is a named pipe that no process is reading";
    if (S_ISSOCK(st.st_mode)) return "it is a socket, not a file";
    if (S_ISDIR(st.st_mode)) return "it is a directory";
    if (err == ENODEV) return "it is neither a regular file, a pipe nor a character device";
  }
  return ResultReason(hr);
}

void RequireUtf8Name(const std::string& path, const std::string& what) {
  if (!IsUtf8(path)) {
    throw ToolError(ShownPath(path) + ": the " + what + " name is not valid UTF-8; only UTF-8 file names can be written");
  }
}

void SaveWholeFile(const std::string& path, const std::string& what, const std::string& bytes) {
  RequireUtf8Name(path, what);
  HRESULT saved = VEKReplaceFile(VEKUnicodeString(VEKUtf8ToUtf16(path)), [&bytes](int descriptor) -> HRESULT {
    const unsigned int handle = VEKFHandleOfDescriptor(descriptor);
    constexpr size_t kPiece = size_t(1) << 30;
    for (size_t at = 0; at < bytes.size(); at += kPiece) {
      const auto count = static_cast<unsigned int>(std::min(kPiece, bytes.size() - at));
      HRESULT r = VEKFWrite(handle, bytes.data() + at, count, nullptr);
      if (FAILED(r)) return r;
    }
    return S_OK;
  });
  if (FAILED(saved)) throw ToolError(ShownPath(path) + ": cannot write: " + SaveFailureReason(path, saved));
}

OutputTarget::OutputTarget(const std::string& name) : path_(name) {
  // A name that is not UTF-8 cannot pass through the module's writers, whose
  // paths are text: the file is written in the temporary directory, as for
  // "-", and Deliver saves it under its name, byte for byte.
  if (name != "-" && IsUtf8(name)) return;
  if (name != "-") final_ = name;
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  RemoveLeftovers(base.string());
  // The cleanup signals wait while the directory is made and listed, so
  // that none finds it made but not yet listed.
  sigset_t cleanup;
  sigset_t previous;
  sigemptyset(&cleanup);
  for (int number : kCleanupSignals) sigaddset(&cleanup, number);
  const bool held = ::pthread_sigmask(SIG_BLOCK, &cleanup, &previous) == 0;
  struct Release {
    bool held;
    const sigset_t& previous;
    ~Release() {
      if (held) ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
  } release{held, previous};
  std::string pattern =
      (base / (kDirectoryPrefix + std::to_string(::getpid()) + "-" + std::string(kRandomChars, 'X'))).string();
  if (!::mkdtemp(pattern.data())) {
    throw ToolError(std::string("cannot make a temporary file for standard output: ") + std::strerror(errno));
  }
  dir_ = pattern;
  path_ = dir_ + "/" + kOutputName;
  // The lock goes with the process, however it ends: a later run takes the
  // directory for a leftover only when no process holds it.
  lock_ = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock_ >= 0) ::flock(lock_, LOCK_EX | LOCK_NB);
  listed_ = ListDirectory(dir_, lock_);
}

OutputTarget::~OutputTarget() {
  if (dir_.empty()) return;
  std::error_code ec;
  fs::remove_all(dir_, ec);
  // Removed first, unlisted then: a signal in between finds nothing to do.
  if (listed_ >= 0) gListed[listed_].listed.store(false);
  if (lock_ >= 0) ::close(lock_);
}

std::string OutputTarget::Name() const {
  return !final_.empty() ? ShownPath(final_) : IsStandardOutput() ? "standard output" : path_;
}

void OutputTarget::Deliver(std::ostream& out) const {
  if (!final_.empty()) {
    // Through the one safe save, as every file of the tool.
    const int written = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (written < 0) throw ToolError(Name() + ": nothing was written");
    HRESULT saved = VEKReplaceFileBytes(final_, [written](int descriptor) -> HRESULT {
      const unsigned int handle = VEKFHandleOfDescriptor(descriptor);
      std::vector<char> buffer(size_t(1) << 20);
      for (;;) {
        const ssize_t got = ::read(written, buffer.data(), buffer.size());
        if (got == 0) return S_OK;
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return static_cast<HRESULT>(0x80070000u | static_cast<unsigned>(errno));  // as the module's saves
        HRESULT r = VEKFWrite(handle, buffer.data(), static_cast<unsigned int>(got), nullptr);
        if (FAILED(r)) return r;
      }
    });
    ::close(written);
    if (FAILED(saved)) throw ToolError(Name() + ": cannot write: " + SaveFailureReason(final_, saved));
    return;
  }
  if (!IsStandardOutput()) return;
  std::ifstream in(path_, std::ios::binary);
  if (!in) throw ToolError("standard output: nothing was written");
  if (in.peek() != std::ifstream::traits_type::eof()) out << in.rdbuf();
  out.flush();
  if (!out) throw ToolError("cannot write to standard output");
}

void RemoveTemporaryFilesOnSignals() {
  for (int number : kCleanupSignals) {
    struct sigaction current {};
    if (::sigaction(number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndEnd;
    // One cleanup at a time: the others wait until it has ended the tool.
    sigemptyset(&action.sa_mask);
    for (int other : kCleanupSignals) sigaddset(&action.sa_mask, other);
    ::sigaction(number, &action, nullptr);
  }
}

}  // namespace ebomkit
