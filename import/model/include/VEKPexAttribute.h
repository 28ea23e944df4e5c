// VEKPexAttribute: one name/value/type triple, set at construction.
#pragma once

#include "VEKUnicodeString.h"

class VEK_EXPORT VEKPexAttribute {
 public:
  virtual ~VEKPexAttribute() = 0;
  // Never null; valid while the attribute lives.
  const VEKUnicodeString* GetName() const { return &name; }
  const VEKUnicodeString* GetValue() const { return &value; }
  const VEKUnicodeString* GetType() const { return &type; }

 protected:
  VEKPexAttribute(const VEKUnicodeString& n, const VEKUnicodeString& v, const VEKUnicodeString& t)
      : name(n), value(v), type(t) {}
  VEKUnicodeString name;
  VEKUnicodeString value;
  VEKUnicodeString type;
};

inline VEKPexAttribute::~VEKPexAttribute() = default;
