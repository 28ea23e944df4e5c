/*
 * Keeps the reps in two structures: core holds the current entries for counting, searching and the
 * cursor, while the chain from lastMade through madeBefore holds every rep made and decides what
 * gets destroyed. Adding enters both; removing touches core only.
 */
#include "VEKPexRepListImpl.h"

#include <utility>

#include "VEKPexNew.h"

VEKPexRepListImpl::~VEKPexRepListImpl() {
  core.RemoveAll();
  while (VEKPexRepImpl* rep = lastMade) {
    // Read before the rep is destroyed, as the link lies inside it. After making A then B, B goes
    // first, then A.
    lastMade = rep->madeBefore;
    VEKPexDestroyIn(arena, rep);
  }
}

VEKPexRep* VEKPexRepListImpl::AddRep(const VEKUnicodeString& identifier, const VEKUnicodeString& name) {
  return Add(VEKPexNewIn<VEKPexRepImpl>(arena, identifier, name));
}

VEKPexRepImpl* VEKPexRepListImpl::AddRep(VEKUnicodeString&& identifier, VEKUnicodeString&& name) {
  return Add(VEKPexNewIn<VEKPexRepImpl>(arena, std::move(identifier), std::move(name)));
}

VEKPexRepImpl* VEKPexRepListImpl::Add(VEKPexRepImpl* rep) {
  if (rep) {
    rep->madeBefore = lastMade;
    lastMade = rep;
  }
  core.Append(rep);
  return rep;
}

bool VEKPexRepListImpl::RemoveRep(const VEKUnicodeString& name) {
  // Positions start at 1. Only the first match goes: removing "A" from A, B, A leaves B, A.
  for (int i = 1, n = core.Count(); i <= n; ++i) {
    const auto* rep = static_cast<const VEKPexRepImpl*>(core.At(i));
    if (rep && *rep->GetName() == name) {
      core.RemovePosition(i);
      return true;
    }
  }
  return false;
}

bool VEKPexRepListImpl::RemoveAll() {
  core.RemoveAll();
  return true;
}

bool VEKPexRepListImpl::ResetCursor() {
  core.ResetCursor();
  return true;
}

bool VEKPexRepListImpl::Next(VEKPexRep** out) {
  if (!out) return false;
  void* item = nullptr;
  bool more = core.Next(item);
  *out = static_cast<VEKPexRep*>(item);
  return more;
}

bool VEKPexRepListImpl::NextRep(VEKUnicodeString& name, VEKUnicodeString& identifier) {
  void* item = nullptr;
  // Shares its cursor with Next; on false both texts stay untouched.
  if (!core.Next(item) || !item) return false;
  const auto* rep = static_cast<const VEKPexRepImpl*>(item);
  name = *rep->GetName();
  identifier = *rep->GetIdentifier();
  return true;
}
