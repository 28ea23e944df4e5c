#include "VEKMarkupTable.h"

#include <cstring>

const VEKPlainBytes VEKPlainBytes::instance;
const VEKMarkupTable VEKMarkupTable::instance;

VEKPlainBytes::VEKPlainBytes() {
  const char* looksFor[kRows] = {"", "<", " \t/>", "\"'=>", "\"", "'", ">", "?", "->", "]>"};
  for (int r = 1; r < kRows; ++r) {
    for (int b = 1; b < 0x80; ++b) rows[r][b] = b != '\n' && b != '\r' && !std::strchr(looksFor[r], b);
  }
}

VEKMarkupTable::VEKMarkupTable() {
  auto set = [this](int state, unsigned byte, int to, int action) {
    next[state][byte] = static_cast<unsigned char>((action << 4) | to);
  };
  for (int s = 0; s < kStates; ++s) {
    for (unsigned b = 0; b < 256; ++b) set(s, b, s, b == 0 || b >= 0x80 ? kStop : kNothing);
  }
  set(kText, '<', kLt, kTagOpen);
  // After "<": an end tag, a start tag, or (anything else ASCII) text
  // again, which the parser reports; "<?" and "<!" are Character's.
  for (unsigned b = 1; b < 0x80; ++b) set(kLt, b, kText, kNothing);
  set(kLt, '/', kEndTag, kNothing);
  set(kLt, '?', kLt, kStop);
  set(kLt, '!', kLt, kStop);
  for (unsigned b = 1; b < 0x80; ++b) {
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' || b == ':') set(kLt, b, kStartName, kNameStart);
  }
  set(kStartName, ' ', kInTag, kNameEnd);
  set(kStartName, '\t', kInTag, kNameEnd);
  set(kStartName, '/', kInTag, kNameEnd);
  set(kStartName, '>', kText, kNameEnd);
  set(kInTag, '"', kDouble, kNothing);
  set(kInTag, '\'', kSingle, kNothing);
  set(kInTag, '=', kInTag, kEquals);
  set(kInTag, '>', kText, kNothing);
  set(kDouble, '"', kInTag, kNothing);
  set(kSingle, '\'', kInTag, kNothing);
  set(kEndTag, '>', kText, kNothing);
  // Line ends move the position in every state; they end a name and, right
  // after "<", the markup.
  for (int s = 0; s < kStates; ++s) {
    int to = s == kLt ? kText : s == kStartName ? kInTag : s;
    set(s, '\n', to, kLineFeed);
    set(s, '\r', to, kCarriageReturn);
  }
}
