// VEKLoadDiagnostic: why a reading entry of the module refused a file, and
// where. Every entry that reads a file (VEKPexXMLLoader::LoadFile,
// VEKXmlServer::LoadXmlFile, VEKOrbXMLDataFileGeneration::LoadDocument,
// OpenTechObjectDocument of the export component) fills one; the entries'
// results and load errors stay as they are, this only says more.
//
//   if (!loader->LoadFile(path)) {
//     const VEKLoadDiagnostic& d = loader->GetLoadDiagnostic();
//     std::cerr << d.Describe() << "\n";  // "not well-formed XML (line 3, column 12: ...)"
//   }
#pragma once

#include <string>

#include "VEKHostTypes.h"

// The reasons, in no order of importance. The numbers are stable.
enum VEKLoadReason {
  VEKLoadReasonNone = 0,
  VEKLoadCannotOpen = 1,           // the path cannot be opened (detail: the system's reason)
  VEKLoadNotRegularFile = 2,       // a directory, named pipe, device or socket
  VEKLoadNotWellFormed = 3,        // the XML parser's fatal error (detail: its message)
  VEKLoadNotEbom = 4,              // the root element is not "E-BOM"
  VEKLoadUnsupportedVersion = 5,   // the root's Version is not the one this entry reads
  VEKLoadDoctypeRefused = 6,       // a DOCTYPE; E-BOM files carry none
  VEKLoadInvalidUtf8 = 7,          // a byte sequence that is not UTF-8, or a NUL byte
  VEKLoadInvalidUtf16 = 8,         // an unpaired surrogate, a NUL or an odd byte at the end
  VEKLoadUnsupportedEncoding = 9,  // declared or detected encoding other than UTF-8 and UTF-16
  VEKLoadTooManyAttributes = 10,   // one element carries more than VEKMaxAttributesPerElement
  VEKLoadUnsupportedScheme = 11,   // a URI of another scheme than file:, or a file: URI of another host
  VEKLoadJsonProduct = 12,         // the file holds JSON, not XML
  VEKLoadNoProductStructure = 13,  // an E-BOM file without a "Root" (LoadXmlFile)
  VEKLoadOutOfMemory = 14,         // no memory left, or no XML parser could be made
};

// Attributes that one element may carry in a file the module reads. E-BOM
// elements carry at most a dozen (a data-file "Document": FilePath and eleven
// properties); a thousand is far above any real file. The bound keeps the DOM
// readers linear in their input (their attribute map grows by insertion, at a
// cost that rises with the element's attributes) and caps what one element
// costs in memory before it is refused.
constexpr unsigned long VEKMaxAttributesPerElement = 1000;

class VEK_EXPORT VEKLoadDiagnostic {
 public:
  VEKLoadReason reason = VEKLoadReasonNone;
  std::string detail;              // UTF-8; the specifics (parser message, system error, what was found)
  unsigned long long line = 0;     // 1-based; 0 when not known
  unsigned long long column = 0;   // 1-based, in characters; 0 when not known
  // What the latest read saw of the root element, whether it succeeded or not.
  bool rootSeen = false;
  std::string rootElement;         // UTF-8
  bool hasVersion = false;
  std::string version;             // its "Version" attribute, UTF-8

  bool Failed() const { return reason != VEKLoadReasonNone; }
  // Records a failure unless one is recorded already (the first one stays).
  void Fail(VEKLoadReason why, const std::string& what, unsigned long long atLine = 0,
            unsigned long long atColumn = 0);
  // Back to "no failure, nothing seen".
  void Clear();
  // "cannot open", "not a regular file", "not well-formed XML", "not an
  // E-BOM file", "unsupported version", "DOCTYPE refused", "invalid UTF-8",
  // "invalid UTF-16", "unsupported encoding", "too many attributes",
  // "unsupported URI scheme", "JSON, not XML", "no product structure", "out
  // of memory"; "" for none.
  static const char* ReasonText(VEKLoadReason why);
  // The reason, then in brackets the position and the detail:
  // "not well-formed XML (line 3, column 12: expected end of tag 'Document')".
  // "" when nothing failed.
  std::string Describe() const;
};
