#include "VEKPexRepImpl.h"

#include <new>
#include <utility>

#include "VEKPexNew.h"

VEKPexShape* VEKPexRepImpl::SetShape(const VEKUnicodeString& id, const VEKUnicodeString* type) {
  // The texts are copied before the old shape goes: id or type may be texts
  // of the old shape.
  try {
    return SetShape(VEKUnicodeString(id), type ? VEKUnicodeString(*type) : VEKUnicodeString());
  } catch (const std::bad_alloc&) {
    shape.reset();
    return nullptr;
  }
}

VEKPexShape* VEKPexRepImpl::SetShape(VEKUnicodeString&& id, VEKUnicodeString&& type) {
  // Taken out before the old shape goes (they may be its texts); moves take
  // no memory, so nothing below can fail.
  VEKUnicodeString newId(std::move(id)), newType(std::move(type));
  shape.emplace(std::move(newId), std::move(newType));
  return &*shape;
}
