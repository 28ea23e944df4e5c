#include "VEKPexRepImpl.h"

#include <utility>

#include "VEKPexNew.h"

VEKPexShape* VEKPexRepImpl::SetShape(const VEKUnicodeString& id, const VEKUnicodeString* type) {
  // The new shape is built before the old one goes: id or type may be texts
  // of the old shape.
  shape.reset(VEKPexNew<VEKPexShapeImpl>(id, type ? *type : VEKUnicodeString()));
  return shape.get();
}

VEKPexShape* VEKPexRepImpl::SetShape(VEKUnicodeString&& id, VEKUnicodeString&& type) {
  shape.reset(VEKPexNew<VEKPexShapeImpl>(std::move(id), std::move(type)));
  return shape.get();
}
