// Checks the path separator switch in a process of its own. Argument: the
// expected state, "on" or "off", as decided by the environment at the first
// call. Changing the environment afterwards must change nothing.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "VEKDOMHelpers.h"

static int Check(const char* expected, const char* what) {
  VEKUnicodeString path("C:\\parts\\a.model");
  NormalizePathSeparators(&path);
  const char* got = path.ConvertToChar();
  if (std::strcmp(got, expected) != 0) {
    std::fprintf(stderr, "%s: expected %s, got %s\n", what, expected, got);
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  bool on = std::strcmp(argv[1], "on") == 0;
  const char* expected = on ? "C:/parts/a.model" : "C:\\parts\\a.model";
  NormalizePathSeparators(nullptr);  // a null text decides nothing
  int failures = Check(expected, "first call");
  // The switch stays as decided, whatever the environment says now.
  if (on) ::unsetenv("TXI_PARTIAL_DBCS_XML"); else ::setenv("TXI_PARTIAL_DBCS_XML", "1", 1);
  failures += Check(expected, "after changing the environment");
  return failures == 0 ? 0 : 1;
}
