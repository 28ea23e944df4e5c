// VEKPexData: a "Data" record (for example Data "0.2", Application
// "VEKTarnexVersion").
#pragma once

#include "VEKUnicodeString.h"

class VEK_EXPORT VEKPexData {
 public:
  virtual ~VEKPexData() = default;
  // Copies both texts out; true.
  virtual bool GetValues(VEKUnicodeString& data, VEKUnicodeString& application) const = 0;
};
