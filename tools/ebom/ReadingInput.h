// The input of a reading command, opened once: a path (a file, a pipe,
// /dev/stdin, a file: URI) or "-" for standard input. The module reads it
// from the descriptor, and the messages of a refused load come from the
// module's diagnostic, in the words the tool reports.
#pragma once

#include <string>

#include "VEKLoadDiagnostic.h"

namespace ebomtool {

class ReadingInput {
 public:
  // Opens argument without blocking; throws ToolError naming it and the
  // reason when it cannot be read (a directory, a missing file).
  explicit ReadingInput(const std::string& argument);
  ~ReadingInput();
  ReadingInput(const ReadingInput&) = delete;
  ReadingInput& operator=(const ReadingInput&) = delete;

  int Descriptor() const { return fd_; }
  // How messages name the input: the argument, or "standard input".
  const std::string& Name() const { return name_; }

 private:
  int fd_ = -1;
  bool owned_ = false;
  std::string name_;
};

// The message for a load that failed as diagnostic says (see ThrowLoadFailure).
std::string LoadFailureMessage(const std::string& name, const VEKLoadDiagnostic& diagnostic,
                               const std::string& expectedVersion);

// The ToolError for a load that failed as diagnostic says, for a file of
// E-BOM version expectedVersion: "cannot open: ...", "not well-formed XML
// (line L, column C: ...)", "not an E-BOM file (the root element is ...)",
// "unsupported E-BOM version "0.1", expected "0.2"", and the others.
[[noreturn]] void ThrowLoadFailure(const std::string& name, const VEKLoadDiagnostic& diagnostic,
                                   const std::string& expectedVersion);

// After a load that succeeded: throws when its root element is not "E-BOM"
// (the loader reads such a file as an empty model).
void RequireEbomRoot(const std::string& name, const VEKLoadDiagnostic& diagnostic);

}  // namespace ebomtool
