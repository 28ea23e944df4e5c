/*
 * Runs work in a forked child, either a callback or an executed program, while the parent watches
 * from outside. Both entry points flush stdio, fork and pass the child's pid to one shared wait
 * loop, which fills the outcome from the exit status and resource usage. If the fork fails, the
 * caller gets a default outcome, with finished false and code -1.
 */
#include "VEKIsolatedRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

// Present only in sanitizer builds.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace {

// The resident memory of a running process, from /proc; 0 when unknown.
long ResidentKb(pid_t pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  long size = 0, resident = 0;
  if (!(statm >> size >> resident)) return 0;
  // statm counts in pages: with 4096-byte pages, 1000 resident pages give 4000 KB.
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

VEKIsolatedOutcome WaitFor(pid_t pid, int watchdogSeconds, long memoryCapKb) {
  VEKIsolatedOutcome o;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(watchdogSeconds);
  int status = 0;
  struct rusage usage {};
  for (;;) {
    // WNOHANG returns 0 while the child still runs, which leaves room for the memory and time
    // checks between polls.
    pid_t r = ::wait4(pid, &status, WNOHANG, &usage);
    if (r == pid) {
      o.finished = true;
      break;
    }
    if (r < 0) return o;
    // A cap of 0 turns this check off, and an unreadable size counts as 0, so it never triggers a
    // kill.
    o.overMemory = memoryCapKb > 0 && ResidentKb(pid) > memoryCapKb;
    if (o.overMemory || std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::wait4(pid, &status, 0, &usage);
      // The blocking wait after SIGKILL reaps the child and fills usage; finished stays false.
      o.maxRssKb = usage.ru_maxrss;
      return o;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  o.maxRssKb = usage.ru_maxrss;
  // After a signal, code keeps its -1, since there is no exit status to read.
  if (WIFSIGNALED(status)) {
    o.signaled = true;
    o.signal = WTERMSIG(status);
  } else if (WIFEXITED(status)) {
    o.code = WEXITSTATUS(status);
  }
  return o;
}

}  // namespace

std::string VEKIsolatedOutcome::Describe() const {
  std::ostringstream s;
  if (overMemory)
    s << "killed by the watchdog beyond its memory";
  else if (!finished)
    s << "still running at the watchdog (a hang)";
  else if (signaled)
    s << "crashed with signal " << signal << " (" << ::strsignal(signal) << ")";
  else
    s << "exited with " << code;
  s << ", peak memory " << maxRssKb / 1024 << " MB";
  return s.str();
}

VEKIsolatedOutcome VEKRunIsolated(const std::function<int()>& work, int watchdogSeconds, long memoryCapKb) {
  // Output still buffered here would be copied into the child and written twice, as the child
  // flushes too.
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) return {};
  if (pid == 0) {
    int code;
    try {
      code = work();
    } catch (...) {
      code = kIsolatedException;
    }
    // The weak symbol is null when no sanitizer is linked, so its address is tested before the
    // call. A leak replaces whatever code the work gave.
    if (__lsan_do_recoverable_leak_check && __lsan_do_recoverable_leak_check() != 0)
      code = kIsolatedLeak;
    std::fflush(nullptr);
    ::_exit(code);
  }
  return WaitFor(pid, watchdogSeconds, memoryCapKb);
}

VEKIsolatedOutcome VEKRunProgram(const std::vector<std::string>& argv, const std::string& outputPath,
                                 long long outputCapBytes, int watchdogSeconds, long memoryCapKb) {
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) return {};
  if (pid == 0) {
    int fd = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0 || ::dup2(fd, STDERR_FILENO) < 0) ::_exit(kIsolatedHarness);
    int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) ::dup2(devnull, STDIN_FILENO);
    // Appended last so that it overrides an earlier exitcode: "detect_leaks=1" becomes
    // "detect_leaks=1:exitcode=86".
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    ::setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "exitcode=86").c_str(), 1);
    ::setenv("UBSAN_OPTIONS", "halt_on_error=1:exitcode=86:print_stacktrace=1", 1);
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit cap = {static_cast<rlim_t>(outputCapBytes), static_cast<rlim_t>(outputCapBytes)};
    if (::setrlimit(RLIMIT_FSIZE, &cap) != 0) ::_exit(kIsolatedHarness);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(kIsolatedHarness);
  }
  return WaitFor(pid, watchdogSeconds, memoryCapKb);
}
