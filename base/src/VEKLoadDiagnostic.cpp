/*
 * Holds the outcome of a load as a reason, a detail and a place, and turns it into one line of
 * text. Fail fills the fields unless a failure is already recorded, Describe reads them back
 * through ReasonText, and Clear resets the object so that it can record again.
 */
#include "VEKLoadDiagnostic.h"

void VEKLoadDiagnostic::Fail(VEKLoadReason why, const std::string& what, unsigned long long atLine,
                             unsigned long long atColumn) {
  // The first failure stands: a later one, often just a consequence of it, changes neither reason
  // nor place.
  if (Failed() || why == VEKLoadReasonNone) return;
  reason = why;
  detail = what;
  line = atLine;
  column = atColumn;
}

void VEKLoadDiagnostic::Clear() { *this = VEKLoadDiagnostic(); }

const char* VEKLoadDiagnostic::ReasonText(VEKLoadReason why) {
  switch (why) {
    case VEKLoadReasonNone: return "";
    case VEKLoadCannotOpen: return "cannot open";
    case VEKLoadNotRegularFile: return "not a regular file";
    case VEKLoadNotWellFormed: return "not well-formed XML";
    case VEKLoadNotEbom: return "not an E-BOM file";
    case VEKLoadUnsupportedVersion: return "unsupported version";
    case VEKLoadDoctypeRefused: return "DOCTYPE refused";
    case VEKLoadInvalidUtf8: return "invalid UTF-8";
    case VEKLoadInvalidUtf16: return "invalid UTF-16";
    case VEKLoadUnsupportedEncoding: return "unsupported encoding";
    case VEKLoadTooManyAttributes: return "too many attributes";
    case VEKLoadUnsupportedScheme: return "unsupported URI scheme";
    case VEKLoadJsonProduct: return "JSON, not XML";
    case VEKLoadNoProductStructure: return "no product structure";
    case VEKLoadOutOfMemory: return "out of memory";
  }
  return "unknown reason";
}

std::string VEKLoadDiagnostic::Describe() const {
  if (!Failed()) return std::string();
  std::string where;
  if (line != 0) {
    where = "line " + std::to_string(line);
    if (column != 0) where += ", column " + std::to_string(column);
  }
  std::string inside = where;
  if (!detail.empty()) inside += (inside.empty() ? "" : ": ") + detail;
  std::string text = ReasonText(reason);
  if (!inside.empty()) text += " (" + inside + ")";
  return text;
}
