// A save that fails must say so and leave the previous file exactly as it was:
// a partly written file under the target's name would destroy the user's last
// good export. The refusals use paths that fail for root too (the tests run as
// root in CI, where permission bits stop nothing).
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "VEKComponentModel.h"
#include "VEKExportInterfaces.h"
#include "VEKIsolatedRun.h"
#include "VEKOrbXMLDataFileGeneration.h"
#include "VEKPexXMLFactory.h"
#include "VEKReplaceFile.h"
#include "VEKTestFiles.h"
#include "VEKUnicodeString.h"

namespace {

constexpr int kWatchdogSeconds = 60;
// Entries each saver writes: enough text to pass the file size limit of the
// half-way case many times over.
constexpr int kEntries = 200;
// The file size limit of the half-way case, in bytes: the save's first
// kilobyte goes through, the rest fails.
constexpr rlim_t kFileSizeLimit = 1000;

template <class I>
I* Interface(VEKBaseUnknown* component, const VEKIID& iid) {
  void* p = nullptr;
  return component && SUCCEEDED(component->QueryInterface(iid, &p)) ? static_cast<I*>(p) : nullptr;
}

VEKBaseUnknown* NewExportComponent() {
  if (CORVANE_KBX2_INTERNAL_VEKORBXML() != 1) return nullptr;
  const VEKMetaClass* meta = VEKDictionary::FindComponentByTypeName("OrbXMLFactory");
  VEKTieCreator make = meta ? VEKDictionary::FindCreator(meta, IID_VEKICreateInstance) : nullptr;
  return make ? make(nullptr, nullptr) : nullptr;
}

HRESULT SaveExport(const std::string& path, int entries) {
  VEKBaseUnknown* component = NewExportComponent();
  auto* links = Interface<VEKIExportDocumentLinks>(component, IID_VEKIExportDocumentLinks);
  auto* persistent = Interface<VEKITXIPersistent>(component, IID_VEKITXIPersistent);
  HRESULT r = E_FAIL;
  if (links && persistent) {
    int found = 0;
    for (int i = 0; i < entries; ++i) {
      VEKUnicodeString doc(("/p/part" + std::to_string(i) + ".VEKPart").c_str());
      links->AddPartDocument(doc, &found, nullptr, nullptr, nullptr);
    }
    r = persistent->Save(VEKUnicodeString(path.c_str()));
  }
  if (links) links->Release();
  if (persistent) persistent->Release();
  if (component) component->Release();
  return r;
}

HRESULT SaveTechObjects(const std::string& path, int entries) {
  VEKBaseUnknown* component = NewExportComponent();
  auto* tech = Interface<VEKIExportTechObject>(component, IID_VEKIExportTechObject);
  HRESULT r = E_FAIL;
  if (tech && tech->OpenTechObjectDocument(VEKUnicodeString()) == S_OK) {
    for (int i = 0; i < entries; ++i) {
      VEKUnicodeString id(("AO" + std::to_string(i)).c_str());
      tech->AddAppObject(id, id, VEKUnicodeString("VEKTarnexCoorSys"), nullptr, nullptr);
    }
    r = tech->SaveTechObjectDocument(VEKUnicodeString(path.c_str()));
  }
  if (tech) tech->Release();
  if (component) component->Release();
  return r;
}

HRESULT SaveDataFile(const std::string& path, int entries) {
  VEKOrbXMLDataFileGeneration generator;
  if (generator.CreateDocument() != S_OK) return E_FAIL;
  for (int i = 0; i < entries; ++i) {
    generator.AddDocument(("/p/part" + std::to_string(i) + ".VEKPart").c_str());
    generator.AddAttribute("OriginalVolume", "1.25");
  }
  return generator.SaveDocument(path.c_str());
}

#ifdef EBOM_TOOL_PATH
// The page of an export file of that many entries, made once per size in a
// directory of its own, so that the tests' directories hold only what the
// saves write.
std::vector<std::string> ReportCommand(const std::string& path, int entries) {
  static VEKScratchDir inputs;
  const std::string input = inputs / ("export-" + std::to_string(entries) + ".xml");
  if (!VEKFileExists(input) && SaveExport(input, entries) != S_OK) return {};
  return {EBOM_TOOL_PATH, "report", input, "-o", path};
}
#endif

// A save of the module, called in the process, or a command of the tool that
// writes a file, run in place of the process.
struct Saver {
  const char* name;
  HRESULT (*save)(const std::string& path, int entries);
  const char* head;  // how a saved file begins
  // The tool's command line; made before the child starts, as it may write
  // the command's input.
  std::vector<std::string> (*command)(const std::string& path, int entries) = nullptr;
};
const Saver kSavers[] = {
    {"Save", SaveExport, "<?xml"},
    {"SaveTechObjectDocument", SaveTechObjects, "<?xml"},
    {"SaveDocument", SaveDataFile, "<?xml"},
#ifdef EBOM_TOOL_PATH
    {"ToolReport", nullptr, "<!DOCTYPE html>", ReportCommand},
#endif
};

const std::string kPrevious = "previous export: the user's last good file\n";

// In a child: the save's exit code, 0 when it reported failure and 1 on
// success; a command of the tool replaces the child (and exits 0 on success),
// with its messages dropped and the page's time fixed.
int SaveHere(const Saver& saver, const std::vector<std::string>& command, const std::string& path, int entries) {
  if (!saver.command) return FAILED(saver.save(path, entries)) ? 0 : 1;
  if (command.empty()) return kIsolatedHarness;
  const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (devnull < 0 || ::dup2(devnull, STDERR_FILENO) < 0) return kIsolatedHarness;
  ::setenv("SOURCE_DATE_EPOCH", "0", 1);
  std::vector<char*> argv;
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  return kIsolatedHarness;
}

// Runs the save in a child after setup (false when the child could not set
// itself up); the outcome's code is 0 when the save reported failure, 1 when
// it reported success, for the module's saves and the tool's alike.
VEKIsolatedOutcome RunSave(const Saver& saver, const std::string& path, int entries,
                           const std::function<bool()>& setup) {
  const std::vector<std::string> command = saver.command ? saver.command(path, entries) : std::vector<std::string>();
  VEKIsolatedOutcome o = VEKRunIsolated(
      [&] {
        if (setup && !setup()) return static_cast<int>(kIsolatedHarness);
        return SaveHere(saver, command, path, entries);
      },
      kWatchdogSeconds);
  if (saver.command && o.finished && !o.signaled && (o.code == 0 || o.code == 1)) o.code = 1 - o.code;
  return o;
}

// Runs the save in a child, so that a file size limit stays there.
VEKIsolatedOutcome SaveInChild(const Saver& saver, const std::string& path, bool limitFileSize) {
  return RunSave(saver, path, kEntries, [limitFileSize] {
    if (!limitFileSize) return true;
    // SIGXFSZ ignored: the write then fails with EFBIG, for root too.
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = {kFileSizeLimit, kFileSizeLimit};
    return ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  });
}

class NothingLost : public ::testing::TestWithParam<size_t> {
 protected:
  const Saver& saver() const { return kSavers[GetParam()]; }
  VEKScratchDir dir_;
};

TEST_P(NothingLost, SaveReplacesThePreviousFile) {
  std::string path = dir_ / "out.xml";
  VEKWriteWholeFile(path, kPrevious);
  VEKIsolatedOutcome o = SaveInChild(saver(), path, false);
  ASSERT_TRUE(o.finished && !o.signaled) << o.Describe();
  EXPECT_EQ(o.code, 1) << "the save reported failure";
  std::string now = VEKReadWholeFile(path);
  EXPECT_EQ(now.rfind(saver().head, 0), 0u) << now.substr(0, 200);
  EXPECT_GT(now.size(), kFileSizeLimit) << "the fixture must outgrow the half-way limit";
}

TEST_P(NothingLost, WriteFailingHalfWayKeepsThePreviousFile) {
  std::string path = dir_ / "out.xml";
  VEKWriteWholeFile(path, kPrevious);
  VEKIsolatedOutcome o = SaveInChild(saver(), path, true);
  ASSERT_TRUE(o.finished && !o.signaled) << o.Describe();
  EXPECT_EQ(o.code, 0) << "a save cut short by the file size limit reported success";
  EXPECT_EQ(VEKReadWholeFile(path), kPrevious);
}

TEST_P(NothingLost, RefusedPathsAreReportedAndChangeNothing) {
  // A directory as the target, with a file inside that must stay.
  std::string asDir = dir_ / "folder.xml";
  ASSERT_EQ(::mkdir(asDir.c_str(), 0755), 0);
  VEKWriteWholeFile(asDir + "/keep.txt", kPrevious);
  // A target in a directory that does not exist.
  std::string missing = dir_ / "no-such-directory/out.xml";

  for (const std::string& path : {asDir, missing, std::string("/dev/full")}) {
    SCOPED_TRACE(path);
    VEKIsolatedOutcome o = SaveInChild(saver(), path, false);
    ASSERT_TRUE(o.finished && !o.signaled) << o.Describe();
    EXPECT_EQ(o.code, 0) << "the save reported success";
  }
  struct stat st {};
  ASSERT_EQ(::stat(asDir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(VEKReadWholeFile(asDir + "/keep.txt"), kPrevious);
  EXPECT_FALSE(VEKFileExists(dir_ / "no-such-directory"));
}

// The entries of dir that are neither in before nor the target.
std::set<std::string> NewEntries(const std::string& dir, const std::set<std::string>& before) {
  std::set<std::string> added;
  for (const std::string& n : VEKEntryNames(dir)) {
    if (!before.count(n)) added.insert(n);
  }
  return added;
}

// A save that dies half-way through writing, as a crash does: the file size
// limit kills the child with SIGXFSZ in the middle of its writes.
VEKIsolatedOutcome CrashInChild(const Saver& saver, const std::string& path) {
  return RunSave(saver, path, kEntries, [] {
    struct rlimit none = {0, 0};
    struct rlimit small = {kFileSizeLimit, kFileSizeLimit};
    ::signal(SIGXFSZ, SIG_DFL);
    return ::setrlimit(RLIMIT_CORE, &none) == 0 && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  });
}

// Crashes a save of path and gives the one file it left behind.
std::string LeftoverOfCrash(const Saver& saver, const std::string& dir, const std::string& path) {
  std::set<std::string> before = VEKEntryNames(dir);
  VEKIsolatedOutcome o = CrashInChild(saver, path);
  EXPECT_TRUE(o.signaled && o.signal == SIGXFSZ) << o.Describe();
  std::set<std::string> left = NewEntries(dir, before);
  EXPECT_EQ(left.size(), 1u) << "a crashed save leaves its one new file";
  return left.empty() ? std::string() : *left.begin();
}

TEST_P(NothingLost, CrashLeftoversAreRemovedByTheNextSaveOfTheSameTargetOnly) {
  const std::string target = dir_ / "out.xml";
  VEKWriteWholeFile(target, kPrevious);
  VEKWriteWholeFile(dir_ / "other.xml", kPrevious);
  const std::string crashed = LeftoverOfCrash(saver(), dir_.Path(), target);
  const std::string live = LeftoverOfCrash(saver(), dir_.Path(), target);
  const std::string otherTargets = LeftoverOfCrash(saver(), dir_.Path(), dir_ / "other.xml");
  ASSERT_FALSE(crashed.empty() || live.empty() || otherTargets.empty());
  EXPECT_EQ(VEKReadWholeFile(target), kPrevious) << "a crash must not touch the target";
  EXPECT_LT(crashed.size(), 80u) << crashed;

  // Files of other programs, some named like a leftover of this target: a
  // link, a file with a second name, a longer name.
  std::string lookalike = crashed;
  char& c = lookalike[lookalike.size() - 12];
  c = c == 'a' ? 'b' : 'a';
  std::string lookalike2 = lookalike;
  char& c2 = lookalike2[lookalike2.size() - 13];
  c2 = c2 == 'a' ? 'b' : 'a';
  VEKWriteWholeFile(dir_ / "precious", kPrevious);
  ASSERT_EQ(::symlink("precious", (dir_ / lookalike).c_str()), 0);
  ASSERT_EQ(::link((dir_ / "precious").c_str(), (dir_ / lookalike2).c_str()), 0);
  for (const std::string& name : {std::string("out.xml.tmp"), std::string(".out.xml.swp"), crashed + ".bak"}) {
    VEKWriteWholeFile(dir_ / name, kPrevious);
  }

  // The test holds the lock a live save holds on its file.
  const int held = ::open((dir_ / live).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  std::set<std::string> expected = VEKEntryNames(dir_.Path());
  expected.erase(crashed);
  VEKIsolatedOutcome o = SaveInChild(saver(), target, false);
  ASSERT_TRUE(o.finished && !o.signaled) << o.Describe();
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(VEKEntryNames(dir_.Path()), expected) << "only the unlocked leftover of this target goes";
  EXPECT_EQ(VEKReadWholeFile(dir_ / "precious"), kPrevious);

  ::close(held);
  o = SaveInChild(saver(), target, false);
  EXPECT_EQ(o.code, 1) << o.Describe();
  expected.erase(live);
  EXPECT_EQ(VEKEntryNames(dir_.Path()), expected) << "once its save is gone, that leftover goes too";
}

TEST_P(NothingLost, KillsAtRandomPointsLeaveTheOldOrTheNewFileAndNoLitter) {
  // Large enough that a kill often lands inside the save.
  const int entries = saver().save == SaveExport ? 3000 : 20000;
  const std::string target = dir_ / "out.xml";
  const std::string reference = dir_ / "reference.xml";
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(RunSave(saver(), reference, entries, nullptr).code, 1);
  const auto fullSave = std::chrono::steady_clock::now() - start;
  const std::string complete = VEKReadWholeFile(reference);
  ::unlink(reference.c_str());
  VEKWriteWholeFile(target, kPrevious);

  std::mt19937 random(std::random_device{}());
  const long spanUs = std::max<long>(
      1000, static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(fullSave).count() * 3 / 2));
  std::uniform_int_distribution<long> delay(0, spanUs);
  for (int kill = 0; kill < 10; ++kill) {
    const long us = delay(random);
    SCOPED_TRACE("killed after " + std::to_string(us) + " us");
    const std::vector<std::string> command = saver().command ? saver().command(target, entries)
                                                             : std::vector<std::string>();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(SaveHere(saver(), command, target, entries));
    std::this_thread::sleep_for(std::chrono::microseconds(us));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string now = VEKReadWholeFile(target);
    EXPECT_TRUE(now == kPrevious || now == complete) << now.size() << " bytes: " << now.substr(0, 80);
  }
  ASSERT_EQ(RunSave(saver(), target, entries, nullptr).code, 1);
  EXPECT_EQ(VEKReadWholeFile(target), complete);
  EXPECT_EQ(VEKEntryNames(dir_.Path()), std::set<std::string>{"out.xml"});
}

// Saves to target in a child and then reads what arrived on readEnd (when
// given); the child's standard output may be redirected to writeEnd. The pipe
// is made large enough to take the whole file, so that no thread has to read
// while the child runs (a fork beside a running thread can deadlock the
// child in a sanitizer build).
struct PipedSave {
  VEKIsolatedOutcome outcome;
  std::string received;
};
PipedSave SaveWhileReading(const Saver& saver, const std::string& target, int readEnd, int stdoutEnd) {
  PipedSave result;
  if (readEnd >= 0) ::fcntl(readEnd, F_SETPIPE_SZ, 1 << 20);
  result.outcome = RunSave(saver, target, kEntries, [&] {
    if (stdoutEnd >= 0 && ::dup2(stdoutEnd, STDOUT_FILENO) < 0) return false;
    if (readEnd >= 0) ::close(readEnd);
    if (stdoutEnd >= 0) ::close(stdoutEnd);
    return true;
  });
  if (stdoutEnd >= 0) ::close(stdoutEnd);
  if (readEnd >= 0) {
    ::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) | O_NONBLOCK);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(readEnd, buffer, sizeof buffer)) > 0) result.received.append(buffer, static_cast<size_t>(n));
  }
  return result;
}

