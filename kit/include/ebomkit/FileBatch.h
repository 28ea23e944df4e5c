// Running a command over many files: the list of inputs from arguments,
// directories and a list file, and the work on several threads with the
// output in the order of the inputs.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "ebomkit/KitApi.h"

namespace ebomkit {

// What the work on one input prints, and its exit status.
struct BatchResult {
  std::string out;  // for standard output
  std::string err;  // for standard error
  int status = 0;
};

class EBOMKIT_API FileBatch {
 public:
  // The inputs in order: each argument as it is ("-" stays standard input;
  // a directory too, which its reading then refuses); with recursive, a
  // directory gives its E-BOM files (names ending in ".xml", any case) at
  // every depth, sorted by path, without following links to directories;
  // then, with filesFrom, one input per non-empty line of that file ("-":
  // standard input). Throws ToolError (a usage error) when standard input is
  // named twice, and ToolError for a list file or directory that cannot be
  // read.
  static std::vector<std::string> CollectInputs(const std::vector<std::string>& arguments, bool recursive,
                                                const std::string& filesFrom);

  // The number of threads for jobs: jobs itself, or one per core for 0.
  static unsigned Threads(unsigned jobs);

  // Runs work(i) for every i below count on Threads(jobs) threads and hands
  // each result to emit in the order of i, as soon as it and every result
  // before it are done (emit runs on the calling thread). A work that throws
  // gives a result with the exception's message ("ebom: ...") on standard
  // error and its status (1 unless a ToolError says another). Returns the
  // highest status of all.
  static int Run(size_t count, unsigned jobs, const std::function<BatchResult(size_t)>& work,
                 const std::function<void(size_t, const BatchResult&)>& emit);
};

}  // namespace ebomkit
