// Progress of long commands on standard error: each phase as it goes
// (instances exported, bytes of the input read or checked with a rate, the
// phases after the reading with the time they take) and the summary line a
// command ends with, naming what it wrote.
// Shown only when standard error is a terminal, or when asked for (--progress);
// --quiet silences all of it. Nothing of it goes to standard output. Off
// until the command line turns it on, so that other users of the library
// print nothing.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>
#include <utility>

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

// A progress line redrawn from a thread of its own that looks every fifth
// of a second, with the text that text(seconds so far) gives then (none when
// empty); Stop ends it and, on a forced display, writes the line that
// done(seconds) gives ("ebom: " and it). A line made while another lives (a
// check within the writing of a page) is drawn in its place until it ends.
class EBOMKIT_API WatchedLine {
 public:
  WatchedLine(std::function<std::string(double)> text, std::function<std::string(double)> done);
  ~WatchedLine();
  WatchedLine(const WatchedLine&) = delete;
  WatchedLine& operator=(const WatchedLine&) = delete;
  void Stop();

 private:
  std::function<std::string(double)> text_;
  std::function<std::string(double)> done_;
  WatchedLine* outer_ = nullptr;  // the line drawn before this one
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
  ProgressLine line_;
};

// "LABEL: N of M files" while a command works on several files, under the
// rules of the progress; cleared when it ends.
class EBOMKIT_API FilesProgress {
 public:
  FilesProgress(std::string label, size_t count) : label_(std::move(label)), count_(count) {}
  ~FilesProgress() { line_.Clear(); }
  FilesProgress(const FilesProgress&) = delete;
  FilesProgress& operator=(const FilesProgress&) = delete;

  // n files are done.
  void Done(size_t n) {
    if (!ProgressShown() || !line_.Due()) return;
    line_.Draw(label_ + ": " + std::to_string(n) + " of " + std::to_string(count_) + " files");
  }

 private:
  std::string label_;
  size_t count_;
  ProgressLine line_;
};

// While it lives, shows how much of the input behind descriptor has been
// read (the module reads it with the descriptor's own offset): "NAME: 12.0 MB
// of 57.0 MB read (21%), 40.0 MB/s"; verb is what is done with the bytes
// ("read", "checked"). Inputs whose size is not known (a pipe) show no
// progress.
class EBOMKIT_API ReadProgress {
 public:
  ReadProgress(int descriptor, const std::string& name, const std::string& verb = "read");
  // Ends the watch; on a forced display, a last line says what was read.
  void Stop();

 private:
  int descriptor_;
  std::string name_;
  std::string verb_;
  long long size_ = -1;
  double fullAt_ = -1;  // when the last byte had been read (the line's thread alone uses it)
  std::unique_ptr<WatchedLine> line_;
};

// While it lives, shows a phase of a command that follows its reading, with
// the time it has taken so far: "NAME: printing, 3 s". Stop (or the end of
// its life) ends it; on a forced display, a last line says how long it took
// ("ebom: NAME: printed in 3.2 s").
class EBOMKIT_API PhaseProgress {
 public:
  PhaseProgress(const std::string& name, const std::string& doing, const std::string& done);
  void Stop();

 private:
  std::unique_ptr<WatchedLine> line_;
};

// What a command prints on out, counted for its summary line while progress
// is shown (out itself is used as it is otherwise).
class EBOMKIT_API PrintedOutput {
 public:
  explicit PrintedOutput(std::ostream& out);
  ~PrintedOutput();
  PrintedOutput(const PrintedOutput&) = delete;
  PrintedOutput& operator=(const PrintedOutput&) = delete;

  std::ostream& Stream() { return counted_ ? *counted_ : out_; }
  // The summary line: "ebom: wrote standard output: WHAT, 1.2 MB".
  void Summary(const std::string& what);

 private:
  class Counter : public std::streambuf {
   public:
    explicit Counter(std::streambuf* target) : target_(target) {}
    unsigned long long count = 0;

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override { return target_->pubsync(); }

   private:
    std::streambuf* target_;
  };
  std::ostream& out_;
  std::unique_ptr<Counter> counter_;
  std::unique_ptr<std::ostream> counted_;
};

// "1.5 MB", "230 kB", "12 B".
EBOMKIT_API std::string ByteText(double bytes);

}  // namespace ebomkit
