#include "VEKPexDocumentImpl.h"

#include <utility>

#include "VEKPexNew.h"

VEKPexDocumentImpl::VEKPexDocumentImpl(VEKUnicodeString identifier_, VEKUnicodeString name_,
                                       VEKUnicodeString filePath_, VEKUnicodeString type_,
                                       VEKUnicodeString sourceUuid_)
    : identifier(std::move(identifier_)),
      name(std::move(name_)),
      filePath(std::move(filePath_)),
      type(std::move(type_)),
      sourceUuid(std::move(sourceUuid_)) {}

VEKPexDocumentImpl::~VEKPexDocumentImpl() {
  issuedFrom = nullptr;
  attributes.reset();
  pointsTo.RemoveAll();
}

bool VEKPexDocumentImpl::GetIdentifier(VEKUnicodeString& out) const {
  out = identifier;
  return true;
}
bool VEKPexDocumentImpl::GetSourceUuid(VEKUnicodeString& out) const {
  out = sourceUuid;
  return true;
}
bool VEKPexDocumentImpl::SetSourceUuid(const VEKUnicodeString& text) {
  sourceUuid = text;
  return true;
}
bool VEKPexDocumentImpl::GetName(VEKUnicodeString& out) const {
  out = name;
  return true;
}
bool VEKPexDocumentImpl::SetName(const VEKUnicodeString& text) {
  name = text;
  return true;
}
bool VEKPexDocumentImpl::GetFilePath(VEKUnicodeString& out) const {
  out = filePath;
  return true;
}
bool VEKPexDocumentImpl::SetFilePath(const VEKUnicodeString& text) {
  filePath = text;
  return true;
}
bool VEKPexDocumentImpl::GetType(VEKUnicodeString& out) const {
  out = type;
  return true;
}
bool VEKPexDocumentImpl::SetType(const VEKUnicodeString& text) {
  type = text;
  return true;
}

int VEKPexDocumentImpl::GetPointsToCount() const { return pointsTo.GetCount(); }
bool VEKPexDocumentImpl::AddPointsTo(VEKPexDocument* target) { return pointsTo.Append(target); }
bool VEKPexDocumentImpl::RemovePointsTo(VEKPexDocument* target) { return pointsTo.Remove(target); }
bool VEKPexDocumentImpl::GetPointsToList(VEKPexDocumentList** out) {
  if (!out) return false;
  *out = &pointsTo;
  return true;
}

bool VEKPexDocumentImpl::SetExposition(bool flag) {
  exposition = flag;
  return true;
}
bool VEKPexDocumentImpl::IsExposition() const { return exposition; }

bool VEKPexDocumentImpl::SetIssuedFrom(VEKPexDocument* source) {
  if (!source) return false;
  issuedFrom = source;
  return true;
}
bool VEKPexDocumentImpl::GetIssuedFrom(VEKPexDocument** out) const {
  if (!issuedFrom || !out) return false;
  *out = issuedFrom;
  return true;
}

VEKPexAttributeListImpl* VEKPexDocumentImpl::Attributes() {
  if (!attributes) attributes.reset(VEKPexNew<VEKPexAttributeListImpl>());
  return attributes.get();
}

bool VEKPexDocumentImpl::AddAttribute(const VEKUnicodeString& attrName, const VEKUnicodeString& value) {
  VEKPexAttributeListImpl* list = Attributes();
  return list && list->AddAttribute(attrName, value, VEKUnicodeString("String"));
}

bool VEKPexDocumentImpl::AddAttribute(VEKUnicodeString&& attrName, VEKUnicodeString&& value) {
  VEKPexAttributeListImpl* list = Attributes();
  return list && list->AddAttribute(std::move(attrName), std::move(value), VEKUnicodeString("String"));
}

bool VEKPexDocumentImpl::GetAttributes(VEKPexAttributeList** out) {
  if (!attributes || attributes->GetCount() < 1 || !out) return false;
  *out = attributes.get();
  return true;
}
