#include "VEKReplaceFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

HRESULT FromErrno(int err) {
  return static_cast<HRESULT>(0x80070000u | (static_cast<unsigned>(err) & 0xFFFFu));
}

// A descriptor closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes now and gives close's errno, 0 when it went well.
  int Close() {
    int err = 0;
    if (fd_ >= 0 && ::close(fd_) != 0) err = errno;
    fd_ = -1;
    return err;
  }

 private:
  int fd_;
};

bool HasLoneSurrogate(const std::u16string& units) {
  for (size_t i = 0; i < units.size(); ++i) {
    char16_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return true;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name that path finally stands for once every symbolic link in its last
// component is followed, whether or not that name exists (a dangling link
// names the file to create). ELOOP after too many links.
bool FollowLinks(std::string& path, int& err) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) {
      err = errno;
      return false;
    }
    std::string next(target.data(), static_cast<size_t>(n));
    if (next.empty()) {
      err = ENOENT;
      return false;
    }
    path = next[0] == '/' ? next : DirectoryOf(path) + "/" + next;
  }
  err = ELOOP;
  return false;
}

// --- Names of the new files ---
//
// "." + up to 32 bytes of the target's name + "~" + 16 hexadecimal digits of a
// hash of the whole name + "~" + 12 random letters and digits + ".ebom-save":
// at most 73 bytes, so that a target of the longest name still has room for
// its new file; the hash ties a leftover to the target it was meant to
// replace, the random part makes the name unpredictable.

constexpr size_t kShownNameBytes = 32;
constexpr size_t kRandomChars = 12;
constexpr char kSuffix[] = ".ebom-save";
constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";

uint64_t NameHash(const std::string& name) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : name) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string TempPrefix(const std::string& name) {
  size_t shown = name.size() < kShownNameBytes ? name.size() : kShownNameBytes;
  // Cut before a UTF-8 continuation byte, so the shown part stays whole.
  while (shown > 0 && shown < name.size() && (static_cast<unsigned char>(name[shown]) & 0xC0) == 0x80) {
    --shown;
  }
  char hash[24];
  std::snprintf(hash, sizeof hash, "~%016llx~", static_cast<unsigned long long>(NameHash(name)));
  return "." + name.substr(0, shown) + hash;
}

