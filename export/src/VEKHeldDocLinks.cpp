#include "VEKHeldDocLinks.h"

#include <xercesc/util/XMLString.hpp>

void VEKHeldDocLinks::Hold(const xercesc::DOMElement* pointsTo, const VEKUnicodeString& type,
                           const VEKUnicodeString& id) {
  Link& link = links[pointsTo];
  link.type = VEKAttributeValueOf(type);
  link.id = VEKAttributeValueOf(id);
}

bool VEKHeldDocLinks::AppendHeld(const xercesc::DOMElement* element, std::u16string& /*attributes*/,
                                 std::u16string& children) const {
  // The writer asks about every element: the name spares the others a
  // lookup in a table as large as the links.
  if (!xercesc::XMLString::equals(element->getTagName(), u"PointsTo")) return false;
  auto it = links.find(element);
  if (it == links.end()) return false;
  // Attribute names in the writer's (name) order.
  children += u"\n<DocLink";
  VEKAppendAttributeText(u"Id", it->second.id, children);
  VEKAppendAttributeText(u"Type", it->second.type, children);
  children += u"/>";
  return true;
}