TEST_P(NothingLost, TargetsThatAreNotRegularFilesAreWrittenInPlaceOrRefusedAtOnce) {
  // A named pipe that nobody reads: refused, not waited on.
  const std::string fifo = dir_ / "pipe.xml";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  PipedSave s = SaveWhileReading(saver(), fifo, -1, -1);
  ASSERT_TRUE(s.outcome.finished) << "a save to a named pipe without reader hung";
  EXPECT_EQ(s.outcome.code, 0) << s.outcome.Describe();

  // The same pipe with a reader gets the text.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  s = SaveWhileReading(saver(), fifo, reader, -1);
  ::close(reader);
  EXPECT_EQ(s.outcome.code, 1) << s.outcome.Describe();
  EXPECT_EQ(s.received.rfind(saver().head, 0), 0u) << s.received.substr(0, 80);

  // Standard output (a pipe here) and a character device.
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  s = SaveWhileReading(saver(), "/dev/stdout", ends[0], ends[1]);
  ::close(ends[0]);
  EXPECT_EQ(s.outcome.code, 1) << s.outcome.Describe();
  EXPECT_EQ(s.received.rfind(saver().head, 0), 0u) << s.received.substr(0, 80);
  s = SaveWhileReading(saver(), "/dev/null", -1, -1);
  EXPECT_EQ(s.outcome.code, 1) << s.outcome.Describe();

  // A socket.
  const std::string socketPath = dir_ / "socket.xml";
  int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  s = SaveWhileReading(saver(), socketPath, -1, -1);
  ::close(listener);
  EXPECT_EQ(s.outcome.code, 0) << s.outcome.Describe();

  struct stat st {};
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(VEKEntryNames(dir_.Path()), (std::set<std::string>{"pipe.xml", "socket.xml"}));
}

