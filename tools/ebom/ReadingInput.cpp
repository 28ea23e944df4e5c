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
  if (fd_ < 0) ThrowLoadFailure(name_, diagnostic, "0.2");
  owned_ = true;
}

ReadingInput::~ReadingInput() {
  if (owned_) ::close(fd_);
}

void RequireEbomRoot(const std::string& name, const VEKLoadDiagnostic& diagnostic) {
  if (diagnostic.rootSeen && diagnostic.rootElement != "E-BOM") {
    throw ToolError(name + ": not an E-BOM file (the root element is \"" + diagnostic.rootElement + "\")");
  }
}

void ThrowLoadFailure(const std::string& name, const VEKLoadDiagnostic& d, const std::string& expectedVersion) {
  RequireEbomRoot(name, d);
  std::string where;
  if (d.line != 0) where = "line " + std::to_string(d.line) + ", column " + std::to_string(d.column) + ": ";
  switch (d.reason) {
    case VEKLoadCannotOpen:
    case VEKLoadNotRegularFile:
      throw ToolError(name + ": cannot open: " + d.detail);
    case VEKLoadUnsupportedVersion:
      throw ToolError(name + ": unsupported E-BOM version " +
                      (d.hasVersion ? "\"" + d.version + "\"" : std::string("(none given)")) + ", expected \"" +
                      expectedVersion + "\"");
    case VEKLoadDoctypeRefused:
      throw ToolError(name + ": not well-formed XML (" + where + "E-BOM files carry no DOCTYPE and it is refused)");
    case VEKLoadJsonProduct:
      throw ToolError(name + ": this looks like a JSON product; use ebom export");
    case VEKLoadNotEbom:
      throw ToolError(name + ": not an E-BOM file (" + d.detail + ")");
    case VEKLoadNoProductStructure:
      throw ToolError(name + ": no product structure to show (the file has no \"Root\" element)");
    case VEKLoadNotWellFormed:
      throw ToolError(name + ": not well-formed XML (" + where + (d.detail.empty() ? "no root element" : d.detail) +
                      ")");
    case VEKLoadReasonNone:
      throw ToolError(name + ": cannot load the file");
    default:
      throw ToolError(name + ": " + d.Describe());
  }
}

}  // namespace ebomtool
