// The one way the tool's commands report a failure: a message that names the
// file and the reason, and the exit status that goes with it. main() catches
// it, prints "ebom: <message>" on standard error and exits with the status.
#pragma once

#include <stdexcept>
#include <string>

#include "ebomkit/KitApi.h"

namespace ebomkit {

enum ExitStatus { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

class EBOMKIT_API ToolError : public std::runtime_error {
 public:
  explicit ToolError(const std::string& message, int status = kExitFailed)
      : std::runtime_error(message), status_(status), usage_(status == kExitUsage) {}
  // A failure whose status is its own, not a usage error (no usage hint),
  // such as the status 2 of a comparison that could not be made.
  static ToolError WithStatus(const std::string& message, int status) {
    ToolError e(message, status);
    e.usage_ = false;
    return e;
  }
  // Ends a command that has printed all it had to say with status, such as a
  // comparison that found differences; main() prints nothing more.
  static ToolError Silent(int status) { return WithStatus(std::string(), status); }

  int Status() const { return status_; }
  bool IsUsage() const { return usage_; }
  bool IsSilent() const { return *what() == '\0'; }

 private:
  int status_;
  bool usage_;
};

}  // namespace ebomkit
