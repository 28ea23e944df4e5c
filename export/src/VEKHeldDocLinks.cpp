#include "VEKHeldDocLinks.h"

#include <xercesc/util/XMLString.hpp>

void VEKHeldDocLinks::Hold(const xercesc::DOMElement* pointsTo, const VEKUnicodeString& type,
                           const VEKUnicodeString& id) {
  links.Insert(pointsTo, Link{VEKAttributeValueOf(type), VEKAttributeValueOf(id)});
}

bool VEKHeldDocLinks::AppendHeld(const xercesc::DOMElement* element, std::u16string& /*attributes*/,
                                 std::u16string& children) const {
  // The writer asks about every element: the name spares the others a
  // lookup in a table as large as the links.
  if (!xercesc::XMLString::equals(element->getTagName(), u"PointsTo")) return false;
  const Link* link = links.Find(element);
  if (!link) return false;
  // Attribute names in the writer's (name) order.
  children += u"\n<DocLink";
  VEKAppendAttributeText(u"Id", link->id, children);
  VEKAppendAttributeText(u"Type", link->type, children);
  children += u"/>";
  return true;
}
