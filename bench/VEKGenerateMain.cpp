// ebom_generate: writes the E-BOM export of a synthetic assembly, made through
// the export component exactly as the benchmarks make theirs, so that the
// figures can be reproduced on assemblies of one's own shape.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "VEKAssemblyGenerator.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: ebom_generate [--instances N] [--breadth B] [--depth D] [--parts P]\n"
               "                     [--repeated SHARE] [--attributes A] OUTPUT.xml\n"
               "  --instances N    instances below the top assembly (1000)\n"
               "  --breadth B      children per assembly (10); 0 derives it from --depth\n"
               "  --depth D        levels below the top; 0 derives it from --breadth\n"
               "  --parts P        distinct parts (a tenth of the instances)\n"
               "  --repeated SHARE share 0..1 of part instances reusing an identifier (0)\n"
               "  --attributes A   attributes on each reference (3)\n");
}

}  // namespace

int main(int argc, char** argv) {
  VEKAssemblyShape shape;
  std::string output;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool hasValue = i + 1 < argc;
    if (a == "--instances" && hasValue) shape.instances = std::atoi(argv[++i]);
    else if (a == "--breadth" && hasValue) shape.breadth = std::atoi(argv[++i]);
    else if (a == "--depth" && hasValue) shape.depth = std::atoi(argv[++i]);
    else if (a == "--parts" && hasValue) shape.parts = std::atoi(argv[++i]);
    else if (a == "--repeated" && hasValue) shape.repeatedShare = std::atof(argv[++i]);
    else if (a == "--attributes" && hasValue) shape.attributesPerReference = std::atoi(argv[++i]);
    else if (a.rfind("--", 0) != 0 && output.empty()) output = a;
    else {
      Usage();
      return 2;
    }
  }
  if (output.empty() || shape.instances < 1 || shape.repeatedShare < 0 || shape.repeatedShare > 1) {
    Usage();
    return 2;
  }
  VEKAssemblyShape asked = shape;
  if (!VEKResolveShape(shape)) {
    std::fprintf(stderr,
                 "ebom_generate: %d instances do not fit in %d levels of %d children"
                 " (--breadth 0 derives the breadth from --depth)\n",
                 asked.instances, asked.depth, asked.breadth);
    return 2;
  }
  std::string failure;
  HRESULT r = VEKExportAssembly(shape, output, &failure);
  if (r != S_OK) {
    std::fprintf(stderr, "ebom_generate: %s failed (0x%08x)\n", failure.c_str(), static_cast<unsigned>(r));
    return 1;
  }
  std::printf("%s: %d instances, breadth %d, depth %d, %d parts\n", output.c_str(), shape.instances,
              shape.breadth, shape.depth, shape.parts);
  return 0;
}
