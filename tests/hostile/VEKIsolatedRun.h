// Runs a piece of work in a child process of its own, so that a crash, a hang
// or a leak in it is seen and reported instead of taking the test binary down,
// and so that its peak memory can be read.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Exit codes of the child besides the work's own result (0 or 1).
enum VEKIsolatedCode {
  kIsolatedException = 10,  // an exception left the work
  kIsolatedLeak = 11,       // LeakSanitizer found a leak (sanitizer builds)
  kIsolatedHarness = 12,    // the child could not set itself up
};

struct VEKIsolatedOutcome {
  bool finished = false;  // false: killed by the watchdog
  bool overMemory = false;  // killed by the watchdog for its resident memory
  bool signaled = false;  // ended by a signal (a crash)
  int code = -1;          // exit code when it exited
  int signal = 0;
  long maxRssKb = 0;      // peak resident memory of the child
  std::string Describe() const;
};

// Runs work in a forked child and waits at most watchdogSeconds (then kills
// it), and, when memoryCapKb is given, kills it as soon as its resident
// memory grows beyond that, so that a runaway child cannot take the
// machine's memory first. The child exits with work's result, or a code
// above. In sanitizer builds the child runs a leak check before it exits.
VEKIsolatedOutcome VEKRunIsolated(const std::function<int()>& work, int watchdogSeconds, long memoryCapKb = 0);

// Runs a program (argv[0] is its path) the same way, standard output and
// error going to outputPath, whose size is capped at outputCapBytes (writes
// past it fail). Sanitizer findings in it exit with code 86.
VEKIsolatedOutcome VEKRunProgram(const std::vector<std::string>& argv, const std::string& outputPath,
                                 long long outputCapBytes, int watchdogSeconds, long memoryCapKb = 0);
