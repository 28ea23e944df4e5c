// VEKPexObjectLink: an "Owner" or "DocLink" record of the technological
// objects. Absent attributes read as empty texts.
#pragma once

#include "VEKUnicodeString.h"

class VEK_EXPORT VEKPexObjectLink {
 public:
  virtual ~VEKPexObjectLink() = default;
  virtual bool GetId(VEKUnicodeString& out) const = 0;
  virtual bool GetSourceId(VEKUnicodeString& out) const = 0;
  virtual bool GetRelativeId(VEKUnicodeString& out) const = 0;
  virtual bool GetType(VEKUnicodeString& out) const = 0;
};
