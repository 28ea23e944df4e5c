// VEKPexPointedObject: the "PointedObject" record of a PtdLink.
#pragma once

#include "VEKUnicodeString.h"

class VEK_EXPORT VEKPexPointedObject {
 public:
  virtual ~VEKPexPointedObject() = default;
  virtual bool GetId(VEKUnicodeString& out) const = 0;
};
