// The one implementation of VEKPexAttribute: the record with its texts.
#pragma once

#include <utility>

#include "VEKPexAttribute.h"

class VEKPexAttributeImpl final : public VEKPexAttribute {
 public:
  VEKPexAttributeImpl(const VEKUnicodeString& n, const VEKUnicodeString& v, const VEKUnicodeString& t)
      : VEKPexAttribute(n, v, t) {}
  // Takes the texts over; the base starts empty, which costs no storage.
  VEKPexAttributeImpl(VEKUnicodeString&& n, VEKUnicodeString&& v, VEKUnicodeString&& t)
      : VEKPexAttribute(VEKUnicodeString(), VEKUnicodeString(), VEKUnicodeString()) {
    name = std::move(n);
    value = std::move(v);
    type = std::move(t);
  }
  ~VEKPexAttributeImpl() override = default;
  void SetValue(const VEKUnicodeString& v) { value = v; }
};
