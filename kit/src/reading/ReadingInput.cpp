#include "ebomkit/ReadingInput.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "VEKCheckedInput.h"
#include "VEKUnicodeString.h"
#include "ebomkit/ToolError.h"

namespace ebomkit {

ReadingInput::ReadingInput(const std::string& argument, VEKInputKinds kinds) {
  if (argument == "-") {
    fd_ = STDIN_FILENO;
    name_ = "standard input";
    return;
  }
  name_ = ShownPath(argument);
  VEKLoadDiagnostic diagnostic;
  fd_ = VEKOpenInputBytes(argument, kinds, diagnostic);
  if (fd_ < 0) ThrowLoadFailure(name_, diagnostic, "0.2");
  owned_ = true;
}

ReadingInput::~ReadingInput() {
  if (owned_) ::close(fd_);
}

std::string ShownPath(const std::string& path) {
  if (VEKUtf16ToUtf8(VEKUtf8ToUtf16(path)) == path) return path;
  std::string out;
  for (unsigned char c : path) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string ReadToEnd(int descriptor, const std::string& name) {
  std::string text;
  // A file's size known ahead, the text is read into one allocation, with
  // room for the few bytes that a parser may read past its end.
  struct stat st {};
  if (::fstat(descriptor, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    text.reserve(static_cast<size_t>(st.st_size) + 64);
  }
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<size_t>(got));
    } else if (got == 0) {
      return text;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // Opened without blocking: a pipe's writer has not written yet.
      pollfd ready{descriptor, POLLIN, 0};
      if (::poll(&ready, 1, -1) < 0 && errno != EINTR) break;
    } else if (errno != EINTR) {
      break;
    }
  }
  throw ToolError(name + ": cannot read: " + std::strerror(errno));
}

namespace {

// What a load reports: a root element other than "E-BOM" is the file's
// first fault, before any the parser meets inside it, and is reported as
// such (by its name, without a place), so that the message and the reason
// behind it say the same.
VEKLoadDiagnostic Reported(const VEKLoadDiagnostic& d) {
  if (!d.rootSeen || d.rootElement == "E-BOM" || d.reason == VEKLoadNotEbom) return d;
  VEKLoadDiagnostic notEbom = d;
  notEbom.reason = VEKLoadNotEbom;
  notEbom.detail = "the root element is \"" + d.rootElement + "\"";
  notEbom.line = notEbom.column = 0;
  return notEbom;
}

}  // namespace

void RequireEbomRoot(const std::string& name, const VEKLoadDiagnostic& diagnostic) {
  if (!diagnostic.rootSeen || diagnostic.rootElement == "E-BOM") return;
  ThrowLoadFailure(name, diagnostic, "");
}

std::string LoadFailureMessage(const std::string& name, const VEKLoadDiagnostic& diagnostic,
                               const std::string& expectedVersion) {
  const VEKLoadDiagnostic d = Reported(diagnostic);
  std::string where;
  if (d.line != 0) where = "line " + std::to_string(d.line) + ", column " + std::to_string(d.column) + ": ";
  switch (d.reason) {
    case VEKLoadCannotOpen:
    case VEKLoadNotRegularFile:
      return name + ": cannot open: " + d.detail;
    case VEKLoadUnsupportedVersion:
      return name + ": unsupported E-BOM version " +
                      (d.hasVersion ? "\"" + d.version + "\"" : std::string("(none given)")) + ", expected \"" +
                      expectedVersion + "\"";
    case VEKLoadDoctypeRefused:
      return name + ": not well-formed XML (" + where + "E-BOM files carry no DOCTYPE and it is refused)";
    case VEKLoadJsonProduct:
      return (name + ": this looks like a JSON product; use ebom export");
    case VEKLoadNotEbom:
      return name + ": not an E-BOM file (" + d.detail + ")";
    case VEKLoadNoProductStructure:
      return name + ": no product structure to show (the file has no \"Root\" element)";
    case VEKLoadNotWellFormed:
      return name + ": not well-formed XML (" + where + (d.detail.empty() ? "no root element" : d.detail) +
                      ")";
    case VEKLoadReasonNone:
      return name + ": cannot load the file";
    default:
      return name + ": " + d.Describe();
  }
}

void ThrowLoadFailure(const std::string& name, const VEKLoadDiagnostic& diagnostic,
                      const std::string& expectedVersion) {
  throw LoadFailure(LoadFailureMessage(name, diagnostic, expectedVersion), Reported(diagnostic));
}

}  // namespace ebomkit
