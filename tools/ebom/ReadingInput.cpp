/*
 * Opens a command's input and turns the loader's diagnostic into the exception that reports it.
 * ReadingInput holds the descriptor for as long as it lives and closes it only if it opened it.
 * ThrowLoadFailure and RequireEbomRoot both take their text from LoadFailureMessage and attach a
 * diagnostic as data.
 */
#include "ReadingInput.h"

#include <unistd.h>

#include "ToolError.h"
#include "VEKCheckedInput.h"
#include "VEKUnicodeString.h"

namespace ebomtool {

ReadingInput::ReadingInput(const std::string& argument) {
  if (argument == "-") {
    fd_ = STDIN_FILENO;
    name_ = "standard input";
    return;
  }
  name_ = argument;
  VEKLoadDiagnostic diagnostic;
  fd_ = VEKOpenInput(VEKUtf8ToUtf16(argument), VEKAnyReadable, diagnostic);
  // A constructor that throws runs no destructor, so owned_ is set only once there is a descriptor
  // to close.
  if (fd_ < 0) ThrowLoadFailure(name_, diagnostic, "0.2");
  owned_ = true;
}

ReadingInput::~ReadingInput() {
  if (owned_) ::close(fd_);
}

void RequireEbomRoot(const std::string& name, const VEKLoadDiagnostic& diagnostic) {
  if (!diagnostic.rootSeen || diagnostic.rootElement == "E-BOM") return;
  // When the load itself succeeded, the copy is given a reason, so that Diagnostic() shows a
  // failure too; an earlier failure is kept. The empty version below is never printed, as the root
  // test in LoadFailureMessage returns first.
  VEKLoadDiagnostic notEbom = diagnostic;
  if (!notEbom.Failed()) notEbom.Fail(VEKLoadNotEbom, "the root element is \"" + diagnostic.rootElement + "\"");
  throw LoadFailure(LoadFailureMessage(name, diagnostic, ""), notEbom);
}

std::string LoadFailureMessage(const std::string& name, const VEKLoadDiagnostic& d,
                               const std::string& expectedVersion) {
  // Comes before the reason: a file with another root that is also malformed further down is
  // reported by its root.
  if (d.rootSeen && d.rootElement != "E-BOM") {
    return name + ": not an E-BOM file (the root element is \"" + d.rootElement + "\")";
  }
  std::string where;
  if (d.line != 0) where = "line " + std::to_string(d.line) + ", column " + std::to_string(d.column) + ": ";
  switch (d.reason) {
    case VEKLoadCannotOpen:
    case VEKLoadNotRegularFile:
      return name + ": cannot open: " + d.detail;
    case VEKLoadUnsupportedVersion:
      // hasVersion tells an empty version, shown as "", from none at all.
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
  throw LoadFailure(LoadFailureMessage(name, diagnostic, expectedVersion), diagnostic);
}

}  // namespace ebomtool
