/*
 * Measures and copies null-terminated UTF-16 texts for record fields, treating null and empty
 * alike: both measure 0, so neither is ever stored as a copy.
 */
#include "VEKXmlRecordArrays.h"

#include <new>

namespace vekxml {

size_t TextLength(const unsigned short* text) {
  size_t n = 0;
  if (text) {
    while (text[n] != 0) ++n;
  }
  return n;
}

unsigned short* CopyText(const unsigned short* text) {
  const size_t n = TextLength(text);
  if (n == 0) return nullptr;
  unsigned short* copy = new (std::nothrow) unsigned short[n + 1];
  // The extra unit brings the terminator along.
  if (copy) std::memcpy(copy, text, (n + 1) * sizeof(unsigned short));
  return copy;
}

HRESULT SetText(unsigned short*& field, const unsigned short* text) {
  if (TextLength(text) == 0) return E_FAIL;
  delete[] field;
  field = CopyText(text);
  return field ? S_OK : E_FAIL;
}

}  // namespace vekxml
