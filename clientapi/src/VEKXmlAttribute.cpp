/*
 * Keeps three owned texts per record and manages the growable pointer arrays in which components
 * and documents hold such records. The texts are released with delete[], the pointer array with
 * std::free, so the two kinds of memory must not be mixed. Owners pass their own array, count and
 * capacity to the static functions, which change the three together.
 */
#include "VEKXmlAttribute.h"

#include <cstdlib>
#include <new>
#include <utility>

#include "VEKXmlRecordArrays.h"

HRESULT VEKXmlAttribute::GetName(unsigned short*& out) const { return vekxml::HandOut(name, out); }
HRESULT VEKXmlAttribute::GetValue(unsigned short*& out) const {
  return vekxml::HandOut(value, out);
}
HRESULT VEKXmlAttribute::GetType(unsigned short*& out) const { return vekxml::HandOut(type, out); }

VEKXmlAttribute::VEKXmlAttribute(const VEKXmlAttribute& source)
    : name(vekxml::CopyText(source.name)),
      value(vekxml::CopyText(source.value)),
      type(vekxml::CopyText(source.type)) {}

VEKXmlAttribute& VEKXmlAttribute::operator=(const VEKXmlAttribute& source) {
  if (this != &source) {
    VEKXmlAttribute copy(source);
    // After the swaps the temporary holds the old texts and frees them in its destructor.
    std::swap(name, copy.name);
    std::swap(value, copy.value);
    std::swap(type, copy.type);
  }
  return *this;
}

VEKXmlAttribute::~VEKXmlAttribute() {
  delete[] name;
  delete[] value;
  delete[] type;
}

HRESULT VEKXmlAttribute::SetName(const unsigned short* text) { return vekxml::SetText(name, text); }
HRESULT VEKXmlAttribute::SetValue(const unsigned short* text) {
  return vekxml::SetText(value, text);
}
HRESULT VEKXmlAttribute::SetType(const unsigned short* text) { return vekxml::SetText(type, text); }

HRESULT VEKXmlAttribute::AppendTo(VEKXmlAttribute**& array, int& count, int& capacity,
                                  const unsigned short* name, const unsigned short* value,
                                  const unsigned short* type) {
  if (!name || !value) return E_FAIL;
  if (!vekxml::MakeRoom(array, count, capacity)) return E_FAIL;
  VEKXmlAttribute* added = new (std::nothrow) VEKXmlAttribute();
  if (added) {
    // A refused text (empty, or a null type) leaves that field null.
    added->SetName(name);
    added->SetValue(value);
    added->SetType(type);
  }
  // The count rises even when added is null, so code walking the array must test each entry. With
  // count 3, the entry lands at index 3 and the count becomes 4.
  array[count++] = added;
  return S_OK;
}

void VEKXmlAttribute::DestroyArray(VEKXmlAttribute**& array, int& count, int& capacity) {
  for (int i = 0; i < count; ++i) delete array[i];
  std::free(static_cast<void*>(array));
  array = nullptr;
  count = 0;
  capacity = 0;
}
