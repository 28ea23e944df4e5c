// product_tree FILE [COPY]: prints the instance tree of an E-BOM file with
// each instance's reference and translation, using the C++ face
// (<ebom/ebom.hpp>). With COPY, also exports what was loaded to COPY and
// checks that loading the copy gives the same values.
#include <cstdio>
#include <string>

#include <ebom/ebom.hpp>

namespace {

void Print(const ebom::Instance& instance, int depth) {
  const ebom::Position& p = instance.position;
  std::printf("%*s%s \"%s\" -> %s at (%g, %g, %g)\n", depth * 2, "", instance.id.c_str(), instance.name.c_str(),
              instance.reference.c_str(), p[9], p[10], p[11]);
  for (const ebom::Instance& child : instance.children) Print(child, depth + 1);
}

int Fail(const ebom::Error& e) {
  std::fprintf(stderr, "product_tree: %s\n", e.message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return std::fputs("usage: product_tree FILE [COPY]\n", stderr), 2;
  ebom::LoadResult loaded = ebom::Load(argv[1]);
  if (!loaded.ok()) return Fail(loaded.error);
  const ebom::Product& product = loaded.product;
  if (product.root) Print(*product.root, 0);
  std::printf("%zu references, %zu documents, %zu technological objects\n", product.references.size(),
              product.documents.size(), product.techObjects.size());
  if (argc == 3) {
    if (ebom::Error e = ebom::Export(product, argv[2])) return Fail(e);
    ebom::LoadResult copy = ebom::Load(argv[2]);
    if (!copy.ok()) return Fail(copy.error);
    if (copy.product != product) return std::fputs("product_tree: the copy loads differently\n", stderr), 1;
    std::printf("copy %s: the same values\n", argv[2]);
  }
  return 0;
}