TEST_P(NothingLost, LinksLongNamesAndTheReplacedFilesAttributes) {
  // A dangling link: the file it names is created; the link stays.
  const std::string named = dir_ / "sub/real.xml";
  ASSERT_EQ(::mkdir((dir_ / "sub").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("sub/real.xml", (dir_ / "link.xml").c_str()), 0);
  VEKIsolatedOutcome o = SaveInChild(saver(), dir_ / "link.xml", false);
  EXPECT_EQ(o.code, 1) << o.Describe();
  EXPECT_EQ(VEKReadWholeFile(named).rfind(saver().head, 0), 0u);
  // A live link: the file behind it is replaced, the link stays a link.
  VEKWriteWholeFile(named, kPrevious);
  o = SaveInChild(saver(), dir_ / "link.xml", false);
  EXPECT_EQ(o.code, 1) << o.Describe();
  EXPECT_EQ(VEKReadWholeFile(named).rfind(saver().head, 0), 0u);
  struct stat st {};
  ASSERT_EQ(::lstat((dir_ / "link.xml").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(VEKEntryNames(dir_ / "sub"), std::set<std::string>{"real.xml"});

  // The longest name the system takes.
  const std::string longName(static_cast<size_t>(::pathconf(dir_.Path().c_str(), _PC_NAME_MAX)), 'n');
  o = SaveInChild(saver(), dir_ / longName, false);
  EXPECT_EQ(o.code, 1) << o.Describe();
  EXPECT_TRUE(VEKFileExists(dir_ / longName));

  // Mode, and owner and group where this process may set them; a second name
  // of the replaced file keeps the previous content.
  const std::string target = dir_ / "kept.xml";
  VEKWriteWholeFile(target, kPrevious);
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(target.c_str(), 4321, 8765), 0);
  }
  ASSERT_EQ(::link(target.c_str(), (dir_ / "second-name").c_str()), 0);
  o = SaveInChild(saver(), target, false);
  EXPECT_EQ(o.code, 1) << o.Describe();
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
  }
  EXPECT_EQ(st.st_nlink, 1u);
  EXPECT_EQ(VEKReadWholeFile(dir_ / "second-name"), kPrevious);
}

