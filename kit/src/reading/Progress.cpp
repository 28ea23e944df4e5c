/*
 * Shows progress of long work on standard error and counts the bytes printed to an output stream.
 * EnableProgress sets a process-wide switch that the constructors read, so it has to run before
 * they do; an object built while progress is off stays silent. ReadProgress and PhaseProgress only
 * supply texts to a WatchedLine, whose own thread polls them and draws through a ProgressLine.
 * Nested WatchedLines form a chain from gInnermost through outer_, guarded by gLinesMutex.
 */
#include "ebomkit/Progress.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

namespace ebomkit {
namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
  bool enabled = false;
  bool forced = false;
};
Settings& Current() {
  static Settings settings;
  return settings;
}

// The innermost WatchedLine alive, the only one drawn.
std::mutex gLinesMutex;
WatchedLine* gInnermost = nullptr;

constexpr auto kFirstDraw = std::chrono::seconds(1);
constexpr auto kRedraw = std::chrono::milliseconds(250);

}  // namespace

// Quiet beats forced: with both set, nothing is shown. Without forced, progress needs a terminal
// on standard error.
void EnableProgress(bool forced, bool quiet) {
  Current().forced = forced;
  Current().enabled = !quiet && (forced || ::isatty(STDERR_FILENO) == 1);
}

bool ProgressShown() { return Current().enabled; }

void ShowSummary(const std::string& text) {
  if (!ProgressShown()) return;
  std::fprintf(stderr, "ebom: %s\n", text.c_str());
}

// Units are decimal and picked before rounding: 1500000 gives "1.5 MB", while 999999 gives "1000
// kB".
std::string ByteText(double bytes) {
  char text[32];
  if (bytes >= 1e6) {
    std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
  } else if (bytes >= 1e3) {
    std::snprintf(text, sizeof text, "%.0f kB", bytes / 1e3);
  } else {
    std::snprintf(text, sizeof text, "%.0f B", bytes);
  }
  return text;
}

// next_ is computed from start_, so the class must declare start_ first.
ProgressLine::ProgressLine()
    : start_(Clock::now()), next_(start_ + kFirstDraw), terminal_(::isatty(STDERR_FILENO) == 1) {}

ProgressLine::~ProgressLine() { Clear(); }

bool ProgressLine::Due() const { return ProgressShown() && Clock::now() >= next_; }

void ProgressLine::Draw(const std::string& text) {
  if (!ProgressShown()) return;
  next_ = Clock::now() + (terminal_ ? kRedraw : std::chrono::seconds(1));
  if (terminal_) {
    // The carriage return goes back to the line's start, and the escape erases what a longer
    // earlier text left behind.
    std::fprintf(stderr, "\r%s\033[K", text.c_str());
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
  drawn_ = true;
}

void ProgressLine::Clear() {
  if (drawn_ && terminal_) std::fputs("\r\033[K", stderr);
  drawn_ = false;
}

double ProgressLine::Elapsed() const {
  return std::chrono::duration<double>(Clock::now() - start_).count();
}

WatchedLine::WatchedLine(std::function<std::string(double)> text, std::function<std::string(double)> done)
    : text_(std::move(text)), done_(std::move(done)) {
  if (!ProgressShown()) return;
  {
    std::lock_guard<std::mutex> lines(gLinesMutex);
    outer_ = gInnermost;
    gInnermost = this;
  }
  thread_ = std::thread([this] {
    std::unique_lock<std::mutex> lock(mutex_);
    // wait_for returns the predicate: false after 200 ms, which runs the body, and true once stop_
    // is set, which ends the thread without waiting out the interval. A redraw due after 250 ms
    // therefore happens at the second poll, after about 400 ms.
    while (!wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stop_; })) {
      if (!line_.Due()) continue;
      {
        std::lock_guard<std::mutex> lines(gLinesMutex);
        // An outer line keeps polling while an inner one is alive, and draws again once the inner
        // one's Stop has restored it.
        if (gInnermost != this) continue;
      }
      const std::string text = text_(line_.Elapsed());
      if (!text.empty()) line_.Draw(text);
    }
  });
}

WatchedLine::~WatchedLine() { Stop(); }

void WatchedLine::Stop() {
  // Without a thread, either progress was off or Stop has already run, so the destructor's call
  // after an explicit Stop prints nothing twice.
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex, so the thread cannot miss the wake-up between testing stop_ and going
    // to sleep.
    stop_ = true;
  }
  wake_.notify_all();
  // Once joined, the thread no longer uses line_ or the text function, so both can be used here
  // without a lock.
  thread_.join();
  {
    std::lock_guard<std::mutex> lines(gLinesMutex);
    // Lines should end innermost first, since outer_ is a plain pointer to the enclosing line.
    if (gInnermost == this) gInnermost = outer_;
  }
  line_.Clear();
  if (Current().forced) std::fprintf(stderr, "ebom: %s\n", done_(line_.Elapsed()).c_str());
}

