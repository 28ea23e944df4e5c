#include "ebomkit/Progress.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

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

constexpr auto kFirstDraw = std::chrono::seconds(1);
constexpr auto kRedraw = std::chrono::milliseconds(250);

}  // namespace

void EnableProgress(bool forced, bool quiet) {
  Current().forced = forced;
  Current().enabled = !quiet && (forced || ::isatty(STDERR_FILENO) == 1);
}

bool ProgressShown() { return Current().enabled; }

void ShowSummary(const std::string& text) {
  if (!ProgressShown()) return;
  std::fprintf(stderr, "ebom: %s\n", text.c_str());
}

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

ProgressLine::ProgressLine()
    : start_(Clock::now()), next_(start_ + kFirstDraw), terminal_(::isatty(STDERR_FILENO) == 1) {}

ProgressLine::~ProgressLine() { Clear(); }

bool ProgressLine::Due() const { return ProgressShown() && Clock::now() >= next_; }

void ProgressLine::Draw(const std::string& text) {
  if (!ProgressShown()) return;
  next_ = Clock::now() + (terminal_ ? kRedraw : std::chrono::seconds(1));
  if (terminal_) {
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

ReadProgress::ReadProgress(int descriptor, const std::string& name) : descriptor_(descriptor), name_(name) {
  if (!ProgressShown()) return;
  struct stat s {};
  if (::fstat(descriptor, &s) != 0 || !S_ISREG(s.st_mode)) return;
  size_ = static_cast<long long>(s.st_size);
  thread_ = std::thread([this] { Watch(); });
}

ReadProgress::~ReadProgress() { Stop(); }

void ReadProgress::Watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stop_; })) {
    if (!line_.Due()) continue;
    off_t at = ::lseek(descriptor_, 0, SEEK_CUR);
    if (at < 0) continue;
    double seconds = line_.Elapsed();
    int percent = size_ > 0 ? static_cast<int>(100.0 * static_cast<double>(at) / static_cast<double>(size_)) : 100;
    line_.Draw(name_ + ": " + ByteText(static_cast<double>(at)) + " of " + ByteText(static_cast<double>(size_)) +
               " read (" + std::to_string(percent) + "%), " + ByteText(static_cast<double>(at) / seconds) + "/s");
  }
}

void ReadProgress::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
  line_.Clear();
  if (Current().forced) {
    double seconds = line_.Elapsed();
    char rate[64];
    std::snprintf(rate, sizeof rate, " in %.1f s, ", seconds);
    std::fprintf(stderr, "ebom: %s: %s read%s%s/s\n", name_.c_str(), ByteText(static_cast<double>(size_)).c_str(),
                 rate, ByteText(seconds > 0 ? static_cast<double>(size_) / seconds : 0).c_str());
  }
}

}  // namespace ebomkit