// What a program's signal handler does before the signal ends it: the new
// files of the saves under way go, those saves fail, and their targets keep
// the previous files; a save that is done is not touched.
TEST(UnfinishedSaves, AreRemovedAndFailWhileTheirTargetsStayAsTheyWere) {
  VEKScratchDir dir;
  auto text = [](const std::string& bytes) {
    return [bytes](int fd) -> HRESULT {
      return ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) ? S_OK : E_FAIL;
    };
  };
  VEKWriteWholeFile(dir / "a.xml", kPrevious);
  ASSERT_EQ(VEKReplaceFile(VEKUnicodeString((dir / "done.xml").c_str()), text("done")), S_OK);
  // Two saves under way at once; the signal lands in the inner one.
  HRESULT inner = S_OK;
  const HRESULT outer = VEKReplaceFile(VEKUnicodeString((dir / "a.xml").c_str()), [&](int fd) {
    text("half of a")(fd);
    inner = VEKReplaceFile(VEKUnicodeString((dir / "b.xml").c_str()), [&](int innerFd) {
      text("half of b")(innerFd);
      VEKRemoveUnfinishedSaves();
      return S_OK;
    });
    return S_OK;
  });
  const HRESULT gone = static_cast<HRESULT>(0x80070000u | ENOENT);
  EXPECT_EQ(inner, gone);
  EXPECT_EQ(outer, gone);
  EXPECT_EQ(VEKReadWholeFile(dir / "a.xml"), kPrevious);
  EXPECT_EQ(VEKReadWholeFile(dir / "done.xml"), "done");
  EXPECT_EQ(VEKEntryNames(dir.Path()), (std::set<std::string>{"a.xml", "done.xml"}));

  // Every save gives its place in the list back: after more saves than it
  // has places, one under way is still found.
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(VEKReplaceFile(VEKUnicodeString((dir / "done.xml").c_str()), text("done")), S_OK);
  }
  EXPECT_EQ(VEKReplaceFile(VEKUnicodeString((dir / "done.xml").c_str()),
                           [](int) {
                             VEKRemoveUnfinishedSaves();
                             return S_OK;
                           }),
            gone);
  EXPECT_EQ(VEKReadWholeFile(dir / "done.xml"), "done");
}