namespace {

std::string Seconds(double seconds, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f s", decimals, seconds);
  return text;
}

}  // namespace

ReadProgress::ReadProgress(int descriptor, const std::string& name, const std::string& verb)
    : descriptor_(descriptor), name_(name), verb_(verb) {
  if (!ProgressShown()) return;
  struct stat s {};
  // Only a regular file has a known size and an offset to follow; for other input line_ stays null
  // and Stop does nothing.
  if (::fstat(descriptor, &s) != 0 || !S_ISREG(s.st_mode)) return;
  size_ = static_cast<long long>(s.st_size);
  line_ = std::make_unique<WatchedLine>(
      [this](double seconds) -> std::string {
        // Asks for the offset without moving it. This runs on the line's thread, so the descriptor
        // must stay open and this object in place until Stop.
        const off_t at = ::lseek(descriptor_, 0, SEEK_CUR);
        if (at < 0) return std::string();
        // The reader reads ahead: the work on the last bytes goes on after
        // they were read.
        if (at >= size_) {
          // Remembers when the end was first noticed: noticed at 4 s and drawn again at 7 s, the
          // text says "finishing, 3 s".
          if (fullAt_ < 0) fullAt_ = seconds;
          return name_ + ": all " + ByteText(static_cast<double>(size_)) + " " + verb_ + ", finishing, " +
                 Seconds(seconds - fullAt_, 0);
        }
        // The cast cuts the fraction off, so 1999 of 2000 bytes shows 99%.
        const int percent =
            size_ > 0 ? static_cast<int>(100.0 * static_cast<double>(at) / static_cast<double>(size_)) : 100;
        // Dividing by seconds is fine here, as nothing is drawn in the first second; the closing
        // text can come sooner and checks for zero.
        return name_ + ": " + ByteText(static_cast<double>(at)) + " of " + ByteText(static_cast<double>(size_)) +
               " " + verb_ + " (" + std::to_string(percent) + "%), " + ByteText(static_cast<double>(at) / seconds) +
               "/s";
      },
      [this](double seconds) {
        return name_ + ": " + ByteText(static_cast<double>(size_)) + " " + verb_ + " in " + Seconds(seconds, 1) +
               ", " + ByteText(seconds > 0 ? static_cast<double>(size_) / seconds : 0) + "/s";
      });
}

void ReadProgress::Stop() {
  if (line_) line_->Stop();
}

PhaseProgress::PhaseProgress(const std::string& name, const std::string& doing, const std::string& done) {
  if (!ProgressShown()) return;
  line_ = std::make_unique<WatchedLine>(
      [name, doing](double seconds) { return name + ": " + doing + ", " + Seconds(seconds, 0); },
      [name, done](double seconds) { return name + ": " + done + " in " + Seconds(seconds, 1); });
}

void PhaseProgress::Stop() {
  if (line_) line_->Stop();
}

PrintedOutput::PrintedOutput(std::ostream& out) : out_(out) {
  if (!ProgressShown()) return;
  counter_ = std::make_unique<Counter>(out.rdbuf());
  counted_ = std::make_unique<std::ostream>(counter_.get());
}

PrintedOutput::~PrintedOutput() {
  if (counted_) counted_->flush();
}

void PrintedOutput::Summary(const std::string& what) {
  if (!counted_) return;
  // The counting stream is flushed before the one beneath it, so the output is passed on before
  // the summary appears.
  counted_->flush();
  out_.flush();
  ShowSummary("wrote standard output: " + what + ", " + ByteText(static_cast<double>(counter_->count)));
}

PrintedOutput::Counter::int_type PrintedOutput::Counter::overflow(int_type c) {
  // An overflow call with eof carries no character, so it reports success and counts nothing.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  if (traits_type::eq_int_type(target_->sputc(traits_type::to_char_type(c)), traits_type::eof()))
    return traits_type::eof();
  ++count;
  return c;
}

std::streamsize PrintedOutput::Counter::xsputn(const char* s, std::streamsize n) {
  const std::streamsize put = target_->sputn(s, n);
  // Counts what the target accepted, not what was asked: if it takes 6 of 10 bytes, count grows by
  // 6 and the caller sees the short write.
  if (put > 0) count += static_cast<unsigned long long>(put);
  return put;
}

}  // namespace ebomkit
