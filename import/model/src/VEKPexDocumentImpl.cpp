#include "VEKPexDocumentImpl.h"

#include "VEKPexNew.h"

namespace {
VEKUnicodeString TextOrEmpty(const VEKUnicodeString* text) { return text ? *text : VEKUnicodeString(); }
}  // namespace

VEKPexDocumentImpl::VEKPexDocumentImpl(const VEKUnicodeString& identifier_, const VEKUnicodeString* name_,
                                       const VEKUnicodeString* filePath_, const VEKUnicodeString* type_,
                                       const VEKUnicodeString* sourceUuid_)
    : identifier(identifier_),
      name(TextOrEmpty(name_)),
      filePath(TextOrEmpty(filePath_)),
      type(TextOrEmpty(type_)),
      sourceUuid(TextOrEmpty(sourceUuid_)) {}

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

bool VEKPexDocumentImpl::AddAttribute(const VEKUnicodeString& attrName, const VEKUnicodeString& value) {
  if (!attributes) {
    attributes.reset(VEKPexNew<VEKPexAttributeListImpl>());
    if (!attributes) return false;
  }
  return attributes->AddAttribute(attrName, value, VEKUnicodeString("String"));
}

bool VEKPexDocumentImpl::GetAttributes(VEKPexAttributeList** out) {
  if (!attributes || attributes->GetCount() < 1 || !out) return false;
  *out = attributes.get();
  return true;
}
