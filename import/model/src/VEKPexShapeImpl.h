// The one implementation of VEKPexShape.
#pragma once

#include "VEKPexShape.h"

class VEKPexShapeImpl final : public VEKPexShape {
 public:
  // A null type gives an empty Type.
  VEKPexShapeImpl(const VEKUnicodeString& id_, const VEKUnicodeString* type_)
      : id(id_), type(type_ ? *type_ : VEKUnicodeString()) {}
  const VEKUnicodeString* GetId() const override { return &id; }
  const VEKUnicodeString* GetType() const override { return &type; }

 private:
  VEKUnicodeString id;
  VEKUnicodeString type;
};