INSTANTIATE_TEST_SUITE_P(EverySave, NothingLost, ::testing::Range<size_t>(0, std::size(kSavers)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(kSavers[info.param].name);
                         });

// --- Texts and numbers that no file can hold, through every export operation ---

// A component with its four export interfaces and the context every operation
// below needs: a product structure with its top assembly, an issued document,
// a technological object with a PtdLink.
class ExportSession {
 public:
  ExportSession() : component_(NewExportComponent()) {
    ps = Interface<VEKIExportProductStructure>(component_, IID_VEKIExportProductStructure);
    links = Interface<VEKIExportDocumentLinks>(component_, IID_VEKIExportDocumentLinks);
    tech = Interface<VEKIExportTechObject>(component_, IID_VEKIExportTechObject);
    persistent = Interface<VEKITXIPersistent>(component_, IID_VEKITXIPersistent);
    if (!ps || !links || !tech || !persistent) return;
    int mode = 0;
    int found = 0;
    const VEKUnicodeString top("/p/top.VEKProduct");
    const VEKUnicodeString issued("/p/issued.VEKPart");
    ready = ps->BeginProductStructure(mode) == S_OK &&
            ps->AddAssembly("Top", &found, &top, nullptr, nullptr, nullptr, nullptr) == S_OK &&
            links->AddIssuedDocument("/p/copy.VEKPart", &found, &issued, nullptr, nullptr, nullptr) == S_OK &&
            tech->AddAppObject("AO", "AO", "App", nullptr, nullptr) == S_OK &&
            tech->AddPtdLink("L", nullptr, nullptr) == S_OK;
  }
  ~ExportSession() {
    for (VEKBaseUnknown* i : std::initializer_list<VEKBaseUnknown*>{ps, links, tech, persistent, component_}) {
      if (i) i->Release();
    }
  }
  ExportSession(const ExportSession&) = delete;
  ExportSession& operator=(const ExportSession&) = delete;

