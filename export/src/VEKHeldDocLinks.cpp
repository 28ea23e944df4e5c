/*
 * Records about Document and PointsTo elements are kept in two tables keyed by the element's
 * address, and the writer's call to AppendHeld turns them into XML text. The records hold only
 * views into the shared text store, so they are valid only as long as that store is. HoldDocument
 * has to come first for an element: until then SetSourceUuid does nothing, the comparisons are
 * false, and AddLink can only append a bare PointsTo. Writing changes no record, so it can be
 * repeated.
 */
#include "VEKHeldDocLinks.h"

#include <xercesc/util/XMLString.hpp>

using xercesc::XMLString;

namespace {

// Whether text, all of its units, is the held UTF-8 text (which ends before
// any NUL, as a DOM attribute's value does).
bool SameText(std::string_view held, const VEKUnicodeString& text) {
  const std::u16string& units = text.Units();
  // ASCII, the usual case, compares unit by unit without encoding.
  size_t i = 0;
  // For held "abc" and text "abd" this stops at 2 and the ASCII unit 'd' settles it as different.
  // For text "abé" it also stops at 2, but 'é' is several bytes in UTF-8, so only the encoded
  // comparison below can decide.
  while (i < units.size() && i < held.size() && units[i] < 0x80 && units[i] != u'\0' &&
         static_cast<unsigned char>(held[i]) == units[i])
    ++i;
  // The text may have run out first: "ab" against held "abc" ends with i at 2, which is not the
  // held size 3.
  if (i == units.size()) return i == held.size();
  if (units[i] == u'\0') return false;
  if (units[i] < 0x80) return false;  // differs at i, or held ends before
  if (units.find(u'\0', i) != std::u16string::npos) return false;
  std::string encoded;
  VEKAppendUtf8(units, encoded);
  return encoded == held;
}

}  // namespace

void VEKHeldDocLinks::HoldDocument(const xercesc::DOMElement* element,
                                   const VEKUnicodeString& filePath,
                                   const VEKUnicodeString& identifier,
                                   const VEKUnicodeString& name, const VEKUnicodeString& type) {
  Document held;
  held.filePath = VEKKeepUtf8(texts, VEKAttributeUnitsOf(filePath));
  held.identifier = VEKKeepUtf8(texts, VEKAttributeUnitsOf(identifier));
  held.name = VEKKeepUtf8(texts, VEKAttributeUnitsOf(name));
  held.type = VEKKeepUtf8(texts, VEKAttributeUnitsOf(type));
  documents.Insert(element, std::move(held));
}

void VEKHeldDocLinks::SetSourceUuid(const xercesc::DOMElement* element,
                                    const VEKUnicodeString& value) {
  Document* held = documents.Find(element);
  if (!held) return;
  // The flag keeps a SourceUuid set to the empty text apart from one never set: both compare equal
  // to empty, but only the first is written.
  held->hasSourceUuid = true;
  held->sourceUuid = VEKKeepUtf8(texts, VEKAttributeUnitsOf(value));
}

bool VEKHeldDocLinks::IdentifierEquals(const xercesc::DOMElement* element,
                                       const VEKUnicodeString& text) const {
  const Document* held = documents.Find(element);
  return held && SameText(held->identifier, text);
}

bool VEKHeldDocLinks::SourceUuidEquals(const xercesc::DOMElement* element,
                                       const VEKUnicodeString& text) const {
  const Document* held = documents.Find(element);
  return held && SameText(held->hasSourceUuid ? held->sourceUuid : std::string_view(), text);
}

VEKUnicodeString VEKHeldDocLinks::TypeOf(const xercesc::DOMElement* element) const {
  const Document* held = documents.Find(element);
  // A view has no terminating NUL of its own, so the copy supplies the one that c_str() needs.
  return held ? VEKUnicodeString(std::string(held->type).c_str()) : VEKUnicodeString();
}

void VEKHeldDocLinks::AddLink(xercesc::DOMDocument& document, xercesc::DOMElement* parent,
                              const VEKUnicodeString& type, const VEKUnicodeString& id) {
  const Link link{VEKKeepUtf8(texts, VEKAttributeUnitsOf(type)),
                  VEKKeepUtf8(texts, VEKAttributeUnitsOf(id))};
  // The first bare PointsTo makes this false for later links, which keeps them in order. With no
  // other child, 300 links become 256 whole ones and 44 elements.
  if (!parent->hasChildNodes()) {
    Document* held = documents.Find(static_cast<const xercesc::DOMElement*>(parent));
    if (held && held->wholeLinks.size() < kWholeLinks) {
      held->wholeLinks.push_back(link);
      return;
    }
  }
  xercesc::DOMElement* pointsTo = document.createElement(u"PointsTo");
  links.Insert(pointsTo, link);
  parent->appendChild(pointsTo);
}

void VEKHeldDocLinks::AppendDocLink(const Link& link, std::string& children) {
  // Attribute names in the writer's (name) order.
  children += "\n<DocLink";
  VEKAppendAttributeUtf8("Id", link.id, children);
  VEKAppendAttributeUtf8("Type", link.type, children);
  children += "/>";
}

bool VEKHeldDocLinks::AppendHeld(const xercesc::DOMElement* element, std::string& attributes,
                                 std::string& children) const {
  // The writer asks about every element: the name spares the others a
  // lookup in a table as large as the links.
  const XMLCh* tag = element->getTagName();
  if (XMLString::equals(tag, u"Document")) {
    const Document* held = documents.Find(element);
    if (!held) return false;
    // In the writer's (name) order.
    VEKAppendAttributeUtf8("FilePath", held->filePath, attributes);
    VEKAppendAttributeUtf8("Identifier", held->identifier, attributes);
    VEKAppendAttributeUtf8("Name", held->name, attributes);
    if (held->hasSourceUuid) VEKAppendAttributeUtf8("SourceUuid", held->sourceUuid, attributes);
    VEKAppendAttributeUtf8("Type", held->type, attributes);
    for (const Link& link : held->wholeLinks) {
      children += "\n<PointsTo>";
      AppendDocLink(link, children);
      children += "</PointsTo>";
    }
    return true;
  }
  if (!XMLString::equals(tag, u"PointsTo")) return false;
  const Link* link = links.Find(element);
  // A PointsTo that AddLink did not make is reported as not held, with both strings untouched.
  if (!link) return false;
  AppendDocLink(*link, children);
  return true;
}
