// Writes one of the tests' STEP files, for the tests outside C++ (the report
// page in a browser): write_step_fixture sample OUT.stp | parts|wide COUNT OUT.stp
#include <cstdio>
#include <cstdlib>
#include <string>

#include "StepFixtures.h"

int main(int argc, char** argv) {
  const std::string kind = argc > 1 ? argv[1] : "";
  bool written = false;
  if (kind == "sample" && argc == 3) {
    written = ebomfixtures::WriteSampleAssembly(argv[2]);
  } else if (kind == "parts" && argc == 4) {
    written = ebomfixtures::WriteManyParts(argv[3], std::atoi(argv[2]));
  } else if (kind == "wide" && argc == 4) {
    written = ebomfixtures::WriteWideAssembly(argv[3], std::atoi(argv[2]));
  } else {
    std::fprintf(stderr, "usage: write_step_fixture sample OUT.stp | parts|wide COUNT OUT.stp\n");
    return 2;
  }
  if (!written) std::fprintf(stderr, "write_step_fixture: cannot write the STEP file\n");
  return written ? 0 : 1;
}
