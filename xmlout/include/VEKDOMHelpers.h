// Text and DOM helpers shared by the writers and the reader: conversions between
// VEKUnicodeString and XML-side texts, owned DOM documents, the element view of
// a node, and the path separator normalisation that every stored path passes.
#pragma once

#include <memory>
#include <string>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include "VEKUnicodeString.h"

// An XML-side text (UTF-16) that tells "no buffer" apart from "empty".
class VEKDOMString {
 public:
  VEKDOMString() = default;  // no buffer
  explicit VEKDOMString(std::u16string units) : units_(std::move(units)), hasBuffer_(true) {}
  // From a Xerces text; null gives a string without buffer.
  static VEKDOMString FromXMLCh(const XMLCh* text);

  bool HasBuffer() const { return hasBuffer_; }
  // Null when there is no buffer.
  const XMLCh* RawBuffer() const { return hasBuffer_ ? units_.c_str() : nullptr; }
  // Never null: the empty text when there is no buffer (for DOM calls).
  const XMLCh* c_str() const { return units_.c_str(); }
  size_t Length() const { return units_.size(); }
  const std::u16string& Units() const { return units_; }
  bool operator==(const VEKDOMString& o) const { return units_ == o.units_; }
  bool operator!=(const VEKDOMString& o) const { return units_ != o.units_; }

 private:
  std::u16string units_;
  bool hasBuffer_ = false;
};

// An empty text gives a string without buffer.
VEKDOMString DOMStringFromText(const VEKUnicodeString& text);
VEKUnicodeString TextFromDOMString(const VEKDOMString& text);
// A null pointer gives the empty text.
VEKUnicodeString TextFromXMLChars(const XMLCh* text);
// The same node seen as an element; its type is not examined.
xercesc::DOMElement* ElementFromNode(xercesc::DOMNode* node);
// Replaces every "\" by "/" when the process-wide switch is on. The switch is
// decided once, by the first call with a non-null text: on when the
// environment variable TXI_PARTIAL_DBCS_XML is defined, whatever its value.
void NormalizePathSeparators(VEKUnicodeString* text);

// A DOM document with one clear owner: released once, when the last holder
// lets go.
using VEKDOMDocumentHandle = std::shared_ptr<xercesc::DOMDocument>;
VEKDOMDocumentHandle VEKAdoptDocument(xercesc::DOMDocument* document);
// A new empty document (Xerces-C initialised first); null on failure.
VEKDOMDocumentHandle VEKCreateDocument();

// Attribute helpers: the value of an attribute (empty when absent), and setting
// one from a host text.
std::u16string VEKGetAttribute(const xercesc::DOMElement* element, const XMLCh* name);
void VEKSetAttribute(xercesc::DOMElement* element, const XMLCh* name, const VEKUnicodeString& value);