  VEKIExportProductStructure* ps = nullptr;
  VEKIExportDocumentLinks* links = nullptr;
  VEKIExportTechObject* tech = nullptr;
  VEKITXIPersistent* persistent = nullptr;
  bool ready = false;

 private:
  VEKBaseUnknown* component_;
};

using Texts = std::vector<VEKUnicodeString>;

VEKListValVEKUnicodeString ListOf(const VEKUnicodeString& text) {
  VEKListValVEKUnicodeString list;
  list.Append(text);
  return list;
}

// An operation given its texts, a position and an offset.
struct ExportOperation {
  const char* name;
  int texts;
  bool position;  // takes a position matrix
  bool offset;    // takes a constraint offset
  std::function<HRESULT(ExportSession&, const Texts&, const double* position, double offset)> call;
};

const std::vector<ExportOperation>& ExportOperations() {
  static int found = 0;
  static const std::vector<ExportOperation> operations = {
      {"AddProductAttribute", 3, false, false,
       [](ExportSession& s, const Texts& t, const double*, double) { return s.ps->AddProductAttribute(t[0], t[1], t[2]); }},
      {"AddProductAttributes", 3, false, false,
       [](ExportSession& s, const Texts& t, const double*, double) {
         VEKListValVEKUnicodeString types = ListOf(t[2]);
         return s.ps->AddProductAttributes(ListOf(t[0]), ListOf(t[1]), &types);
       }},
      {"AddRepresentationFile", 2, false, false,
       [](ExportSession& s, const Texts& t, const double*, double) { return s.ps->AddRepresentationFile(t[0], &t[1]); }},
      {"AddCoordinateSystem", 2, true, false,
       [](ExportSession& s, const Texts& t, const double* p, double) { return s.ps->AddCoordinateSystem(t[0], t[1], p); }},
      {"AddAssembly", 5, true, false,
       [](ExportSession& s, const Texts& t, const double* p, double) {
         return s.ps->AddAssembly(t[0], &found, &t[1], p, &t[2], &t[3], &t[4]);
       }},
      {"AddPart", 5, true, false,
       [](ExportSession& s, const Texts& t, const double* p, double) {
         return s.ps->AddPart(t[0], &found, &t[1], p, &t[2], &t[3], &t[4]);
       }},
      {"AddDocumentAttributes", 2, false, false,
       [](ExportSession& s, const Texts& t, const double*, double) {
         return s.ps->AddDocumentAttributes(ListOf(t[0]), ListOf(t[1]));
       }},
      {"AddAssemblyDocument", 4, false, false,
       [](ExportSession& s, const Texts& t, const double*, double) {
         return s.links->AddAssemblyDocument(t[0], &found, &t[1], &t[2], &t[3]);
       }},
      {"AddPartDocument", 4, false, false,
       [](ExportSession& s, const Texts& t, const double*, double) {
         return s.links->AddPartDocument(t[0], &found, &t[1], &t[2], &t[3]);
       }},
      {"SetDocumentSource", 3, false, false,
       [](ExportSession& s, const Texts& t, const double*, double) { return s.links->SetDocumentSource(t[0], &t[1], &t[2]); }},
      {"AddIssuedDocument", 4, false, false,
       [](ExportSession& s, const Texts& t, const double*, double) {
         return s.links->AddIssuedDocument(t[0], &found, &t[1], &t[2], &t[3], nullptr);
       }},
      {"AddCoordinateSystemConstraint", 6, false, true,
       [](ExportSession& s, const Texts& t, const double*, double offset) {
         return s.tech->AddCoordinateSystemConstraint(t[0], t[1], t[2], t[3], t[4], t[5], offset, 1, 1);
       }},
      {"AddAppObject", 5, false, false,
       [](ExportSession& s, const Texts& t, const double*, double) { return s.tech->AddAppObject(t[0], t[1], t[2], &t[3], &t[4]); }},
      {"AddPtdLink", 3, false, false,
       [](ExportSession& s, const Texts& t, const double*, double) { return s.tech->AddPtdLink(t[0], &t[1], &t[2]); }},
      {"AddOwner", 4, false, false,
       [](ExportSession& s, const Texts& t, const double*, double) { return s.tech->AddOwner(t[0], &t[1], &t[2], &t[3]); }},
      {"AddAppObjectAttribute", 3, false, false,
       [](ExportSession& s, const Texts& t, const double*, double) { return s.tech->AddAppObjectAttribute(t[0], t[1], t[2]); }},
      {"AddAppObjectData", 2, false, false,
       [](ExportSession& s, const Texts& t, const double*, double) { return s.tech->AddAppObjectData(t[0], t[1]); }},
      {"AddPtdLinkDocLink", 4, false, false,
       [](ExportSession& s, const Texts& t, const double*, double) {
         return s.tech->AddPtdLinkDocLink(t[0], &t[1], &t[2], &t[3]);
       }},
      {"AddPointedObject", 4, false, false,
       [](ExportSession& s, const Texts& t, const double*, double) {
         return s.tech->AddPointedObject(t[0], &t[1], &t[2], &t[3]);
       }},
      {"AddPtdLinkAttribute", 3, false, false,
       [](ExportSession& s, const Texts& t, const double*, double) { return s.tech->AddPtdLinkAttribute(t[0], t[1], t[2]); }},
      {"AddPtdLinkData", 2, false, false,
       [](ExportSession& s, const Texts& t, const double*, double) { return s.tech->AddPtdLinkData(t[0], t[1]); }},
  };
  return operations;
}

