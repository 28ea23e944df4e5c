#include "VEKExportHelpers.h"

#include <charconv>
#include <vector>
#include <xercesc/util/XMLString.hpp>

using namespace xercesc;

bool VEKAttributeEquals(const DOMElement* element, const XMLCh* name,
                        const VEKUnicodeString& text) {
  const XMLCh* value = element ? element->getAttribute(name) : nullptr;
  if (!value) return text.IsEmpty();
  return text.Units() == value;
}

bool VEKIsElementNamed(const DOMNode* node, const XMLCh* name) {
  return node && node->getNodeType() == DOMNode::ELEMENT_NODE &&
         XMLString::equals(node->getNodeName(), name);
}

std::string VEKFormatFixed(double x, int decimals) {
  // The longest finite value, -DBL_MAX, needs 309 digits, a sign, a point and
  // the decimals; the loop only guards against a larger precision.
  std::vector<char> buffer(static_cast<size_t>(decimals) + 330);
  for (;;) {
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x,
                                std::chars_format::fixed, decimals);
    if (result.ec == std::errc()) return std::string(buffer.data(), result.ptr);
    buffer.resize(buffer.size() * 2);
  }
}
