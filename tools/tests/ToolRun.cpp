/*
 * Starts a program with posix_spawn, waits for it to end and returns its exit status and what it
 * printed. The Run functions for ordinary runs differ only in the arguments they pass to Spawn,
 * which sends the output to files in a scratch directory of its own and reads them back after the
 * program has ended. RunToolAtTerminal does its own spawning, because a terminal's output has to
 * be read while the tool runs. A program that can't be started leaves status at -1 and the reason
 * in err.
 */
#include "ToolRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

// POSIX leaves it to the program to declare this; passing it on gives the child the environment of
// the tests.
extern char** environ;

namespace {

// The program comes first because argv[0] is also the path that gets spawned.
std::vector<std::string> CommandLine(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// The argv array posix_spawn takes; points into argv, which must outlive it.
std::vector<char*> RawArguments(std::vector<std::string>& argv) {
  std::vector<char*> raw;
  // The pointers lead into the strings themselves, so argv must not be changed once raw is made.
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  return raw;
}

// Spawns program; with ready, sends it signal once ready() holds.
ToolResult Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                 const std::string& stdinPath, const std::function<bool()>& ready = nullptr, int signal = 0) {
  // Files take any amount of output without a reader, so the child can't block on a full output
  // pipe while its input is still being written.
  VEKScratchDir capture;
  std::string outPath = capture.Path("out");
  std::string errPath = capture.Path("err");
  std::vector<std::string> argv = CommandLine(program, args);
  std::vector<char*> raw = RawArguments(argv);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // -1 marks that there is no pipe. A stdinPath takes precedence, and input is then not used.
  int feed[2] = {-1, -1};
  if (!stdinPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDONLY, 0);
  } else if (::pipe(feed) == 0) {
    posix_spawn_file_actions_adddup2(&actions, feed[0], 0);
    posix_spawn_file_actions_addclose(&actions, feed[0]);
    // If the child kept its copy of the write end, it would never see the end of its input.
    posix_spawn_file_actions_addclose(&actions, feed[1]);
  }
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  // Ignored signals and the signal mask are inherited across exec, so a signal ignored or blocked
  // by the test process would otherwise not end the tool.
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, s);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  // Without these flags the two sets above have no effect.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, raw[0], &actions, ready ? &attributes : nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (feed[0] >= 0) {
    ::close(feed[0]);
    // The tool reads it all; a write error only means it stopped early.
    for (size_t done = 0; spawned == 0 && done < input.size();) {
      // A pipe may take only part of the data, so done moves on by what was written. Closing the
      // write end afterwards gives the child its end of input.
      ssize_t n = ::write(feed[1], input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::close(feed[1]);
  }
  ToolResult result;
  if (spawned != 0) {
    result.err = "cannot start " + argv[0];
    return result;
  }
  int status = 0;
  bool reaped = false;
  while (ready) {
    // WNOHANG returns 0 at once while the child still runs, which leaves room to ask ready() in
    // between.
    pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended < 0 && errno != EINTR) return result;
    reaped = ended == pid;
    if (reaped) break;
    // Reached only while the child hasn't been reaped, so pid still belongs to it even if it has
    // just ended.
    if (ready()) {
      ::kill(pid, signal);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Skipped when the loop above has reaped the child, as a second wait would fail; a wait
  // interrupted by a signal is repeated.
  while (!reaped && waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return result;
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.out = VEKReadWholeFile(outPath);
  result.err = VEKReadWholeFile(errPath);
  return result;
}

}  // namespace

ToolResult RunTool(const std::vector<std::string>& args) { return Spawn(EBOM_TOOL, args, "", "/dev/null"); }

ToolResult RunToolWithInput(const std::vector<std::string>& args, const std::string& input,
                            const std::string& stdinPath) {
  // An empty stdinPath selects the pipe even when input is empty; the tool then reads an immediate
  // end of input.
  return Spawn(EBOM_TOOL, args, input, stdinPath);
}

ToolResult RunToolUntil(const std::vector<std::string>& args, const std::function<bool()>& ready, int signal) {
  return Spawn(EBOM_TOOL, args, "", "/dev/null", ready, signal);
}

ToolResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
  return Spawn(program, args, "", "/dev/null");
}

ToolResult RunToolAtTerminal(const std::vector<std::string>& args, bool outputToo) {
  ToolResult result;
  // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    result.err = "no pseudo-terminal";
    if (master >= 0) ::close(master);
    return result;
  }
  // Copied into a string because ptsname returns a buffer that a later call overwrites.
  std::string terminal = ptsname(master);
  VEKScratchDir capture;
  std::string outPath = capture.Path("out");
  std::vector<std::string> argv = CommandLine(EBOM_TOOL, args);
  std::vector<char*> raw = RawArguments(argv);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (outputToo) {
    posix_spawn_file_actions_addopen(&actions, 1, terminal.c_str(), O_RDWR | O_NOCTTY, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  posix_spawn_file_actions_addopen(&actions, 2, terminal.c_str(), O_RDWR | O_NOCTTY, 0);
  // The child needs only the terminal side; the master stays with this process, which reads from
  // it.
  posix_spawn_file_actions_addclose(&actions, master);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ::close(master);
    result.err = "cannot start " + argv[0];
    return result;
  }
  // Read while the tool runs, so that a full terminal buffer cannot stop it;
  // reading fails once the tool has exited and closed the terminal.
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got > 0) {
      result.err.append(buffer, static_cast<size_t>(got));
    } else if (!(got < 0 && errno == EINTR)) {
      break;
    }
  }
  ::close(master);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return result;
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = VEKReadWholeFile(outPath);
  return result;
}
