/*
 * Turns command-line arguments into a flat list of input names and runs one piece of work per
 * index, on one thread or several. CollectInputs expands directories and lists of files in
 * argument order and refuses a second use of standard input. Run hands out indexes through a
 * shared counter, but calls emit on the calling thread in index order, whatever order the work
 * finishes in. An exception from the work becomes a result with a status and error text, so the
 * other items still run.
 */
#include "ebomkit/FileBatch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "ebomkit/ToolError.h"

namespace ebomkit {
namespace {

namespace fs = std::filesystem;

bool IsEbomName(const fs::path& p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".xml";
}

void AddDirectory(const std::string& directory, std::vector<std::string>& out) {
  std::vector<std::string> found;
  std::error_code ec;
  fs::recursive_directory_iterator it(directory, fs::directory_options::none, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // A separate error code: an entry whose type cannot be read is skipped, while a failure of the
    // walk itself, held in ec, ends it and is thrown below.
    std::error_code typeError;
    if (it->is_regular_file(typeError) && IsEbomName(it->path())) found.push_back(it->path().string());
  }
  if (ec) throw ToolError(directory + ": cannot read the directory: " + ec.message());
  // The iterator's order is unspecified; sorting just this directory's files makes the list
  // repeatable and keeps the order of the arguments.
  std::sort(found.begin(), found.end());
  out.insert(out.end(), found.begin(), found.end());
}

void AddLines(std::istream& in, std::vector<std::string>& out) {
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) out.push_back(line);
  }
}

BatchResult Failed(const std::exception& e) {
  BatchResult r;
  const auto* tool = dynamic_cast<const ToolError*>(&e);
  r.status = tool ? tool->Status() : kExitFailed;
  if (!tool || !tool->IsSilent()) r.err = std::string("ebom: ") + e.what() + "\n";
  return r;
}

}  // namespace

std::vector<std::string> FileBatch::CollectInputs(const std::vector<std::string>& arguments, bool recursive,
                                                  const std::string& filesFrom) {
  std::vector<std::string> out;
  for (const std::string& a : arguments) {
    std::error_code ec;
    // A path that does not exist is no directory here, so it stays in the list as a plain name.
    if (recursive && a != "-" && fs::is_directory(a, ec)) {
      AddDirectory(a, out);
    } else {
      out.push_back(a);
    }
  }
  if (!filesFrom.empty()) {
    if (filesFrom == "-") {
      AddLines(std::cin, out);
    } else {
      std::ifstream list(filesFrom);
      if (!list) throw ToolError(filesFrom + ": cannot open the list of files");
      AddLines(list, out);
    }
  }
  // Counted after the lists are read, so a "-" on a line of a list counts too; a list read from
  // "-" plus one "-" input makes 2 and is refused.
  size_t stdinUses = static_cast<size_t>(std::count(out.begin(), out.end(), "-"));
  if (filesFrom == "-") ++stdinUses;
  if (stdinUses > 1) throw ToolError("standard input (\"-\") can be read once only", kExitUsage);
  return out;
}

unsigned FileBatch::Threads(unsigned jobs) {
  if (jobs > 0) return jobs;
  // hardware_concurrency may return 0 when the number is unknown.
  return std::max(1u, std::thread::hardware_concurrency());
}

int FileBatch::Run(size_t count, unsigned jobs, const std::function<BatchResult(size_t)>& work,
                   const std::function<void(size_t, const BatchResult&)>& emit) {
  std::vector<std::optional<BatchResult>> done(count);
  std::mutex mutex;
  std::condition_variable ready;
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i = next++; i < count; i = next++) {
      BatchResult r;
      try {
        r = work(i);
      } catch (const std::exception& e) {
        r = Failed(e);
      }
      std::lock_guard<std::mutex> lock(mutex);
      done[i] = std::move(r);
      ready.notify_one();
    }
  };
  // No more threads than items: 8 jobs for 3 items start 3. With a count of 0 this gives 1, no
  // pool is made and Run returns 0.
  const unsigned threads = static_cast<unsigned>(std::min<size_t>(Threads(jobs), std::max<size_t>(count, 1)));
  std::vector<std::thread> pool;
  // One thread works on the calling thread's behalf too when there is only
  // one: the work then runs in order, and emit follows each result.
  if (threads > 1) {
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
  }
  // A failing emit (a closed output) stops the work that is left before
  // the threads are joined.
  struct Joiner {
    std::vector<std::thread>& pool;
    std::atomic<size_t>& next;
    size_t count;
    // Declared after everything the workers refer to, so it is destroyed first and joins them
    // while those objects still exist. Items already begun are finished.
    ~Joiner() {
      next = count;
      for (std::thread& t : pool) t.join();
    }
  } joiner{pool, next, count};
  int worst = 0;
  for (size_t i = 0; i < count; ++i) {
    BatchResult r;
    if (threads > 1) {
      std::unique_lock<std::mutex> lock(mutex);
      ready.wait(lock, [&] { return done[i].has_value(); });
      // Moved out under the lock, so that emit below runs without it and workers can store results
      // meanwhile.
      r = std::move(*done[i]);
      done[i].reset();
    } else {
      try {
        r = work(i);
      } catch (const std::exception& e) {
        r = Failed(e);
      }
    }
    worst = std::max(worst, r.status);
    emit(i, r);
  }
  return worst;
}

}  // namespace ebomkit
