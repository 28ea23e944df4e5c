/*
 * Fills one reference with reps and attributes. Reps go straight to the embedded rep list, while
 * the attribute list is made only when an attribute is first added; both get the same arena. The
 * lists handed out are members, so their pointers are valid only as long as the reference.
 */
#include "VEKPexReferenceImpl.h"

#include <new>
#include <utility>

#include "VEKPexNew.h"

VEKPexReferenceImpl::VEKPexReferenceImpl(VEKUnicodeString identifier_, VEKUnicodeString name_, VEKPexArena* arena_)
    : arena(arena_), identifier(std::move(identifier_)), name(std::move(name_)), reps(arena_) {}

bool VEKPexReferenceImpl::GetReps(VEKPexRepList** out) {
  if (!out) return false;
  *out = nullptr;
  // With no entries the caller gets false and a null list, not an empty one.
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

VEKPexRepImpl* VEKPexReferenceImpl::AddRep(VEKUnicodeString&& repIdentifier, VEKUnicodeString&& repName) {
  return reps.AddRep(std::move(repIdentifier), std::move(repName));
}

int VEKPexReferenceImpl::GetAttributeCount() const { return attributes ? attributes->GetCount() : 0; }

VEKPexAttributeListImpl* VEKPexReferenceImpl::Attributes() {
  if (!attributes) {
    try {
      // If this throws, the optional stays empty, so the next attribute tries again.
      attributes.emplace(arena);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return &*attributes;
}

bool VEKPexReferenceImpl::AddAttribute(const VEKUnicodeString& attrName, const VEKUnicodeString& value,
                                       const VEKUnicodeString& type) {
  VEKPexAttributeListImpl* list = Attributes();
  return list && list->AddAttribute(attrName, value, type);
}

bool VEKPexReferenceImpl::AddAttribute(VEKUnicodeString&& attrName, VEKUnicodeString&& value,
                                       VEKUnicodeString&& type) {
  VEKPexAttributeListImpl* list = Attributes();
  return list && list->AddAttribute(std::move(attrName), std::move(value), std::move(type));
}

bool VEKPexReferenceImpl::GetAttributes(VEKPexAttributeList** out) {
  // Tests that the list was made, not that it has entries; on false, out is left as it was, unlike
  // in GetReps.
  if (!out || !attributes) return false;
  *out = &*attributes;
  return true;
}
