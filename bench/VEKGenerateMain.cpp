// ebom_generate: writes the E-BOM export of a synthetic assembly, made through
// the export component exactly as the benchmarks make theirs, so that the
// figures can be reproduced on assemblies of one's own shape. Follows the
// conventions of ebom: --help on standard output with exit 0, every refusal
// named with its reason on standard error, exit 2 for a usage error and 1 when
// the export failed.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "VEKAssemblyGenerator.h"

namespace {

const char kUsage[] =
    "usage: ebom_generate [--instances N] [--breadth B] [--depth D] [--parts P]\n"
    "                     [--repeated SHARE] [--attributes A] [--product] OUTPUT\n"
    "  --instances N    instances below the top assembly (1000)\n"
    "  --breadth B      children per assembly (10); 0, or --depth given alone, derives it from --depth\n"
    "  --depth D        levels below the top; 0 derives it from --breadth\n"
    "  --parts P        distinct parts (a tenth of the instances)\n"
    "  --repeated SHARE share 0..1 of part instances reusing an identifier (0)\n"
    "  --attributes A   attributes on each reference (3)\n"
    "  --product        write the same product as a product file for `ebom export` (JSON)\n"
    "  -h, --help       print this help\n";

// Prints the reason and a pointer to the help; exit status 2.
int Refuse(const std::string& reason) {
  std::fprintf(stderr, "ebom_generate: %s\nRun 'ebom_generate --help' for usage.\n", reason.c_str());
  return 2;
}

// A whole decimal integer from min up, or false.
bool ParseInt(const char* text, int min, int& out) {
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE || value < min || value > 1000000000L) return false;
  out = static_cast<int>(value);
  return true;
}

bool ParseShare(const char* text, double& out) {
  char* end = nullptr;
  double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(value >= 0.0 && value <= 1.0)) return false;
  out = value;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  VEKAssemblyShape shape;
  std::string output;
  bool breadthGiven = false;
  bool depthGiven = false;
  bool product = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    struct IntOption {
      const char* name;
      int* field;
      int min;
      bool* given;
    } ints[] = {{"--instances", &shape.instances, 1, nullptr},
                {"--breadth", &shape.breadth, 0, &breadthGiven},
                {"--depth", &shape.depth, 0, &depthGiven},
                {"--parts", &shape.parts, 0, nullptr},
                {"--attributes", &shape.attributesPerReference, 0, nullptr}};
    bool matched = false;
    for (const IntOption& o : ints) {
      if (a != o.name) continue;
      matched = true;
      if (i + 1 >= argc) return Refuse(a + " needs a value");
      if (!ParseInt(argv[++i], o.min, *o.field)) {
        return Refuse(a + " \"" + argv[i] + "\": expected a whole number from " + std::to_string(o.min));
      }
      if (o.given) *o.given = true;
    }
    if (matched) continue;
    if (a == "--product") {
      product = true;
    } else if (a == "--repeated") {
      if (i + 1 >= argc) return Refuse(a + " needs a value");
      if (!ParseShare(argv[++i], shape.repeatedShare)) {
        return Refuse(a + " \"" + argv[i] + "\": expected a share from 0 to 1");
      }
    } else if (a.size() > 1 && a[0] == '-') {
      return Refuse("unknown option \"" + a + "\"");
    } else if (!output.empty()) {
      return Refuse("unexpected argument \"" + a + "\" (the output is already \"" + output + "\")");
    } else {
      output = a;
    }
  }
  if (output.empty()) return Refuse("OUTPUT is required");
  // A depth alone asks for that many levels: the breadth follows from it.
  if (depthGiven && !breadthGiven) shape.breadth = 0;
  if (shape.breadth == 0 && shape.depth == 0) return Refuse("--breadth and --depth cannot both be 0");
  VEKAssemblyShape asked = shape;
  if (!VEKResolveShape(shape)) {
    return Refuse(std::to_string(asked.instances) + " instances do not fit in " + std::to_string(asked.depth) +
                  " levels of " + std::to_string(asked.breadth) +
                  " children (--breadth 0 derives the breadth from --depth)");
  }
  if (product) {
    if (!VEKWriteAssemblyProduct(shape, output)) {
      std::fprintf(stderr, "ebom_generate: %s: cannot write the product file\n", output.c_str());
      return 1;
    }
  } else {
    std::string failure;
    HRESULT r = VEKExportAssembly(shape, output, &failure);
    if (r != S_OK) {
      std::fprintf(stderr, "ebom_generate: %s: %s failed (0x%08x)\n", output.c_str(), failure.c_str(),
                   static_cast<unsigned>(r));
      return 1;
    }
  }
  std::printf("%s: %d instances, breadth %d, depth %d, %d parts\n", output.c_str(), shape.instances,
              shape.breadth, shape.depth, shape.parts);
  return 0;
}
