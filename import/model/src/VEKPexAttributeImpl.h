// The one implementation of VEKPexAttribute: the record with its texts.
#pragma once

#include "VEKPexAttribute.h"

class VEKPexAttributeImpl final : public VEKPexAttribute {
 public:
  VEKPexAttributeImpl(const VEKUnicodeString& n, const VEKUnicodeString& v, const VEKUnicodeString& t)
      : VEKPexAttribute(n, v, t) {}
  ~VEKPexAttributeImpl() override = default;
  void SetValue(const VEKUnicodeString& v) { value = v; }
};
