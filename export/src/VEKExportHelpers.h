// Small helpers shared by the export builders.
#pragma once

#include <string>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include "VEKCollections.h"
#include "VEKUnicodeString.h"

// The attribute value of element compared exactly (UTF-16 units) with text; an
// absent attribute reads as the empty text.
bool VEKAttributeEquals(const xercesc::DOMElement* element, const XMLCh* name,
                        const VEKUnicodeString& text);

// True when node is an element with this tag name.
bool VEKIsElementNamed(const xercesc::DOMNode* node, const XMLCh* name);

// x in fixed notation with the given number of decimals and "." as the decimal
// separator whatever the process's numeric locale (as "%.<decimals>f" writes it
// in the "C" locale, "inf" and "nan" included). The whole text is returned,
// however long.
std::string VEKFormatFixed(double x, int decimals);

// A host text from ASCII/UTF-8 text.
inline VEKUnicodeString VEKText(const std::string& utf8) { return VEKUnicodeString(utf8.c_str()); }

// The twelve values of a position matrix as an operation receives them (null
// when none was given).
struct VEKPositionArgument {
  const double* values;
};

// Whether one argument of an export operation can go into the file: a text
// (given, absent, or a list) must hold only characters that XML 1.0 can carry
// up to its end (its first NUL, if any, as for every DOM text),
// a number (a position's values, an offset) must be finite. Written as they
// are, the others would give a file that no parser reads.
bool VEKArgumentFits(const VEKUnicodeString& text);
bool VEKArgumentFits(const VEKUnicodeString* text);
bool VEKArgumentFits(const VEKListValVEKUnicodeString& texts);
bool VEKArgumentFits(const VEKListValVEKUnicodeString* texts);
bool VEKArgumentFits(double number);
bool VEKArgumentFits(VEKPositionArgument position);

// The check every export operation makes first, before anything changes: all
// of its arguments fit.
template <class... Arguments>
bool VEKArgumentsFit(const Arguments&... arguments) {
  return (VEKArgumentFits(arguments) && ...);
}
