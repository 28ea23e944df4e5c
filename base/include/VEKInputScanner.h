// VEKInputScanner: the byte checks of every reading entry, fed with a file's
// bytes in order and independent of where they come from: valid UTF-8 (or
// UTF-16 with a byte order mark), no NUL, no DOCTYPE, no element with more
// than VEKMaxAttributesPerElement attributes, not a JSON text. It also keeps
// the root element's name and Version for the diagnostic.
#pragma once

#include <cstddef>
#include <memory>

#include "VEKHostTypes.h"
#include "VEKLoadDiagnostic.h"

// The byte checks, fed with the file's bytes in order; independent of where
// they come from.
class VEK_EXPORT VEKInputScanner {
 public:
  VEKInputScanner();
  ~VEKInputScanner();
  VEKInputScanner(const VEKInputScanner&) = delete;
  VEKInputScanner& operator=(const VEKInputScanner&) = delete;

  // Bytes the first feed should carry: the encoding is told from them.
  static constexpr size_t kHeadBytes = 512;

  // Checks the next count bytes and returns how many of them may reach the
  // parser: all of them, or after a fault the bytes before it (and 0 from
  // then on). The first call should carry at least kHeadBytes, or the whole
  // input when it is shorter.
  size_t Feed(const unsigned char* bytes, size_t count);
  // The end of the input: a sequence cut short there is a fault.
  void Finish();
  // A read of the input failed with errno err.
  void ReadFailed(int err);
  bool Faulted() const;
  // Whether the scan takes plain markup 64 bytes at a time (with SSE2),
  // rather than every byte through its table: not where SSE2 is missing, nor
  // in a build with EBOM_SCALAR_SCANNER. The findings are the same.
  static bool TakesWindows();
  // The fault (reason, detail, line, column) and the root facts seen so far.
  const VEKLoadDiagnostic& Findings() const;

 private:
  struct State;
  std::unique_ptr<State> state;
};
