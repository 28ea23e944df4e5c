/*
 * Owns a storage name and an attribute array, and leaves the text and array handling to the vekxml
 * helpers and the static functions of VEKXmlAttribute. Copies are rebuilt attribute by attribute,
 * so two documents share no memory.
 */
#include "VEKXmlDocument.h"

#include <utility>

#include "VEKXmlRecordArrays.h"

HRESULT VEKXmlDocument::GetAttributes(VEKXmlAttribute**& array, int& count) const {
  return vekxml::HandOut(attributes, attributeCount, array, count);
}

HRESULT VEKXmlDocument::GetStorageName(unsigned short*& out) const {
  return vekxml::HandOut(storageName, out);
}

VEKXmlDocument::VEKXmlDocument(const VEKXmlDocument& source)
    : storageName(vekxml::CopyText(source.storageName)) {
  for (int i = 0; i < source.attributeCount; ++i) {
    const VEKXmlAttribute* a = source.attributes[i];
    // Null entries are dropped and the rest close up: entries A, null, B become A, B with a count
    // of 2.
    if (a) AddAttribute(a->name, a->value, a->type);
  }
}

VEKXmlDocument& VEKXmlDocument::operator=(const VEKXmlDocument& source) {
  if (this != &source) {
    VEKXmlDocument copy(source);
    // Count, capacity and array must move together, because the temporary's destructor uses that
    // count to destroy the old attributes.
    std::swap(attributeCount, copy.attributeCount);
    std::swap(attributeCapacity, copy.attributeCapacity);
    std::swap(attributes, copy.attributes);
    std::swap(storageName, copy.storageName);
  }
  return *this;
}

VEKXmlDocument::~VEKXmlDocument() {
  VEKXmlAttribute::DestroyArray(attributes, attributeCount, attributeCapacity);
  delete[] storageName;
}

HRESULT VEKXmlDocument::SetStorageName(const unsigned short* text) {
  return vekxml::SetText(storageName, text);
}

HRESULT VEKXmlDocument::AddAttribute(const unsigned short* name, const unsigned short* value,
                                     const unsigned short* type) {
  return VEKXmlAttribute::AppendTo(attributes, attributeCount, attributeCapacity, name, value,
                                   type);
}
