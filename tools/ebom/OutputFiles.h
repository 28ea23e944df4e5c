// The files a command writes: refusing an output that is the same file as
// another output or an input of the command, before anything is written, and
// "-" as standard output.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace ebomtool {

// A file named on the command line, with the words that name its role in
// messages ("the export file", "the --tech-file").
struct NamedFile {
  std::string path;
  std::string role;
};

// True when a and b name the same file: the same device and inode when both
// exist, else the same path once made absolute and resolved as far as it
// exists. "-" is the same only as "-".
bool SameFile(const std::string& a, const std::string& b);

// Throws a usage ToolError when an output names the same file as another
// output or as an input: writing it would lose what the other one holds.
void RefuseSharedFiles(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs);

// Where a command writes a file the user named: the file itself or, for "-",
// a fresh temporary file whose content goes to standard output once the
// command has written all of it, so that a failure puts nothing half-written
// there.
class OutputTarget {
 public:
  explicit OutputTarget(const std::string& name);
  ~OutputTarget();
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;

  // The path to hand to the writer.
  const std::string& Path() const { return path_; }
  // The name for messages: the file, or "standard output".
  std::string Name() const;
  bool IsStandardOutput() const { return !dir_.empty(); }
  // For "-": copies the written file to out. Throws ToolError when it was
  // not written or cannot be copied.
  void Deliver(std::ostream& out) const;

 private:
  std::string path_;
  std::string dir_;  // the temporary directory, for "-"
};

}  // namespace ebomtool