VEKUnicodeString Units(const std::u16string& units) { return VEKUnicodeString(units); }

// Texts with one character that XML 1.0 cannot hold, among ordinary ones. (A
// NUL ends a text, as in every DOM text: what follows it is never written.)
const std::vector<std::pair<const char*, std::u16string>> kUnholdableTexts = {
    {"U+0001", u"/p/a\u0001b"},
    {"U+001F", u"/p/a\u001Fb"},
    {"U+FFFE", u"/p/a\uFFFEb"},
    {"U+FFFF", u"/p/a\uFFFFb"},
    {"lone high surrogate", std::u16string(u"/p/a") + char16_t(0xD83D) + u"b"},
    {"lone low surrogate", std::u16string(u"/p/a") + char16_t(0xDE00) + u"b"},
    {"high surrogate at the end", std::u16string(u"/p/a") + char16_t(0xD83D)},
};
const double kUnholdableNumbers[] = {std::numeric_limits<double>::quiet_NaN(),
                                     std::numeric_limits<double>::infinity(),
                                     -std::numeric_limits<double>::infinity()};

// Good texts: distinct per argument, with a character beyond the BMP, a tab,
// a line feed and a carriage return, which a file holds.
Texts GoodTexts(int n) {
  Texts texts;
  for (int i = 0; i < n; ++i) {
    texts.push_back(Units(u"/p/g" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u"\U0001F600\t\n\r.VEKPart"));
  }
  return texts;
}

