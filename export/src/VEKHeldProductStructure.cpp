#include "VEKHeldProductStructure.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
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

// 128-bit integers (a GCC and Clang extension, which __extension__ admits
// under -Wpedantic).
__extension__ typedef unsigned __int128 Wide;

constexpr uint64_t kScale = 1000000000000000ULL;  // 10^15

// The whole part of |x| and its fraction times 10^15, rounded as "%.15f"
// rounds the exact binary value (to the nearest, a tie to even), for a
// normal x with |x| = m / 2^s, m below 2^53 and s from 1 to 127 (|x| from
// 2^-75 to below 2^52): the fraction's bits times 10^15 then fit 128 bits.
// False for any other x.
bool SplitFixed(double x, uint64_t& whole, uint64_t& decimals) {
  uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
  if (exponent == 0 || exponent == 0x7FF) return false;  // subnormal, zero, inf, nan
  const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const int s = 1075 - exponent;
  if (s < 1 || s > 127) return false;
  const uint64_t fraction = s < 64 ? m & ((uint64_t{1} << s) - 1) : m;
  whole = s < 64 ? m >> s : 0;
  const Wide n = static_cast<Wide>(fraction) * kScale;
  uint64_t q = static_cast<uint64_t>(n >> s);  // below 10^15
  const Wide rest = n - (static_cast<Wide>(q) << s);
  const Wide half = static_cast<Wide>(1) << (s - 1);
  if (rest > half || (rest == half && (q & 1) != 0)) ++q;
  if (q == kScale) {
    q = 0;
    ++whole;
  }
  decimals = q;
  return true;
}

// x in fixed notation with 15 decimals, as "%.15f" writes it with "." as the
// decimal separator (to_chars does not look at the locale).
void AppendFixed(double x, std::string& text) {
  // -DBL_MAX needs 309 digits, a sign, a point and the decimals.
  char buffer[400];
  char* end;
  uint64_t whole = 0;
  uint64_t decimals = 0;
  // Most values of a position are whole (the 0 and 1 of a rotation): below
  // 1e15 their digits are those of the integer, -0 keeping its sign.
  if (std::fabs(x) < 1e15 && x == std::trunc(x)) {
    const long long integer = static_cast<long long>(x);
    char* at = buffer;
    if (integer == 0 && std::signbit(x)) *at++ = '-';
    end = std::to_chars(at, buffer + sizeof buffer, integer).ptr;
    std::memcpy(end, ".000000000000000", 16);
    end += 16;
  } else if (SplitFixed(x, whole, decimals)) {
    // The others below 2^52 in integers: the general conversion took a
    // third of a save's instructions.
    char* at = buffer;
    if (std::signbit(x)) *at++ = '-';
    at = std::to_chars(at, buffer + sizeof buffer, whole).ptr;
    *at++ = '.';
    for (int i = 14; i >= 0; --i) {
      at[i] = static_cast<char>('0' + decimals % 10);
      decimals /= 10;
    }
    end = at + 15;
  } else {
    end = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 15).ptr;
  }
  text.append(buffer, static_cast<size_t>(end - buffer));
}

}  // namespace

std::string_view VEKHeldProductStructure::KeepValue(const VEKUnicodeString& value) {
  return VEKKeepUtf8(texts, VEKAttributeUnitsOf(value));
}

int VEKHeldProductStructure::AddOwner(const xercesc::DOMElement* structure, const char* tag,
                                      const VEKUnicodeString& identifier,
                                      const VEKUnicodeString& name) {
  Owner held;
  held.tag = tag;
  held.identifier = KeepValue(identifier);
  held.name = KeepValue(name);
  const int index = static_cast<int>(owners.size());
  owners.push_back(held);
  Owners& list = structures[structure];
  if (list.last < 0) {
    list.first = index;
  } else {
    owners[static_cast<size_t>(list.last)].next = index;
  }
  list.last = index;
  return index;
}

int VEKHeldProductStructure::AddRoot(const xercesc::DOMElement* structure,
                                     const VEKUnicodeString& identifier,
                                     const VEKUnicodeString& name) {
  return AddOwner(structure, "Root", identifier, name);
}

int VEKHeldProductStructure::AddReference(const xercesc::DOMElement* structure,
                                          const VEKUnicodeString& identifier,
                                          const VEKUnicodeString& name) {
  return AddOwner(structure, "Reference", identifier, name);
}

void VEKHeldProductStructure::AddItem(int owner, const Item& item) {
  const int index = static_cast<int>(items.size());
  items.push_back(item);
  Owner& held = owners[static_cast<size_t>(owner)];
  if (held.lastItem < 0) {
    held.firstItem = index;
  } else {
    items[static_cast<size_t>(held.lastItem)].next = index;
  }
  held.lastItem = index;
}

