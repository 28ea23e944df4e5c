// Texts and pointer arrays of the client tree records: null-terminated UTF-16
// texts in arrays of their own, and pointer arrays that grow by 10 entries.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "VEKHostTypes.h"

namespace vekxml {

// Entries added to a full array at once.
constexpr int kGrowthStep = 10;

size_t TextLength(const unsigned short* text);
// A new copy of text (delete[] it); null for a null or empty text or when no
// memory is left.
unsigned short* CopyText(const unsigned short* text);
// The setter contract of the records: null or empty text: E_FAIL, field
// unchanged; else the field is replaced by a copy: S_OK; out of memory: E_FAIL
// with the field null.
HRESULT SetText(unsigned short*& field, const unsigned short* text);
// The getter contract of the records: out receives the field (null first);
// E_FAIL when it is null.
template <class T>
HRESULT HandOut(T* field, T*& out) {
  out = field;
  return field ? S_OK : E_FAIL;
}
// The same for an array and its count: null and 0 when there are no entries.
template <class T>
HRESULT HandOut(T** field, int fieldCount, T**& array, int& count) {
  const bool any = field && fieldCount > 0;
  array = any ? field : nullptr;
  count = any ? fieldCount : 0;
  return any ? S_OK : E_FAIL;
}

// Makes room for one more entry: when count + 1 > capacity the array grows by
// kGrowthStep entries, keeping the entries in use. False (array unchanged) when
// no memory is left. Arrays are malloc'ed; free them with std::free.
template <class T>
bool MakeRoom(T**& array, int count, int& capacity) {
  if (count + 1 <= capacity) return true;
  const size_t entries = static_cast<size_t>(capacity) + kGrowthStep;
  void* grown = std::realloc(static_cast<void*>(array), entries * sizeof(T*));
  if (!grown) return false;
  array = static_cast<T**>(grown);
  capacity += kGrowthStep;
  return true;
}

}  // namespace vekxml
