/*
 * Converts between host texts, Xerces texts and VEKDOMString, and creates and owns DOM documents.
 * The conversions from a raw Xerces pointer read up to the first NUL and accept null.
 */
#include "VEKDOMHelpers.h"

#include <xercesc/dom/DOMImplementation.hpp>

#include "VEKFileServices.h"
#include "VEKXMLParser.h"

using namespace xercesc;

VEKDOMString VEKDOMString::FromXMLCh(const XMLCh* text) {
  if (!text) return VEKDOMString();
  return VEKDOMString(std::u16string(text));
}

VEKDOMString DOMStringFromText(const VEKUnicodeString& text) {
  if (text.GetLengthInChar() == 0) return VEKDOMString();
  return VEKDOMString(text.Units());
}

VEKUnicodeString TextFromDOMString(const VEKDOMString& text) {
  // A string without buffer becomes the empty text, so the difference between the two is lost
  // here.
  return VEKUnicodeString(text.Units());
}

VEKUnicodeString TextFromXMLChars(const XMLCh* text) {
  if (!text) return VEKUnicodeString();
  return VEKUnicodeString(std::u16string(text));
}

// The cast is unchecked, so the caller must already know that node is an element; null stays null.
DOMElement* ElementFromNode(DOMNode* node) { return static_cast<DOMElement*>(node); }

namespace {
// The separator switch: decided once per process by the first call.
enum class SeparatorSwitch { Undecided, Off, On };
SeparatorSwitch g_separatorSwitch = SeparatorSwitch::Undecided;
}  // namespace

void NormalizePathSeparators(VEKUnicodeString* text) {
  // Returns before the switch is decided, so a null text leaves it Undecided for a later call.
  if (!text) return;
  if (g_separatorSwitch == SeparatorSwitch::Undecided) {
    g_separatorSwitch =
        VEKGetEnv("TXI_PARTIAL_DBCS_XML") ? SeparatorSwitch::On : SeparatorSwitch::Off;
  }
  if (g_separatorSwitch == SeparatorSwitch::Off) return;
  for (char16_t& c : text->Units()) {
    // One unit replaces one unit, so the length is unchanged: "a\b" becomes "a/b".
    if (c == u'\\') c = u'/';
  }
}

VEKDOMDocumentHandle VEKAdoptDocument(DOMDocument* document) {
  if (!document) return nullptr;
  // A Xerces document is given back through release(), not delete, hence the custom deleter.
  return VEKDOMDocumentHandle(document, [](DOMDocument* d) { d->release(); });
}

VEKDOMDocumentHandle VEKCreateDocument() {
  // Xerces must be initialised before its DOM implementation can be asked for.
  if (VEKXMLParser::Initialize() != S_OK) return nullptr;
  try {
    DOMImplementation* impl = DOMImplementation::getImplementation();
    return VEKAdoptDocument(impl ? impl->createDocument() : nullptr);
  } catch (...) {
    return nullptr;
  }
}

std::u16string VEKGetAttribute(const DOMElement* element, const XMLCh* name) {
  if (!element) return std::u16string();
  const XMLCh* v = element->getAttribute(name);
  return v ? std::u16string(v) : std::u16string();
}

void VEKSetAttribute(DOMElement* element, const XMLCh* name, const VEKUnicodeString& value) {
  // Passing c_str() ends the stored value at its first NUL; an empty value still sets the
  // attribute.
  element->setAttribute(name, value.Units().c_str());
}
