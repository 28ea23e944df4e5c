// Progress of long commands on standard error: instances exported, or bytes
// of the input read, with a rate, and the summary line an export ends with.
// Shown only when standard error is a terminal, or when asked for (--progress);
// --quiet silences all of it. Nothing of it goes to standard output. Off
// until the command line turns it on, so that other users of the library
// print nothing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "ebomkit/KitApi.h"

namespace ebomkit {

// forced: shown even when standard error is no terminal; quiet: never shown.
EBOMKIT_API void EnableProgress(bool forced, bool quiet);
// True when progress and summaries are to be shown.
EBOMKIT_API bool ProgressShown();
// The summary line of a command, "ebom: " and text, when progress is shown.
EBOMKIT_API void ShowSummary(const std::string& text);

// Redraws one progress line on standard error, at most a few times a second
// and only once the work has run for a second; the line is replaced in place
// on a terminal and written as lines of its own otherwise.
class EBOMKIT_API ProgressLine {
 public:
  ProgressLine();
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // True when it is time to draw again (cheap; call it as often as needed).
  bool Due() const;
  void Draw(const std::string& text);
  // Removes the line from a terminal.
  void Clear();
  double Elapsed() const;

 private:
  std::chrono::steady_clock::time_point start_;
  mutable std::chrono::steady_clock::time_point next_;
  bool terminal_;
  bool drawn_ = false;
};

// While it lives, shows how much of the input behind descriptor has been
// read (the module reads it with the descriptor's own offset), from a thread
// of its own that looks every fifth of a second. Inputs whose size is not
// known (a pipe) show no progress.
class EBOMKIT_API ReadProgress {
 public:
  ReadProgress(int descriptor, const std::string& name);
  ~ReadProgress();
  ReadProgress(const ReadProgress&) = delete;
  ReadProgress& operator=(const ReadProgress&) = delete;

  // Ends the watch; on a forced display, a last line says what was read.
  void Stop();

 private:
  void Watch();

  int descriptor_;
  std::string name_;
  long long size_ = -1;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
  ProgressLine line_;
};

// "1.5 MB", "230 kB", "12 B".
EBOMKIT_API std::string ByteText(double bytes);

}  // namespace ebomkit
