// Reading one position value of an E-BOM file.
#pragma once

#include <string>

// Reads text (the whole character data of one "V1".."T3" element) as a
// decimal floating-point number with "." as the decimal separator, whatever
// the process locale. Leading and trailing XML white space are allowed, as
// are a sign, an exponent, "inf" and "nan"; anything else in the text, an
// empty text or a value out of the double range gives false and leaves value
// untouched. The result is the double nearest to the text, so every "%.15f"
// text reads back to the double it denotes. scratch is reused storage.
bool VEKPexReadPositionValue(const std::u16string& text, std::string& scratch, double& value);
// The same for a text already narrowed to ASCII (length chars at text), read
// where it lies.
bool VEKPexReadPositionValue(const char* text, size_t length, double& value);
