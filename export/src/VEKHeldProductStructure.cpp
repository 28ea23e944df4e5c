#include "VEKHeldProductStructure.h"

#include <charconv>

namespace {

const char16_t* const kValueNames[12] = {u"V1", u"V2", u"V3", u"V4", u"V5", u"V6",
                                         u"V7", u"V8", u"V9", u"T1", u"T2", u"T3"};

// x in fixed notation with 15 decimals, as "%.15f" writes it with "." as the
// decimal separator (to_chars does not look at the locale).
void AppendFixed(double x, std::u16string& text) {
  // -DBL_MAX needs 309 digits, a sign, a point and the decimals.
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 15);
  const size_t at = text.size();
  text.resize(at + static_cast<size_t>(result.ptr - buffer));
  for (const char* c = buffer; c != result.ptr; ++c) text[at + static_cast<size_t>(c - buffer)] = static_cast<char16_t>(*c);
}

}  // namespace

void VEKHeldProductStructure::Hold(const xercesc::DOMElement* child, const VEKUnicodeString& identifier,
                            const VEKUnicodeString& name) {
  Instance& held = instances[child];
  held.identifier = VEKAttributeValueOf(identifier);
  held.name = VEKAttributeValueOf(name);
}

void VEKHeldProductStructure::SetPosition(const xercesc::DOMElement* child, const double* m) {
  Instance& held = instances[child];
  held.hasPosition = true;
  for (int i = 0; i < 12; ++i) held.position[i] = m[i];
}

void VEKHeldProductStructure::SetRefLink(const xercesc::DOMElement* child,
                                  const VEKUnicodeString& referenceId) {
  Instance& held = instances[child];
  held.hasRefLink = true;
  held.refLink = VEKAttributeValueOf(referenceId);
}

void VEKHeldProductStructure::HoldAttribute(const xercesc::DOMElement* attribute,
                                            const VEKUnicodeString& name,
                                            const VEKUnicodeString& value,
                                            const VEKUnicodeString& type) {
  Attribute& held = attributes[attribute];
  held.name = VEKAttributeValueOf(name);
  held.value = VEKAttributeValueOf(value);
  held.type = VEKAttributeValueOf(type);
}

bool VEKHeldProductStructure::AppendHeld(const xercesc::DOMElement* element,
                                         std::u16string& attributeText,
                                         std::u16string& children) const {
  auto it = instances.find(element);
  if (it == instances.end()) {
    auto a = attributes.find(element);
    if (a == attributes.end()) return false;
    // Attribute names in the writer's (name) order.
    VEKAppendAttributeText(u"Name", a->second.name, attributeText);
    VEKAppendAttributeText(u"Type", a->second.type, attributeText);
    VEKAppendAttributeText(u"Value", a->second.value, attributeText);
    return true;
  }
  const Instance& held = it->second;
  // Attribute names in the writer's (name) order.
  VEKAppendAttributeText(u"Identifier", held.identifier, attributeText);
  VEKAppendAttributeText(u"Name", held.name, attributeText);
  if (held.hasPosition) {
    children += u"\n<Position>";
    for (int i = 0; i < 12; ++i) {
      children += u"\n<";
      children += kValueNames[i];
      children += u">";
      AppendFixed(held.position[i], children);
      children += u"</";
      children += kValueNames[i];
      children += u">";
    }
    children += u"</Position>";
  }
  if (held.hasRefLink) {
    children += u"\n<RefLink";
    VEKAppendAttributeText(u"Id", held.refLink, children);
    children += u"/>";
  }
  return true;
}