bool IsTempNameOf(const std::string& entry, const std::string& prefix) {
  const size_t suffixLength = sizeof kSuffix - 1;
  if (entry.size() != prefix.size() + kRandomChars + suffixLength) return false;
  if (entry.compare(0, prefix.size(), prefix) != 0) return false;
  if (entry.compare(prefix.size() + kRandomChars, suffixLength, kSuffix) != 0) return false;
  for (size_t i = prefix.size(); i < prefix.size() + kRandomChars; ++i) {
    char c = entry[i];
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

bool RandomName(const std::string& prefix, std::string& name) {
  unsigned char bytes[kRandomChars];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<size_t>(n);
  }
  name = prefix;
  // The slight bias of the modulo is harmless for a name.
  for (unsigned char b : bytes) name.push_back(kAlphabet[b % (sizeof kAlphabet - 1)]);
  name += kSuffix;
  return true;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the new files that earlier saves of this target left when they died:
// only files of this target's name pattern, regular, of this user, with a
// single name, and that no live save holds locked. The lock is taken on the
// file that was opened, and the name is removed only while it still names
// that file.
void RemoveLeftovers(int directory, const std::string& prefix) {
  int listing = ::dup(directory);
  if (listing < 0) return;
  DIR* dir = ::fdopendir(listing);
  if (!dir) {
    ::close(listing);
    return;
  }
  std::vector<std::string> candidates;
  while (struct dirent* entry = ::readdir(dir)) {
    if (IsTempNameOf(entry->d_name, prefix)) candidates.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& name : candidates) {
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    Descriptor fd(::openat(directory, name.c_str(), O_RDONLY | flags));
    if (!fd.Valid() && errno == EACCES) fd.Reset(::openat(directory, name.c_str(), O_WRONLY | flags));
    if (!fd.Valid()) continue;
    struct stat opened;
    if (::fstat(fd.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid() ||
        opened.st_nlink != 1) {
      continue;
    }
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) continue;  // a live save
    struct stat named;
    if (::fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(opened, named)) {
      ::unlinkat(directory, name.c_str(), 0);
    }
  }
}

// --- The saves under way ---
//
// A fixed table of the new files that exist under their temporary names, read
// by VEKRemoveUnfinishedSaves from a signal handler: a slot is claimed and
// given back through its state alone, so that neither side takes a lock.

enum SlotState { kFree, kFilling, kListed, kRemoving, kRemoved };

struct UnfinishedSave {
  std::atomic<int> state{kFree};
  int directory = -1;
  char name[NAME_MAX + 1] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the states");

constexpr size_t kListedSaves = 16;
UnfinishedSave gUnfinished[kListedSaves];

// Lists a new file (name in directory, a descriptor that outlives this
// object) for the time this object lives; with every slot taken, the file
// goes unlisted.
class ListedSave {
 public:
  ListedSave(int directory, const std::string& name) {
    if (name.size() > NAME_MAX) return;
    for (UnfinishedSave& slot : gUnfinished) {
      int free = kFree;
      if (!slot.state.compare_exchange_strong(free, kFilling)) continue;
      slot.directory = directory;
      name.copy(slot.name, name.size());
      slot.name[name.size()] = '\0';
      slot.state.store(kListed);
      slot_ = &slot;
      return;
    }
  }
  ~ListedSave() {
    if (!slot_) return;
    int listed = kListed;
    // A handler that took the slot is waited for: it still uses the
    // directory's descriptor.
    if (!slot_->state.compare_exchange_strong(listed, kFilling)) {
      while (slot_->state.load() == kRemoving) ::sched_yield();
    }
    slot_->state.store(kFree);
  }
  ListedSave(const ListedSave&) = delete;
  ListedSave& operator=(const ListedSave&) = delete;

 private:
  UnfinishedSave* slot_ = nullptr;
};

// Holds back every signal that can be held for the time it lives, in the
// calling thread; one that came meanwhile is handled when it ends.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    held_ = ::pthread_sigmask(SIG_BLOCK, &all, &previous_) == 0;
  }
  ~SignalsHeld() {
    if (held_) ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
  bool held_ = false;
};

// Creates the new file in directory, exclusively and locked; its name in name.
HRESULT CreateTempFile(int directory, const std::string& prefix, mode_t mode, Descriptor& fd,
                       std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!RandomName(prefix, name)) return FromErrno(errno);
    fd.Reset(::openat(directory, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd.Valid()) {
      if (errno == EEXIST) continue;
      return FromErrno(errno);
    }
    // Between the creation and the lock, a cleanup of another save may have
    // taken the file for a leftover: then start again under a new name.
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) continue;
    struct stat opened;
    struct stat named;
    if (::fstat(fd.Get(), &opened) == 0 &&
        ::fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(opened, named)) {
      return S_OK;
    }
  }
  fd.Reset();
  return FromErrno(EEXIST);
}

