/*
 * Holds one object's texts, its attributes, its PtdLinks, its data entries and an optional owner
 * link. The text getters copy out, while the list getters give the address of a member list, which
 * is valid only while the object lives. PtdLinks are borrowed and never destroyed here. Data
 * entries are made here and kept in two places: the list that callers walk, and createdData, from
 * which the destructor frees them.
 */
#include "VEKPexAppObjectImpl.h"

#include "VEKPexNew.h"

VEKPexAppObjectImpl::VEKPexAppObjectImpl(const VEKUnicodeString& identifier_, const VEKUnicodeString& name_,
                                         const VEKUnicodeString& application_)
    : identifier(identifier_), name(name_), application(application_) {}

VEKPexAppObjectImpl::~VEKPexAppObjectImpl() {
  owner.reset();
  data.RemoveAll();
  // Goes through createdData, not the list, because RemoveData may have taken entries out of the
  // list. The list was emptied first, so it never holds a destroyed entry.
  for (VEKPexDataImpl* entry : createdData) delete entry;
  ptdLinks.RemoveAll();
}

bool VEKPexAppObjectImpl::GetIdentifier(VEKUnicodeString& out) const {
  out = identifier;
  return true;
}
bool VEKPexAppObjectImpl::GetName(VEKUnicodeString& out) const {
  out = name;
  return true;
}
bool VEKPexAppObjectImpl::GetApplication(VEKUnicodeString& out) const {
  out = application;
  return true;
}

int VEKPexAppObjectImpl::GetPtdLinkCount() const { return ptdLinks.GetCount(); }
bool VEKPexAppObjectImpl::AttachPtdLink(VEKPexPtdLink* link) { return ptdLinks.Append(link); }
bool VEKPexAppObjectImpl::DetachPtdLink(VEKPexPtdLink* link) { return ptdLinks.Remove(link); }
bool VEKPexAppObjectImpl::GetPtdLinks(VEKPexReferenceList** out) {
  if (!out) return false;
  *out = &ptdLinks;
  return true;
}

int VEKPexAppObjectImpl::GetAttributeCount() const { return attributes.GetCount(); }
bool VEKPexAppObjectImpl::AddAttribute(const VEKUnicodeString& attrName, const VEKUnicodeString& value,
                                       const VEKUnicodeString& type) {
  return attributes.AddAttribute(attrName, value, type);
}
bool VEKPexAppObjectImpl::GetAttributeValue(const VEKUnicodeString& attrName, VEKUnicodeString& value) const {
  return attributes.GetAttributeValue(attrName, value);
}
bool VEKPexAppObjectImpl::SetAttributeValue(const VEKUnicodeString& attrName, const VEKUnicodeString& value) {
  return attributes.SetAttributeValue(attrName, value);
}
bool VEKPexAppObjectImpl::GetAttributes(VEKPexAttributeList** out) {
  if (!out) return false;
  *out = &attributes;
  return true;
}

int VEKPexAppObjectImpl::GetDataCount() const { return data.GetCount(); }
bool VEKPexAppObjectImpl::AddData(const VEKUnicodeString& dataText, const VEKUnicodeString& app) {
  VEKPexDataImpl* entry = VEKPexKeep(createdData, VEKPexNew<VEKPexDataImpl>(dataText, app));
  return data.Append(entry);
}
// Only the list position goes; the entry itself stays in createdData and remains readable until
// the destructor runs.
bool VEKPexAppObjectImpl::RemoveData(VEKPexData* entry) { return data.Remove(entry); }
bool VEKPexAppObjectImpl::GetDataList(VEKPexDataList** out) {
  if (!out) return false;
  *out = &data;
  return true;
}

// Replaces the link and destroys the earlier one, so a pointer obtained from GetOwner before this
// call must not be used after it.
bool VEKPexAppObjectImpl::SetOwner(const VEKUnicodeString& id, const VEKUnicodeString& sourceId,
                                   const VEKUnicodeString& relativeId, const VEKUnicodeString& type) {
  owner.reset(VEKPexNew<VEKPexObjectLinkImpl>(id, sourceId, relativeId, type));
  return true;
}
// True even when no owner was set: the caller has to test the pointer for null, not the result.
bool VEKPexAppObjectImpl::GetOwner(VEKPexObjectLink** out) const {
  if (out) *out = owner.get();
  return true;
}
