// The byte checks of every reading entry: however the input is split into
// feeds (the parser asks for what it wants), the checks find the same fault
// at the same place and let the same bytes through.
#include <cstddef>
#include <cstdint>
#include <string>

#include "VEKCheckedInput.h"

namespace {

struct Result {
  VEKLoadDiagnostic findings;
  size_t passed = 0;
};

Result Scan(const uint8_t* data, size_t size, unsigned step) {
  VEKInputScanner scanner;
  Result r;
  size_t at = size < 512 ? size : 512;
  r.passed = scanner.Feed(data, at);
  while (at < size) {
    size_t n = step == 0 ? size - at : (step < size - at ? step : size - at);
    r.passed += scanner.Feed(data + at, n);
    at += n;
  }
  scanner.Finish();
  r.findings = scanner.Findings();
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned step = 1 + data[0] % 7;  // the first byte chooses the split
  Result whole = Scan(data + 1, size - 1, 0);
  Result split = Scan(data + 1, size - 1, step);
  const VEKLoadDiagnostic& a = whole.findings;
  const VEKLoadDiagnostic& b = split.findings;
  if (a.reason != b.reason || a.line != b.line || a.column != b.column || a.detail != b.detail ||
      a.rootSeen != b.rootSeen || a.rootElement != b.rootElement || a.version != b.version) {
    __builtin_trap();
  }
  // Before a fault everything passes; after one, nothing past it.
  if ((!a.Failed() && whole.passed != size - 1) || whole.passed > size - 1) __builtin_trap();
  return 0;
}
