#include "VEKPexRepImpl.h"

#include "VEKPexNew.h"

VEKPexShape* VEKPexRepImpl::SetShape(const VEKUnicodeString& id, const VEKUnicodeString* type) {
  // The new shape is built before the old one goes: id or type may be texts
  // of the old shape.
  shape.reset(VEKPexNew<VEKPexShapeImpl>(id, type));
  return shape.get();
}
