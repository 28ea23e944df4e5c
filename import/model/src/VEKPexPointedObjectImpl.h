// The one implementation of VEKPexPointedObject.
#pragma once

#include "VEKPexPointedObject.h"

// Keeps one id text, fixed at construction; GetId assigns it to the caller's string and returns
// true even when it is empty.
class VEKPexPointedObjectImpl final : public VEKPexPointedObject {
 public:
  explicit VEKPexPointedObjectImpl(const VEKUnicodeString& id_) : id(id_) {}
  bool GetId(VEKUnicodeString& out) const override {
    out = id;
    return true;
  }

 private:
  VEKUnicodeString id;
};
