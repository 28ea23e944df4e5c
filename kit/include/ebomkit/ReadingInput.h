// The input of a reading command, opened once: a path (a file, a pipe,
// /dev/stdin, a file: URI) or "-" for standard input. The module reads it
// from the descriptor, and the messages of a refused load come from the
// module's diagnostic, in the words the tool reports.
#pragma once

#include <string>

#include "VEKCheckedInput.h"
#include "VEKLoadDiagnostic.h"
#include "ebomkit/KitApi.h"
#include "ebomkit/ToolError.h"

namespace ebomkit {

// A refused load: the message in the words the tool reports, and the
// module's diagnostic behind it for callers that want the reason, line and
// column as data.
class EBOMKIT_API LoadFailure : public ToolError {
 public:
  LoadFailure(const std::string& message, const VEKLoadDiagnostic& diagnostic)
      : ToolError(message), diagnostic_(diagnostic) {}
  const VEKLoadDiagnostic& Diagnostic() const { return diagnostic_; }

 private:
  VEKLoadDiagnostic diagnostic_;
};

class EBOMKIT_API ReadingInput {
 public:
  // Opens argument without blocking; throws ToolError naming it and the
  // reason when it cannot be read (a directory, a missing file, with
  // VEKRegularFilesOnly anything but a regular file).
  // The argument is the file's name byte for byte (UTF-8 or not), or a
  // file: URI.
  explicit ReadingInput(const std::string& argument, VEKInputKinds kinds = VEKAnyReadable);
  ~ReadingInput();
  ReadingInput(const ReadingInput&) = delete;
  ReadingInput& operator=(const ReadingInput&) = delete;

  int Descriptor() const { return fd_; }
  // How messages name the input: the argument (as ShownPath shows it), or
  // "standard input".
  const std::string& Name() const { return name_; }

 private:
  int fd_ = -1;
  bool owned_ = false;
  std::string name_;
};

// A file name as messages and reports show it: as it is when it is UTF-8;
// else each byte of 0x80 and above as \xNN (f\xE4.xml), so that the name
// stays one line of valid UTF-8 and says which bytes it has. The file itself
// is always opened and written by its bytes.
EBOMKIT_API std::string ShownPath(const std::string& path);

// What is left to read behind descriptor, to its end; a pipe whose writer has
// not written yet is waited for. Throws ToolError "NAME: cannot read: REASON".
EBOMKIT_API std::string ReadToEnd(int descriptor, const std::string& name);

// The message for a load that failed as diagnostic says (see ThrowLoadFailure).
EBOMKIT_API std::string LoadFailureMessage(const std::string& name, const VEKLoadDiagnostic& diagnostic,
                                           const std::string& expectedVersion);

// The LoadFailure for a load that failed as diagnostic says, for a file of
// E-BOM version expectedVersion: "cannot open: ...", "not well-formed XML
// (line L, column C: ...)", "not an E-BOM file (the root element is ...)",
// "unsupported E-BOM version "0.1", expected "0.2"", and the others.
[[noreturn]] EBOMKIT_API void ThrowLoadFailure(const std::string& name, const VEKLoadDiagnostic& diagnostic,
                                               const std::string& expectedVersion);

// After a load that succeeded: throws a LoadFailure when its root element is not "E-BOM"
// (the loader reads such a file as an empty model).
EBOMKIT_API void RequireEbomRoot(const std::string& name, const VEKLoadDiagnostic& diagnostic);

}  // namespace ebomkit
