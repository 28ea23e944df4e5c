// VEKPexShape: the shape file of a rep. Its Id is the Identifier of the
// VEKPexDocument that stands for the file (find it with LookupDocument).
#pragma once

#include "VEKUnicodeString.h"

class VEK_EXPORT VEKPexShape {
 public:
  virtual ~VEKPexShape() = default;
  // Never null, valid while the shape lives.
  virtual const VEKUnicodeString* GetId() const = 0;
  virtual const VEKUnicodeString* GetType() const = 0;
};
