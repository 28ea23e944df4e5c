#include "VEKExportHelpers.h"

#include <charconv>
#include <cmath>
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

namespace {

// Whether units hold only characters from U+0020 to U+D7FF up to their end
// or their first NUL.
bool PlainUpToEnd(const std::u16string& units) {
  for (const char16_t c : units) {
    if (c == u'\0') return true;
    if (c < 0x20 || c >= 0xD800) return false;
  }
  return true;
}

}  // namespace

bool VEKArgumentFits(const VEKUnicodeString& text) {
  // A text ends at its first NUL, as DOM texts do: only what comes before it
  // is written.
  const std::u16string& units = text.Units();
  // The usual text in one pass; any other takes the whole check.
  if (PlainUpToEnd(units)) return true;
  const size_t end = units.find(u'\0');
  if (end == std::u16string::npos) return VEKIsXmlText(units);  // no copy of the usual text
  return VEKIsXmlText(units.substr(0, end));
}

bool VEKArgumentFits(const VEKUnicodeString* text) { return !text || VEKArgumentFits(*text); }

bool VEKArgumentFits(const VEKListValVEKUnicodeString& texts) {
  for (int i = 1; i <= texts.Size(); ++i) {
    if (!VEKArgumentFits(texts[i])) return false;
  }
  return true;
}

bool VEKArgumentFits(const VEKListValVEKUnicodeString* texts) {
  return !texts || VEKArgumentFits(*texts);
}

bool VEKArgumentFits(double number) { return std::isfinite(number); }

bool VEKArgumentFits(VEKPositionArgument position) {
  if (!position.values) return true;
  for (int i = 0; i < 12; ++i) {
    if (!std::isfinite(position.values[i])) return false;
  }
  return true;
}
