// The one way the tool's commands report a failure: a message that names the
// file and the reason, and the exit status that goes with it. main() catches
// it, prints "ebom: <message>" on standard error and exits with the status.
#pragma once

#include <stdexcept>
#include <string>

namespace ebomtool {

enum ExitStatus { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

class ToolError : public std::runtime_error {
 public:
  explicit ToolError(const std::string& message, int status = kExitFailed)
      : std::runtime_error(message), status_(status) {}
  int Status() const { return status_; }

 private:
  int status_;
};

}  // namespace ebomtool
