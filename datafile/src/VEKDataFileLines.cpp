#include "VEKDataFileLines.h"

#include <cstring>
#include <vector>

#include "VEKFileServices.h"

void VEKWriteOneTagPerLine(const std::string& text, std::ostream& out) {
  std::string cut = text;
  const size_t last = cut.rfind('>');
  if (last != std::string::npos) cut.resize(last + 1);

  std::vector<char> pieces(cut.begin(), cut.end());
  pieces.push_back('\0');
  char* context = nullptr;
  for (char* piece = VEKSysStrtok(pieces.data(), ">", &context); piece;
       piece = VEKSysStrtok(nullptr, ">", &context)) {
    const size_t length = std::strlen(piece);
    // The piece ends at its ">"; the character after that one decides whether
    // a line feed is written or already comes with the next piece.
    const size_t afterTag = static_cast<size_t>(piece - pieces.data()) + length + 1;
    out.write(piece, static_cast<std::streamsize>(length));
    out.put('>');
    if (afterTag >= cut.size() || cut[afterTag] != '\n') out.put('\n');
  }
}
