/*
 * Keeps a command from overwriting its own files, and lets it write to standard output by way of a
 * temporary file. RefuseSharedFiles has to run before an output is opened, as opening may already
 * empty a shared file. The command then writes to an OutputTarget's Path and calls Deliver when
 * the file is complete; the destructor removes the temporary directory.
 */
#include "OutputFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "ToolError.h"

namespace ebomtool {
namespace {

namespace fs = std::filesystem;

// Works for a path that does not exist yet: links are resolved in the part that exists and the
// rest is normalized as text. On an error it falls back to a less resolved path and does not
// throw.
std::string Resolved(const std::string& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) return path;
  fs::path resolved = fs::weakly_canonical(absolute, ec);
  return ec ? absolute.lexically_normal().string() : resolved.string();
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  if (a == "-" || b == "-") return a == b;
  struct stat sa {};
  struct stat sb {};
  // stat follows symbolic links, so a link and its target match, as do two hard links. If either
  // call fails, the paths decide.
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  return Resolved(a) == Resolved(b);
}

void RefuseSharedFiles(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs) {
  for (size_t i = 0; i < outputs.size(); ++i) {
    for (size_t j = i + 1; j < outputs.size(); ++j) {
      // Tested before SameFile, which is also true for two "-" and would lead to a message about a
      // file named "-".
      if (outputs[j].path == "-" && outputs[i].path == "-") {
        throw ToolError(outputs[i].role + " and " + outputs[j].role +
                            " cannot both go to standard output, so nothing was written",
                        kExitUsage);
      }
      if (SameFile(outputs[i].path, outputs[j].path)) {
        throw ToolError(outputs[j].path + ": " + outputs[i].role + " and " + outputs[j].role +
                            " name the same file; one would overwrite the other, so nothing was written",
                        kExitUsage);
      }
    }
    for (const NamedFile& input : inputs) {
      // "-" as input is standard input, never the same as an output.
      if (input.path != "-" && SameFile(outputs[i].path, input.path)) {
        throw ToolError(outputs[i].path + ": " + outputs[i].role + " is " + input.role +
                            "; writing it would destroy what is read, so nothing was written",
                        kExitUsage);
      }
    }
  }
}

OutputTarget::OutputTarget(const std::string& name) : path_(name) {
  // dir_ stays empty for a named file, which is how the other methods tell the two cases apart.
  if (name != "-") return;
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  // mkdtemp replaces the six X in place, so it needs a writable string of our own.
  std::string pattern = (base / "ebom-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    throw ToolError(std::string("cannot make a temporary file for standard output: ") + std::strerror(errno));
  }
  dir_ = pattern;
  // The file itself is not created here, so Deliver can tell that nothing was written.
  path_ = dir_ + "/output.xml";
}

OutputTarget::~OutputTarget() {
  if (dir_.empty()) return;
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::string OutputTarget::Name() const { return IsStandardOutput() ? "standard output" : path_; }

void OutputTarget::Deliver(std::ostream& out) const {
  if (!IsStandardOutput()) return;
  std::ifstream in(path_, std::ios::binary);
  if (!in) throw ToolError("standard output: nothing was written");
  // Inserting an empty buffer sets failbit on out, so without this test an empty file would be
  // reported as a failed write.
  if (in.peek() != std::ifstream::traits_type::eof()) out << in.rdbuf();
  // Flushed before the check, so that an error in writing buffered data is noticed too.
  out.flush();
  if (!out) throw ToolError("cannot write to standard output");
}

}  // namespace ebomtool
