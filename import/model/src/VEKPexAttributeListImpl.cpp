/*
 * Stores attributes as untyped pointers in a list core and looks them up by Name with a linear
 * search. Find turns a Name into a position from 1, and the lookups by Name build on it, with 0
 * meaning absent. The list owns its entries, so each one is destroyed before its position is
 * dropped.
 */
#include "VEKPexAttributeListImpl.h"

#include <utility>

#include "VEKPexNew.h"

VEKPexAttributeListImpl::~VEKPexAttributeListImpl() { Clear(); }

bool VEKPexAttributeListImpl::AddAttribute(const VEKUnicodeString& name, const VEKUnicodeString& value,
                                           const VEKUnicodeString& type) {
  core.Append(VEKPexNewIn<VEKPexAttributeImpl>(arena, name, value, type));
  return true;
}

bool VEKPexAttributeListImpl::AddAttribute(VEKUnicodeString&& name, VEKUnicodeString&& value,
                                           VEKUnicodeString&& type) {
  core.Append(VEKPexNewIn<VEKPexAttributeImpl>(arena, std::move(name), std::move(value), std::move(type)));
  return true;
}

// Names are not checked for duplicates when added, and the first match wins. With A, B, A, a
// search for A gives 1; once RemoveAttribute has taken that one out, the later A is found.
int VEKPexAttributeListImpl::Find(const VEKUnicodeString& name) const {
  for (int i = 1, n = core.Count(); i <= n; ++i) {
    const VEKPexAttributeImpl* a = At(i);
    if (a && *a->GetName() == name) return i;
  }
  return 0;
}

bool VEKPexAttributeListImpl::RemoveAttribute(const VEKUnicodeString& name) {
  int position = Find(name);
  if (position == 0) return false;
  // No operation hands out an attribute, so nobody else could free it.
  VEKPexDestroyIn(arena, At(position));
  // Comes after the destruction because At needs the position to still hold the attribute.
  core.RemovePosition(position);
  return true;
}

bool VEKPexAttributeListImpl::Clear() {
  for (int i = 1, n = core.Count(); i <= n; ++i) VEKPexDestroyIn(arena, At(i));
  core.RemoveAll();
  return true;
}

bool VEKPexAttributeListImpl::GetAttributeValue(const VEKUnicodeString& name, VEKUnicodeString& value) const {
  int position = Find(name);
  if (position == 0) return false;
  // Needs no null test: Find returns only positions whose entry is not null.
  value = *At(position)->GetValue();
  return true;
}

bool VEKPexAttributeListImpl::SetAttributeValue(const VEKUnicodeString& name, const VEKUnicodeString& value) {
  int position = Find(name);
  if (position == 0) return false;
  At(position)->SetValue(value);
  return true;
}

bool VEKPexAttributeListImpl::GetAttributeType(const VEKUnicodeString& name, VEKUnicodeString& type) const {
  int position = Find(name);
  if (position == 0) return false;
  type = *At(position)->GetType();
  return true;
}

bool VEKPexAttributeListImpl::ResetCursor() {
  core.ResetCursor();
  return true;
}

// False at the walk's end and also for a null entry; in the second case the cursor has already
// moved on, and neither text is written.
bool VEKPexAttributeListImpl::NextAttribute(VEKUnicodeString& name, VEKUnicodeString& value) {
  void* item = nullptr;
  if (!core.Next(item) || !item) return false;
  const auto* a = static_cast<const VEKPexAttributeImpl*>(item);
  name = *a->GetName();
  value = *a->GetValue();
  return true;
}
