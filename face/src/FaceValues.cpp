// Equality of the value types, member by member.
#include "ebom/ebom.hpp"

namespace ebom {

// Strings are compared as written, with no reading of numbers: a value of "0.1" differs from
// "0.10", and a type of "String" differs from an empty one.
bool operator==(const Attribute& a, const Attribute& b) {
  return a.name == b.name && a.value == b.value && a.type == b.type;
}

// Comparing the children comes back to this operator, so equality covers the whole tree below and
// the order of children counts. Positions must match number for number, with no tolerance. The
// reference is compared as a name, without looking up what it names.
bool operator==(const Instance& a, const Instance& b) {
  return a.id == b.id && a.name == b.name && a.position == b.position && a.reference == b.reference &&
         a.children == b.children;
}

bool operator==(const Reference& a, const Reference& b) {
  return a.name == b.name && a.assembly == b.assembly && a.document == b.document && a.attributes == b.attributes &&
         a.representations == b.representations;
}

bool operator==(const Document& a, const Document& b) {
  return a.id == b.id && a.name == b.name && a.path == b.path && a.type == b.type && a.sourceUuid == b.sourceUuid &&
         a.pointsTo == b.pointsTo && a.issuedFrom == b.issuedFrom && a.attributes == b.attributes;
}

bool operator==(const ObjectLink& a, const ObjectLink& b) {
  return a.id == b.id && a.sourceId == b.sourceId && a.relativeId == b.relativeId && a.type == b.type;
}

bool operator==(const Data& a, const Data& b) { return a.application == b.application && a.data == b.data; }

// data and docLink may be absent: two links that both lack one match there, while a link with it
// and a link without it differ.
bool operator==(const PtdLink& a, const PtdLink& b) {
  return a.name == b.name && a.pointedObject == b.pointedObject && a.data == b.data && a.docLink == b.docLink;
}

bool operator==(const TechObject& a, const TechObject& b) {
  return a.id == b.id && a.name == b.name && a.application == b.application && a.owner == b.owner &&
         a.data == b.data && a.attributes == b.attributes && a.ptdLinks == b.ptdLinks;
}

// The lists must agree in order as well as in content.
bool operator==(const Product& a, const Product& b) {
  return a.root == b.root && a.references == b.references && a.documents == b.documents &&
         a.techObjects == b.techObjects;
}

}  // namespace ebom
