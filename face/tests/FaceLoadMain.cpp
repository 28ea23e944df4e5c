// ebom_face_load FILE: loads FILE with ebom::Load. Exit status 0 when it
// loaded, 1 when it was refused with a code, a reason and a message, 3 when a
// refusal came without them.
#include <cstdio>

#include <ebom/ebom.hpp>

int main(int argc, char** argv) {
  if (argc != 2) return std::fputs("usage: ebom_face_load FILE\n", stderr), 2;
  ebom::LoadResult loaded = ebom::Load(argv[1]);
  if (loaded.ok()) return 0;
  const ebom::Error& e = loaded.error;
  std::fprintf(stderr, "%s [%s, line %llu, column %llu]\n", e.message.c_str(), e.reason.c_str(), e.line, e.column);
  return e.reason.empty() || e.message.empty() ? 3 : 1;
}
