#include "VEKPexReferenceImpl.h"

#include "VEKPexNew.h"

VEKPexReferenceImpl::VEKPexReferenceImpl(const VEKUnicodeString& identifier_, const VEKUnicodeString* name_)
    : identifier(identifier_), name(name_ ? *name_ : VEKUnicodeString()) {}

bool VEKPexReferenceImpl::GetReps(VEKPexRepList** out) {
  if (!out) return false;
  *out = nullptr;
  if (reps.GetCount() < 1) return false;
  *out = &reps;
  return true;
}

VEKPexRep* VEKPexReferenceImpl::AddRep(const VEKUnicodeString& repIdentifier, const VEKUnicodeString& repName,
                                       VEKPexRep** out) {
  if (out) *out = nullptr;
  VEKPexRep* rep = reps.AddRep(repIdentifier, repName);
  if (out) *out = rep;
  return rep;
}

int VEKPexReferenceImpl::GetAttributeCount() const { return attributes ? attributes->GetCount() : 0; }

bool VEKPexReferenceImpl::AddAttribute(const VEKUnicodeString& attrName, const VEKUnicodeString& value,
                                       const VEKUnicodeString& type) {
  if (!attributes) {
    attributes.reset(VEKPexNew<VEKPexAttributeListImpl>());
    if (!attributes) return false;
  }
  return attributes->AddAttribute(attrName, value, type);
}

bool VEKPexReferenceImpl::GetAttributes(VEKPexAttributeList** out) {
  if (!out || !attributes) return false;
  *out = attributes.get();
  return true;
}