void VEKHeldProductStructure::AddAttribute(int owner, const VEKUnicodeString& name,
                                           const VEKUnicodeString& value,
                                           const VEKUnicodeString& type) {
  Item item;
  item.texts = {KeepValue(name), KeepValue(type), KeepValue(value), std::string_view()};
  AddItem(owner, item);
}

int VEKHeldProductStructure::AddRep(int owner, const VEKUnicodeString& identifier,
                                    const VEKUnicodeString& name, const VEKUnicodeString& shapeId,
                                    const VEKUnicodeString& shapeType) {
  Item item;
  item.isRep = true;
  item.texts = {KeepValue(identifier), KeepValue(name), KeepValue(shapeId), KeepValue(shapeType)};
  AddItem(owner, item);
  return static_cast<int>(items.size()) - 1;
}

void VEKHeldProductStructure::SetRepName(int rep, const VEKUnicodeString& name) {
  items[static_cast<size_t>(rep)].texts[1] = KeepValue(name);
}

int VEKHeldProductStructure::AddInstance(int root, int parent, const VEKUnicodeString& identifier,
                                         const VEKUnicodeString& name) {
  Instance held;
  held.identifier = KeepValue(identifier);
  held.name = KeepValue(name);
  held.parent = parent;
  const int index = static_cast<int>(instances.size());
  instances.push_back(held);
  Owner& rootOwner = owners[static_cast<size_t>(root)];
  int& first = parent == kRoot ? rootOwner.firstInstance : instances[static_cast<size_t>(parent)].firstChild;
  int& last = parent == kRoot ? rootOwner.lastInstance : instances[static_cast<size_t>(parent)].lastChild;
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

bool VEKHeldProductStructure::AppendHeld(const xercesc::DOMElement* /*element*/,
                                         std::string& /*attributes*/,
                                         std::string& /*children*/) const {
  return false;
}

bool VEKHeldProductStructure::HasTrailingChildren(const xercesc::DOMElement* element) const {
  return structures.count(element) != 0;
}

void VEKHeldProductStructure::WriteItem(const Item& item, std::string& text) const {
  // Attribute names in the writer's (name) order.
  if (item.isRep) {
    text += "\n<Rep";
    VEKAppendAttributeUtf8("Identifier", item.texts[0], text);
    VEKAppendAttributeUtf8("Name", item.texts[1], text);
    text += ">\n<Shape";
    VEKAppendAttributeUtf8("Id", item.texts[2], text);
    VEKAppendAttributeUtf8("Type", item.texts[3], text);
    text += "/></Rep>";
  } else {
    text += "\n<Attribute";
    VEKAppendAttributeUtf8("Name", item.texts[0], text);
    VEKAppendAttributeUtf8("Type", item.texts[1], text);
    VEKAppendAttributeUtf8("Value", item.texts[2], text);
    text += "/>";
  }
}

bool VEKHeldProductStructure::OpenInstance(const Instance& held, std::string& text) const {
  text += "\n<Child";
  VEKAppendAttributeUtf8("Identifier", held.identifier, text);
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

HRESULT VEKHeldProductStructure::WriteInstances(const Owner& root, VEKXmlOutput& out) const {
  // Depth first with the instances still open, so that no depth of nesting
  // can exhaust the call stack.
  std::vector<int> open;
  int next = root.firstInstance;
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

HRESULT VEKHeldProductStructure::WriteTrailingChildren(const xercesc::DOMElement* element,
                                                       VEKXmlOutput& out) const {
  auto structure = structures.find(element);
  if (structure == structures.end()) return S_OK;
  for (int at = structure->second.first; at >= 0;) {
    const Owner& owner = owners[static_cast<size_t>(at)];
    std::string& text = out.Text();
    text += "\n<";
    text += owner.tag;
    VEKAppendAttributeUtf8("Identifier", owner.identifier, text);
    VEKAppendAttributeUtf8("Name", owner.name, text);
    if (owner.firstItem < 0 && owner.firstInstance < 0) {
      text += "/>";
    } else {
      text += '>';
      for (int item = owner.firstItem; item >= 0; item = items[static_cast<size_t>(item)].next) {
        WriteItem(items[static_cast<size_t>(item)], out.Text());
        HRESULT r = out.Drain();
        if (FAILED(r)) return r;
      }
      HRESULT r = WriteInstances(owner, out);
      if (FAILED(r)) return r;
      std::string& end = out.Text();
      end += "</";
      end += owner.tag;
      end += '>';
    }
    HRESULT r = out.Drain();
    if (FAILED(r)) return r;
    at = owner.next;
  }
  return S_OK;
}
