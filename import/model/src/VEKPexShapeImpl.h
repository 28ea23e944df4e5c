// The one implementation of VEKPexShape.
#pragma once

#include <utility>

#include "VEKPexShape.h"

// Holds a shape's two texts and lends out pointers to them, never null, even for an empty text;
// they are valid only while the shape lives.
class VEKPexShapeImpl final : public VEKPexShape {
 public:
  VEKPexShapeImpl(VEKUnicodeString id_, VEKUnicodeString type_) : id(std::move(id_)), type(std::move(type_)) {}
  const VEKUnicodeString* GetId() const override { return &id; }
  const VEKUnicodeString* GetType() const override { return &type; }

 private:
  VEKUnicodeString id;
  VEKUnicodeString type;
};
