// VEKPexRep: a representation of a reference; owns the shape it names.
#pragma once

#include "VEKUnicodeString.h"

class VEKPexShape;

class VEK_EXPORT VEKPexRep {
 public:
  // Destroys the shape.
  virtual ~VEKPexRep() = default;
  // Never null, valid while the rep lives.
  virtual const VEKUnicodeString* GetName() const = 0;
  virtual const VEKUnicodeString* GetIdentifier() const = 0;
  virtual void SetName(const VEKUnicodeString& text) = 0;
  // Replaces the shape (the earlier one is destroyed) by a new one of this Id
  // and Type (null type: empty). Returns it; null when no memory was left,
  // and then the rep has no shape.
  virtual VEKPexShape* SetShape(const VEKUnicodeString& id, const VEKUnicodeString* type) = 0;
  // The shape or null; owned by the rep.
  virtual VEKPexShape* GetShape() const = 0;
};
