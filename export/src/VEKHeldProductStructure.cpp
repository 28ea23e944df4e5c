#include "VEKHeldProductStructure.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <xercesc/util/XMLString.hpp>

using xercesc::XMLString;

namespace {

const char16_t* const kValueNames[12] = {u"V1", u"V2", u"V3", u"V4", u"V5", u"V6",
                                         u"V7", u"V8", u"V9", u"T1", u"T2", u"T3"};

// Units of text that the writer takes at a time.
constexpr size_t kPieceUnits = 32 * 1024;

// x in fixed notation with 15 decimals, as "%.15f" writes it with "." as the
// decimal separator (to_chars does not look at the locale).
void AppendFixed(double x, std::u16string& text) {
  // Most values of a position are whole (the 0 and 1 of a rotation): below
  // 1e15 their digits are those of the integer, -0 keeping its sign.
  if (std::fabs(x) < 1e15 && x == std::trunc(x)) {
    const long long whole = static_cast<long long>(x);
    if (whole == 0 && std::signbit(x)) text += u'-';
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, whole).ptr;
    for (const char* c = digits; c != end; ++c) text += static_cast<char16_t>(*c);
    text += u".000000000000000";
    return;
  }
  // -DBL_MAX needs 309 digits, a sign, a point and the decimals.
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 15);
  const size_t at = text.size();
  text.resize(at + static_cast<size_t>(result.ptr - buffer));
  for (const char* c = buffer; c != result.ptr; ++c) text[at + static_cast<size_t>(c - buffer)] = static_cast<char16_t>(*c);
}

}  // namespace

std::u16string_view VEKHeldProductStructure::KeepValue(const VEKUnicodeString& value) {
  const std::u16string& units = value.Units();
  return texts.Keep(std::u16string_view(units.c_str()));  // up to the first NUL
}

int VEKHeldProductStructure::AddInstance(const xercesc::DOMElement* root, int parent,
                                         const VEKUnicodeString& identifier,
                                         const VEKUnicodeString& name) {
  Instance held;
  held.identifier = texts.Keep(identifier.Units());
  held.name = KeepValue(name);
  held.parent = parent;
  const int index = static_cast<int>(instances.size());
  instances.push_back(held);
  Children& rootChildren = roots[root];
  int& first = parent == kRoot ? rootChildren.first : instances[static_cast<size_t>(parent)].firstChild;
  int& last = parent == kRoot ? rootChildren.last : instances[static_cast<size_t>(parent)].lastChild;
  if (last < 0) {
    first = index;
  } else {
    instances[static_cast<size_t>(last)].nextSibling = index;
  }
  last = index;
  return index;
}

void VEKHeldProductStructure::SetPosition(int instance, const double* m) {
  Instance& held = instances[static_cast<size_t>(instance)];
  held.hasPosition = true;
  for (int i = 0; i < 12; ++i) held.position[i] = m[i];
}

void VEKHeldProductStructure::SetRefLink(int instance, const VEKUnicodeString& referenceId) {
  Instance& held = instances[static_cast<size_t>(instance)];
  held.hasRefLink = true;
  held.refLink = KeepValue(referenceId);
}

void VEKHeldProductStructure::HoldAttribute(const xercesc::DOMElement* attribute,
                                            const VEKUnicodeString& name,
                                            const VEKUnicodeString& value,
                                            const VEKUnicodeString& type) {
  Element held;
  held.names = {u"Name", u"Type", u"Value"};
  held.values = {KeepValue(name), KeepValue(type), KeepValue(value)};
  elements.Insert(attribute, held);
}

void VEKHeldProductStructure::HoldReference(const xercesc::DOMElement* reference,
                                            const VEKUnicodeString& identifier,
                                            const VEKUnicodeString& name) {
  Element held;
  held.names = {u"Identifier", u"Name", nullptr};
  held.values = {KeepValue(identifier), KeepValue(name), std::u16string_view()};
  elements.Insert(reference, held);
}

