// The files a command writes: refusing an output that is the same file as
// another output or an input of the command, before anything is written; "-"
// as standard output; every file saved through the module's one safe save;
// and no temporary file left behind when a signal ends the tool.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "VEKHostTypes.h"
#include "ebomkit/KitApi.h"

namespace ebomkit {

// A file named on the command line, with the words that name its role in
// messages ("the export file", "the --tech-file").
struct NamedFile {
  std::string path;
  std::string role;
};

// True when a and b name the same file: the same device and inode when both
// exist, else the same path once made absolute and resolved as far as it
// exists. "-" is the same only as "-".
EBOMKIT_API bool SameFile(const std::string& a, const std::string& b);

// Throws a usage ToolError when an output names the same file as another
// output or as an input: writing it would lose what the other one holds.
EBOMKIT_API void RefuseSharedFiles(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs);

// The reason behind a result code of the module, for messages: the system's
// words for 0x8007xxxx (errno in the low bits), else "not implemented" or
// "general failure".
EBOMKIT_API std::string ResultReason(HRESULT hr);

// Why a save to path failed with hr: what the target is, when that is the
// cause (a named pipe that no process reads, a socket, a directory), else
// ResultReason(hr).
EBOMKIT_API std::string SaveFailureReason(const std::string& path, HRESULT hr);

// Throws ToolError when path is not UTF-8: the module takes file names as
// Unicode texts, so such a name would be written under another one. what
// names the file in the message ("output file").
EBOMKIT_API void RequireUtf8Name(const std::string& path, const std::string& what);

// Replaces the file at path with bytes through the module's save
// (VEKReplaceFile): whole or not at all. Throws ToolError "PATH: cannot
// write: REASON", or RequireUtf8Name's, when it cannot.
EBOMKIT_API void SaveWholeFile(const std::string& path, const std::string& what, const std::string& bytes);

// Where a command writes a file the user named: the file itself or, for "-",
// a fresh temporary file whose content goes to standard output once the
// command has written all of it, so that a failure puts nothing half-written
// there. The temporary file is in a directory "ebom-PID-XXXXXX" of its own
// under the temporary directory, which this process locks while it lives;
// making one removes the directories of killed runs whose process is gone.
class EBOMKIT_API OutputTarget {
 public:
  explicit OutputTarget(const std::string& name);
  ~OutputTarget();
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;

  // The path to hand to the writer.
  const std::string& Path() const { return path_; }
  // The name for messages: the file (as ShownPath shows it), or "standard
  // output".
  std::string Name() const;
  bool IsStandardOutput() const { return !dir_.empty() && final_.empty(); }
  // For "-": copies the written file to out; for a name that is not UTF-8,
  // saves it under that name. Throws ToolError when it was not written or
  // cannot be copied.
  void Deliver(std::ostream& out) const;

 private:
  std::string path_;
  std::string dir_;  // the temporary directory, for "-" and a name that is not UTF-8
  std::string final_;  // that name, saved from the temporary file by Deliver
  int lock_ = -1;    // the directory, opened and locked
  int listed_ = -1;  // its slot among those a signal removes
};

// From now on SIGINT, SIGTERM, SIGHUP and SIGPIPE first remove the new file
// of a save under way and the temporary directories of the OutputTargets,
// then end the tool as they would have (the exit status a shell shows for
// them). A signal that the tool was started with ignored stays ignored.
EBOMKIT_API void RemoveTemporaryFilesOnSignals();

}  // namespace ebomkit
