// Which instance or reference each line of an E-BOM file lies in, so that a
// finding, which names a line, can be linked to the instances it concerns.
// One SAX pass through the module's checked input (the same opening and byte
// checks as every reading entry); the innermost "Root", "Child" or
// "Reference" element open at a line owns it.
#pragma once

#include <string>
#include <vector>

namespace ebomkit {

struct StructureElement {
  bool instance = false;   // a "Root" or "Child"; else a "Reference"
  std::string identifier;  // its Identifier attribute
  // For an instance: its place among the file's Root and Child elements in
  // document order, the order in which the loader creates components.
  size_t ordinal = 0;
};

class StructureLines {
 public:
  // Reads the file; a file that cannot be read to its end keeps the owners
  // of the lines read before the fault. Throws nothing but std::bad_alloc.
  static StructureLines Read(const std::string& file);

  // The element that owns line (1-based); null when none does.
  const StructureElement* Owner(unsigned long long line) const;

 private:
  friend class StructureLinesHandler;
  std::vector<StructureElement> elements_;
  std::vector<int> owner_;  // per line from 1, an index in elements_ or -1
};

}  // namespace ebomkit
