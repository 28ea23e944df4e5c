// The numbers of every "Position" the product-structure builder makes, held
// here instead of in the DOM. Written out, a Position is twelve value
// elements ("V1".."V9", "T1".."T3") with a text each: 24 of the 28 nodes of an
// instance, and most of an export's time and memory when they are DOM nodes.
// The DOM keeps an empty "Position" element in its place (so that the tree,
// its order and every search stay as they are), and the writer asks this
// store for its children when it reaches it, in every later save of the
// document.
#pragma once

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "VEKXmlWriter.h"

class VEKHeldPositions final : public VEKXmlHeldContent {
 public:
  VEKHeldPositions() = default;
  VEKHeldPositions(const VEKHeldPositions&) = delete;
  VEKHeldPositions& operator=(const VEKHeldPositions&) = delete;

  // Holds m[0..11] as the content of position (an element without children).
  void Hold(const xercesc::DOMElement* position, const double* m);
  // "\n<V1>m[0]</V1>" .. "\n<T3>m[11]</T3>", each value with "%.15f".
  bool AppendHeldContent(const xercesc::DOMElement* element, std::u16string& text) const override;

 private:
  std::vector<std::array<double, 12>> values;
  std::unordered_map<const xercesc::DOMElement*, size_t> slotOf;
};
