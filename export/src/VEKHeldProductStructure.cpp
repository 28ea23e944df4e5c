#include "VEKHeldProductStructure.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <xercesc/util/XMLString.hpp>

using xercesc::XMLString;

namespace {

// Between the values of a position: the end tag of one and the start tag of
// the next.
const char* const kValueJoins[12] = {
    "\n<Position>\n<V1>", "</V1>\n<V2>", "</V2>\n<V3>", "</V3>\n<V4>",
    "</V4>\n<V5>", "</V5>\n<V6>", "</V6>\n<V7>", "</V7>\n<V8>",
    "</V8>\n<V9>", "</V9>\n<T1>", "</T1>\n<T2>", "</T2>\n<T3>"};

// x in fixed notation with 15 decimals, as "%.15f" writes it with "." as the
// decimal separator (to_chars does not look at the locale).
void AppendFixed(double x, std::string& text) {
  // -DBL_MAX needs 309 digits, a sign, a point and the decimals.
  char buffer[400];
  char* end;
  // Most values of a position are whole (the 0 and 1 of a rotation): below
  // 1e15 their digits are those of the integer, -0 keeping its sign.
  if (std::fabs(x) < 1e15 && x == std::trunc(x)) {
    const long long whole = static_cast<long long>(x);
    char* at = buffer;
    if (whole == 0 && std::signbit(x)) *at++ = '-';
    end = std::to_chars(at, buffer + sizeof buffer, whole).ptr;
    std::memcpy(end, ".000000000000000", 16);
    end += 16;
  } else {
    end = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 15).ptr;
  }
  text.append(buffer, static_cast<size_t>(end - buffer));
}

}  // namespace

std::string_view VEKHeldProductStructure::KeepValue(const VEKUnicodeString& value) {
  return VEKKeepUtf8(texts, VEKAttributeUnitsOf(value));
}

int VEKHeldProductStructure::AddInstance(const xercesc::DOMElement* root, int parent,
                                         const VEKUnicodeString& identifier,
                                         const VEKUnicodeString& name) {
  Instance held;
  held.identifier = identifiers.Keep(identifier.Units());
  held.written = KeepValue(identifier);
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
  held.names = {"Name", "Type", "Value"};
  held.values = {KeepValue(name), KeepValue(type), KeepValue(value)};
  elements.Insert(attribute, held);
}

void VEKHeldProductStructure::HoldReference(const xercesc::DOMElement* reference,
                                            const VEKUnicodeString& identifier,
                                            const VEKUnicodeString& name) {
  Element held;
  held.names = {"Identifier", "Name", nullptr};
  held.values = {KeepValue(identifier), KeepValue(name), std::string_view()};
  elements.Insert(reference, held);
}

void VEKHeldProductStructure::HoldRep(const xercesc::DOMElement* rep,
                                      const VEKUnicodeString& identifier,
                                      const VEKUnicodeString& name,
                                      const VEKUnicodeString& shapeId,
                                      const VEKUnicodeString& shapeType) {
  Element held;
  held.names = {"Identifier", "Name", nullptr};
  held.values = {KeepValue(identifier), KeepValue(name), std::string_view()};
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
                                         std::string& attributeText,
                                         std::string& children) const {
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
    VEKAppendAttributeUtf8(held.names[i], held.values[i], attributeText);
  if (held.hasShape) {
    children += "\n<Shape";
    VEKAppendAttributeUtf8("Id", held.shapeId, children);
    VEKAppendAttributeUtf8("Type", held.shapeType, children);
    children += "/>";
  }
  return true;
}

bool VEKHeldProductStructure::HasTrailingChildren(const xercesc::DOMElement* element) const {
  return roots.count(element) != 0;
}

bool VEKHeldProductStructure::OpenInstance(const Instance& held, std::string& text) const {
  text += "\n<Child";
  // Attribute names in the writer's (name) order; every text is written up
  // to its first NUL, as a DOM attribute would keep it.
  VEKAppendAttributeUtf8("Identifier", held.written, text);
  VEKAppendAttributeUtf8("Name", held.name, text);
  if (!held.hasPosition && !held.hasRefLink && held.firstChild < 0) {
    text += "/>";
    return false;
  }
  text += '>';
  if (held.hasPosition) {
    for (int i = 0; i < 12; ++i) {
      text += kValueJoins[i];
      AppendFixed(held.position[i], text);
    }
    text += "</T3></Position>";
  }
  if (held.hasRefLink) {
    text += "\n<RefLink";
    VEKAppendAttributeUtf8("Id", held.refLink, text);
    text += "/>";
  }
  if (held.firstChild >= 0) return true;
  text += "</Child>";
  return false;
}

HRESULT VEKHeldProductStructure::WriteTrailingChildren(const xercesc::DOMElement* element,
                                                       VEKXmlOutput& out) const {
  auto root = roots.find(element);
  if (root == roots.end()) return S_OK;
  // Depth first with the instances still open, so that no depth of nesting
  // can exhaust the call stack.
  std::vector<int> open;
  int next = root->second.first;
  while (next >= 0 || !open.empty()) {
    std::string& text = out.Text();
    if (next < 0) {
      // The last instance of the innermost open one is written: close it.
      text += "</Child>";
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
    HRESULT r = out.Drain();
    if (FAILED(r)) return r;
  }
  return S_OK;
}
