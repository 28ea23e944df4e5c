/*
 * A link goes to one of two tables, and the element used as key decides when a save finds it
 * again: the Document for whole links, its own PointsTo for the others. Both tables are keyed by
 * element address, so the elements must outlive their use here. Saving only reads the tables, so
 * it can be repeated.
 */
#include "VEKHeldDocLinks.h"

#include <xercesc/util/XMLString.hpp>

using xercesc::XMLString;

void VEKHeldDocLinks::AddLink(xercesc::DOMDocument& document, xercesc::DOMElement* parent,
                              const VEKUnicodeString& type, const VEKUnicodeString& id) {
  Link link{VEKAttributeValueOf(type), VEKAttributeValueOf(id)};
  if (!parent->hasChildNodes()) {
    std::vector<Link>* whole = wholeLinks.Find(static_cast<const xercesc::DOMElement*>(parent));
    if (!whole) whole = &wholeLinks.Insert(parent, {});
    // With 256 links held, the next fails this test and becomes a DOM child; hasChildNodes then
    // sends later links the same way, which keeps their order.
    if (whole->size() < kWholeLinks) {
      whole->push_back(std::move(link));
      return;
    }
  }
  xercesc::DOMElement* pointsTo = document.createElement(u"PointsTo");
  links.Insert(pointsTo, std::move(link));
  parent->appendChild(pointsTo);
}

void VEKHeldDocLinks::AppendDocLink(const Link& link, std::u16string& children) {
  // Attribute names in the writer's (name) order.
  children += u"\n<DocLink";
  VEKAppendAttributeText(u"Id", link.id, children);
  VEKAppendAttributeText(u"Type", link.type, children);
  children += u"/>";
}

bool VEKHeldDocLinks::AppendHeld(const xercesc::DOMElement* element, std::u16string& /*attributes*/,
                                 std::u16string& children) const {
  // The writer asks about every element: the name spares the others a
  // lookup in a table as large as the links.
  const XMLCh* tag = element->getTagName();
  if (XMLString::equals(tag, u"Document")) {
    const std::vector<Link>* whole = wholeLinks.Find(element);
    // Links held under bare PointsTo elements are still written, when the writer asks about those
    // elements.
    if (!whole) return false;
    for (const Link& link : *whole) {
      children += u"\n<PointsTo>";
      AppendDocLink(link, children);
      children += u"</PointsTo>";
    }
    return true;
  }
  if (!XMLString::equals(tag, u"PointsTo")) return false;
  const Link* link = links.Find(element);
  // A PointsTo that AddLink did not create has no entry here.
  if (!link) return false;
  AppendDocLink(*link, children);
  return true;
}