TEST(NothingUnreadableIsWritten, EveryOperationRefusesWhatNoFileCanHoldAndAddsNothing) {
  VEKScratchDir dir;
  const std::string file = dir / "out.xml";
  std::string baseline;
  {
    ExportSession s;
    ASSERT_TRUE(s.ready);
    ASSERT_EQ(s.persistent->Save(file.c_str()), S_OK);
    baseline = VEKReadWholeFile(file);
  }
  const double identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  // Calls op with the texts and numbers given, expecting a refusal that
  // leaves the saved file as it was, then with good ones, expecting success.
  auto refused = [&](const ExportOperation& op, const Texts& texts, const double* position, double offset,
                     const std::string& what) {
    SCOPED_TRACE(std::string(op.name) + ": " + what);
    ExportSession s;
    ASSERT_TRUE(s.ready);
    EXPECT_EQ(op.call(s, texts, position, offset), E_FAIL);
    ASSERT_EQ(s.persistent->Save(file.c_str()), S_OK);
    EXPECT_EQ(VEKReadWholeFile(file), baseline) << "a refused call changed the document";
    EXPECT_EQ(op.call(s, GoodTexts(op.texts), identity, 0.5), S_OK) << "the same call with good arguments";
  };
  for (const ExportOperation& op : ExportOperations()) {
    for (int slot = 0; slot < op.texts; ++slot) {
      // Every kind in the first argument, two kinds in each of the others.
      for (size_t k = 0; k < kUnholdableTexts.size(); k += slot == 0 ? 1 : 4) {
        const auto& [what, text] = kUnholdableTexts[k];
        Texts texts = GoodTexts(op.texts);
        texts[slot] = Units(text);
        refused(op, texts, identity, 0.5, std::string(what) + " in argument " + std::to_string(slot + 1));
      }
    }
    for (double number : kUnholdableNumbers) {
      const std::string shown = std::to_string(number);
      if (op.offset) refused(op, GoodTexts(op.texts), identity, number, "offset " + shown);
      if (!op.position) continue;
      for (int entry : {0, 4, 11}) {
        double position[12];
        std::copy(identity, identity + 12, position);
        position[entry] = number;
        refused(op, GoodTexts(op.texts), position, 0.5, "position entry " + std::to_string(entry) + " " + shown);
      }
    }
  }
}

TEST(NothingUnreadableIsWritten, PathsThatNameNoFileByteForByteAreRefused) {
  VEKScratchDir dir;
  const std::string lone = dir / "a";
  for (const auto& [what, text] : kUnholdableTexts) {
    SCOPED_TRACE(what);
    const VEKUnicodeString path = Units(VEKUtf8ToUtf16(lone) + text.substr(3));
    ExportSession s;
    ASSERT_TRUE(s.ready);
    EXPECT_EQ(s.persistent->Save(path), E_FAIL);
    EXPECT_EQ(s.tech->SaveTechObjectDocument(path), E_FAIL);
    EXPECT_EQ(s.tech->OpenTechObjectDocument(path), E_FAIL);
  }
  // The data file generator takes UTF-8 paths: bytes that are not UTF-8 are
  // refused rather than written under another name.
  VEKOrbXMLDataFileGeneration generator;
  ASSERT_EQ(generator.CreateDocument(), S_OK);
  EXPECT_EQ(generator.SaveDocument((dir / "bad\xff\xfe.xml").c_str()), E_FAIL);
  EXPECT_TRUE(VEKEntryNames(dir.Path()).empty());
}

}  // namespace
