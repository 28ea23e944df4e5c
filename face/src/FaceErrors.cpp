/*
 * Builds the Error values that the ebom functions return, and the std::error_code support behind
 * them. A load diagnostic passes through CodeOf, which picks the Errc, then MakeError, and
 * LoadError adds the position.
 */
#include "FaceErrors.h"

namespace ebom {
namespace {

class ErrorCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "ebom"; }
  // An error_code can carry any int, so values outside Errc, such as 0 or 11, fall through the
  // switch to "unknown error".
  std::string message(int value) const override {
    switch (static_cast<Errc>(value)) {
      case Errc::cannot_open: return "cannot open";
      case Errc::not_well_formed: return "not well-formed XML";
      case Errc::not_ebom: return "not an E-BOM file";
      case Errc::unsupported_version: return "unsupported E-BOM version";
      case Errc::not_a_tree: return "not a tree of instances";
      case Errc::export_refused: return "export refused";
      case Errc::cannot_write: return "cannot write";
      case Errc::data_file_refused: return "data file entry refused";
      case Errc::out_of_memory: return "out of memory";
      case Errc::failed: return "failed";
    }
    return "unknown error";
  }
};

// Several load reasons share one public code; the diagnostic's own reason text keeps the finer
// distinction. A reason not listed becomes failed.
Errc CodeOf(VEKLoadReason reason) {
  switch (reason) {
    case VEKLoadCannotOpen:
    case VEKLoadNotRegularFile:
    case VEKLoadUnsupportedScheme:
      return Errc::cannot_open;
    case VEKLoadNotWellFormed:
    case VEKLoadDoctypeRefused:
    case VEKLoadInvalidUtf8:
    case VEKLoadInvalidUtf16:
    case VEKLoadUnsupportedEncoding:
    case VEKLoadTooManyAttributes:
      return Errc::not_well_formed;
    case VEKLoadNotEbom:
    case VEKLoadJsonProduct:
      return Errc::not_ebom;
    case VEKLoadUnsupportedVersion:
      return Errc::unsupported_version;
    case VEKLoadOutOfMemory:
      return Errc::out_of_memory;
    default:
      return Errc::failed;
  }
}

}  // namespace

const std::error_category& Category() noexcept {
  // Error categories compare by address, so every code must refer to this one object.
  static const ErrorCategory category;
  return category;
}

std::error_code make_error_code(Errc e) noexcept { return {static_cast<int>(e), Category()}; }

Error MakeError(Errc code, const std::string& reason, const std::string& message) {
  Error e;
  e.code = make_error_code(code);
  e.reason = reason;
  e.message = message;
  return e;
}

Error LoadError(const VEKLoadDiagnostic& diagnostic, const std::string& message) {
  const char* reason = VEKLoadDiagnostic::ReasonText(diagnostic.reason);
  // An empty reason text is replaced, so that a refused load still gives a reason.
  Error e = MakeError(CodeOf(diagnostic.reason), *reason ? reason : "cannot load", message);
  e.line = diagnostic.line;
  e.column = diagnostic.column;
  return e;
}

}  // namespace ebom
