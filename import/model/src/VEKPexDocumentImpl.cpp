/*
 * Holds the texts of one document, its links to other documents and its attributes. The texts
 * start as arena copies, and a setter replaces one with a heap text of the document's own, which
 * the getter then returns. Linked documents are borrowed: the destructor drops the pointers and
 * leaves the targets alone. The attribute list is made only when the first attribute is added.
 */
#include "VEKPexDocumentImpl.h"

#include <utility>

#include "VEKPexNew.h"

// Each text is copied into the arena, so the views need to stay valid only during this call, while
// the arena must outlive the document.
VEKPexDocumentImpl::VEKPexDocumentImpl(VEKPexArena& arena, std::u16string_view identifier_,
                                       std::u16string_view name_, std::u16string_view filePath_,
                                       std::u16string_view type_, std::u16string_view sourceUuid_)
    : identifier(arena, identifier_),
      name(arena, name_),
      filePath(arena, filePath_),
      type(arena, type_),
      sourceUuid(arena, sourceUuid_) {}

VEKPexDocumentImpl::~VEKPexDocumentImpl() {
  issuedFrom = nullptr;
  attributes.reset();
  pointsTo.RemoveAll();
}

bool VEKPexDocumentImpl::GetIdentifier(VEKUnicodeString& out) const {
  identifier.CopyTo(out);
  return true;
}
bool VEKPexDocumentImpl::GetSourceUuid(VEKUnicodeString& out) const {
  sourceUuid.CopyTo(out);
  return true;
}
bool VEKPexDocumentImpl::SetSourceUuid(const VEKUnicodeString& text) {
  sourceUuid.Set(text);
  return true;
}
bool VEKPexDocumentImpl::GetName(VEKUnicodeString& out) const {
  name.CopyTo(out);
  return true;
}
bool VEKPexDocumentImpl::SetName(const VEKUnicodeString& text) {
  name.Set(text);
  return true;
}
bool VEKPexDocumentImpl::GetFilePath(VEKUnicodeString& out) const {
  filePath.CopyTo(out);
  return true;
}
bool VEKPexDocumentImpl::SetFilePath(const VEKUnicodeString& text) {
  filePath.Set(text);
  return true;
}
bool VEKPexDocumentImpl::GetType(VEKUnicodeString& out) const {
  type.CopyTo(out);
  return true;
}
bool VEKPexDocumentImpl::SetType(const VEKUnicodeString& text) {
  type.Set(text);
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

// Null is refused and leaves the earlier source in place, so a source once set can be replaced but
// not cleared.
bool VEKPexDocumentImpl::SetIssuedFrom(VEKPexDocument* source) {
  if (!source) return false;
  issuedFrom = source;
  return true;
}
// With no source set, the result is false and *out keeps its old value, so the caller must check
// the result before reading it.
bool VEKPexDocumentImpl::GetIssuedFrom(VEKPexDocument** out) const {
  if (!issuedFrom || !out) return false;
  *out = issuedFrom;
  return true;
}

VEKPexAttributeListImpl* VEKPexDocumentImpl::Attributes() {
  if (!attributes) attributes.reset(VEKPexNew<VEKPexAttributeListImpl>());
  return attributes.get();
}

// Every attribute added to a document gets the type "String", as this signature has no type of its
// own. False means that the list could not be made.
bool VEKPexDocumentImpl::AddAttribute(const VEKUnicodeString& attrName, const VEKUnicodeString& value) {
  VEKPexAttributeListImpl* list = Attributes();
  return list && list->AddAttribute(attrName, value, VEKUnicodeString("String"));
}

bool VEKPexDocumentImpl::AddAttribute(VEKUnicodeString&& attrName, VEKUnicodeString&& value) {
  VEKPexAttributeListImpl* list = Attributes();
  return list && list->AddAttribute(std::move(attrName), std::move(value), VEKUnicodeString("String"));
}

// Gives out the list only when it holds at least one entry. A document without attributes, or
// whose attributes were all removed again, gives false and leaves *out unchanged.
bool VEKPexDocumentImpl::GetAttributes(VEKPexAttributeList** out) {
  if (!attributes || attributes->GetCount() < 1 || !out) return false;
  *out = attributes.get();
  return true;
}