void VEKHeldProductStructure::HoldRep(const xercesc::DOMElement* rep,
                                      const VEKUnicodeString& identifier,
                                      const VEKUnicodeString& name,
                                      const VEKUnicodeString& shapeId,
                                      const VEKUnicodeString& shapeType) {
  Element held;
  held.names = {u"Identifier", u"Name", nullptr};
  held.values = {KeepValue(identifier), KeepValue(name), std::u16string_view()};
  held.hasShape = true;
  held.shapeId = KeepValue(shapeId);
  held.shapeType = KeepValue(shapeType);
  elements.Insert(rep, held);
}

void VEKHeldProductStructure::SetRepName(const xercesc::DOMElement* rep,
                                         const VEKUnicodeString& name) {
  if (Element* held = elements.Find(rep)) held->values[1] = KeepValue(name);
}

bool VEKHeldProductStructure::AppendHeld(const xercesc::DOMElement* element,
                                         std::u16string& attributeText,
                                         std::u16string& children) const {
  // The writer asks about every element: the name spares most of the others
  // a lookup in a table as large as the product.
  const XMLCh* tag = element->getTagName();
  if (!XMLString::equals(tag, u"Attribute") && !XMLString::equals(tag, u"Reference") &&
      !XMLString::equals(tag, u"Rep"))
    return false;
  const Element* found = elements.Find(element);
  if (!found) return false;
  const Element& held = *found;
  for (size_t i = 0; i < held.names.size() && held.names[i]; ++i)
    VEKAppendAttributeText(held.names[i], held.values[i].data(), attributeText);
  if (held.hasShape) {
    children += u"\n<Shape";
    VEKAppendAttributeText(u"Id", held.shapeId.data(), children);
    VEKAppendAttributeText(u"Type", held.shapeType.data(), children);
    children += u"/>";
  }
  return true;
}

bool VEKHeldProductStructure::HasTrailingChildren(const xercesc::DOMElement* element) const {
  return roots.count(element) != 0;
}

bool VEKHeldProductStructure::OpenInstance(const Instance& held, std::u16string& text) const {
  text += u"\n<Child";
  // Attribute names in the writer's (name) order; every text is written up
  // to its first NUL, as a DOM attribute would keep it.
  VEKAppendAttributeText(u"Identifier", held.identifier.data(), text);
  VEKAppendAttributeText(u"Name", held.name.data(), text);
  if (!held.hasPosition && !held.hasRefLink && held.firstChild < 0) {
    text += u"/>";
    return false;
  }
  text += u">";
  if (held.hasPosition) {
    text += u"\n<Position>";
    for (int i = 0; i < 12; ++i) {
      text += u"\n<";
      text += kValueNames[i];
      text += u">";
      AppendFixed(held.position[i], text);
      text += u"</";
      text += kValueNames[i];
      text += u">";
    }
    text += u"</Position>";
  }
  if (held.hasRefLink) {
    text += u"\n<RefLink";
    VEKAppendAttributeText(u"Id", held.refLink.data(), text);
    text += u"/>";
  }
  if (held.firstChild >= 0) return true;
  text += u"</Child>";
  return false;
}

HRESULT VEKHeldProductStructure::WriteTrailingChildren(const xercesc::DOMElement* element,
                                                       const Write& write) const {
  auto root = roots.find(element);
  if (root == roots.end()) return S_OK;
  std::u16string text;
  // Depth first with the instances still open, so that no depth of nesting
  // can exhaust the call stack.
  std::vector<int> open;
  int next = root->second.first;
  while (next >= 0 || !open.empty()) {
    if (next < 0) {
      // The last instance of the innermost open one is written: close it.
      text += u"</Child>";
      next = instances[static_cast<size_t>(open.back())].nextSibling;
      open.pop_back();
    } else {
      const Instance& held = instances[static_cast<size_t>(next)];
      if (OpenInstance(held, text)) {
        open.push_back(next);
        next = held.firstChild;
      } else {
        next = held.nextSibling;
      }
    }
    if (text.size() >= kPieceUnits) {
      HRESULT r = write(text);
      if (FAILED(r)) return r;
      text.clear();
    }
  }
  return text.empty() ? S_OK : write(text);
}
