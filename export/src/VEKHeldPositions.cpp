#include "VEKHeldPositions.h"

#include <charconv>

namespace {

const char16_t* const kValueNames[12] = {u"V1", u"V2", u"V3", u"V4", u"V5", u"V6",
                                         u"V7", u"V8", u"V9", u"T1", u"T2", u"T3"};

// x in fixed notation with 15 decimals, as "%.15f" writes it with "." as the
// decimal separator (to_chars does not look at the locale).
void AppendFixed(double x, std::u16string& text) {
  // -DBL_MAX needs 309 digits, a sign, a point and the decimals.
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 15);
  for (const char* c = buffer; c != result.ptr; ++c) text += static_cast<char16_t>(*c);
}

}  // namespace

void VEKHeldPositions::Hold(const xercesc::DOMElement* position, const double* m) {
  std::array<double, 12> v;
  for (int i = 0; i < 12; ++i) v[i] = m[i];
  values.push_back(v);
  slotOf[position] = values.size() - 1;
}

bool VEKHeldPositions::AppendHeldContent(const xercesc::DOMElement* element,
                                         std::u16string& text) const {
  auto it = slotOf.find(element);
  if (it == slotOf.end()) return false;
  const std::array<double, 12>& v = values[it->second];
  for (int i = 0; i < 12; ++i) {
    text += u"\n<";
    text += kValueNames[i];
    text += u">";
    AppendFixed(v[i], text);
    text += u"</";
    text += kValueNames[i];
    text += u">";
  }
  return true;
}