HRESULT ReplaceRegularFile(const std::string& target, const struct stat* previous,
                           const std::function<HRESULT(int)>& write) {
  const std::string name = NameOf(target);
  if (name.empty() || name == "." || name == "..") return FromErrno(EISDIR);
  if (name.size() > NAME_MAX) return FromErrno(ENAMETOOLONG);
  Descriptor directory(::open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory.Valid()) return FromErrno(errno);

  const std::string prefix = TempPrefix(name);
  RemoveLeftovers(directory.Get(), prefix);

  // A replaced file's permissions are set once the text is in; until then
  // the new file is readable by its owner only.
  Descriptor fd;
  std::string tempName;
  // Listed until after the rename; a handler that comes later finds the
  // name gone and removes nothing. Signals wait while the file is made and
  // listed, so that none finds it made but not yet listed.
  std::optional<ListedSave> listed;
  HRESULT r;
  {
    SignalsHeld held;
    r = CreateTempFile(directory.Get(), prefix, previous ? 0600 : 0666, fd, tempName);
    if (SUCCEEDED(r)) listed.emplace(directory.Get(), tempName);
  }
  if (FAILED(r)) return r;

  r = write(fd.Get());
  if (SUCCEEDED(r) && previous) {
    // Owner and group where the process may set them (a chown may clear the
    // set-id bits, so the mode comes after it).
    if (::fchown(fd.Get(), previous->st_uid, previous->st_gid) != 0) {
      (void)::fchown(fd.Get(), static_cast<uid_t>(-1), previous->st_gid);
    }
    if (::fchmod(fd.Get(), previous->st_mode & 07777) != 0) r = FromErrno(errno);
  }
  if (SUCCEEDED(r) && ::fsync(fd.Get()) != 0) r = FromErrno(errno);
  // The lock is held until the new file has its final name, so no cleanup
  // can take it for a leftover.
  if (SUCCEEDED(r) && ::renameat(directory.Get(), tempName.c_str(), directory.Get(), name.c_str()) != 0) {
    r = FromErrno(errno);
  }
  if (FAILED(r)) {
    ::unlinkat(directory.Get(), tempName.c_str(), 0);
    return r;
  }
  // The rename is durable once the directory is; a file system that cannot
  // flush a directory (EINVAL) has nothing more to offer.
  if (::fsync(directory.Get()) != 0 && errno != EINVAL && errno != EROFS) return FromErrno(errno);
  fd.Close();  // flushed above: a close failure can lose nothing any more
  return S_OK;
}

}  // namespace

void VEKRemoveUnfinishedSaves() {
  for (UnfinishedSave& slot : gUnfinished) {
    int listed = kListed;
    if (!slot.state.compare_exchange_strong(listed, kRemoving)) continue;
    const int saved = errno;
    ::unlinkat(slot.directory, slot.name, 0);
    errno = saved;
    slot.state.store(kRemoved);
  }
}

HRESULT VEKReplaceFile(const VEKUnicodeString& path, const std::function<HRESULT(int descriptor)>& write) {
  if (path.IsEmpty() || HasLoneSurrogate(path.Units())) return FromErrno(path.IsEmpty() ? ENOENT : EILSEQ);
  return VEKReplaceFileBytes(path.ConvertToChar(), write);
}

HRESULT VEKReplaceFileBytes(const std::string& path, const std::function<HRESULT(int descriptor)>& write) {
  if (path.empty() || path.find('\0') != std::string::npos) return FromErrno(path.empty() ? ENOENT : EILSEQ);
  std::string target = path;
  if (target.back() == '/') return FromErrno(EISDIR);

  // Opened without creating and without blocking, to see what the target is:
  // a named pipe without reader fails at once here instead of waiting.
  Descriptor fd(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.Valid()) {
    if (errno != ENOENT) return FromErrno(errno);
    // Absent, or a dangling link: the file is created where the link points.
    int err = 0;
    if (!FollowLinks(target, err)) return FromErrno(err);
    return ReplaceRegularFile(target, nullptr, write);
  }
  struct stat st;
  if (::fstat(fd.Get(), &st) != 0) return FromErrno(errno);
  if (S_ISREG(st.st_mode)) {
    fd.Reset();
    int err = 0;
    if (!FollowLinks(target, err)) return FromErrno(err);
    return ReplaceRegularFile(target, &st, write);
  }
  if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode)) return FromErrno(ENODEV);
  // A pipe or a device is written in place, with blocking writes.
  int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return FromErrno(errno);
  HRESULT r = write(fd.Get());
  int closeErr = fd.Close();
  if (SUCCEEDED(r) && closeErr != 0) r = FromErrno(closeErr);
  return r;
}
