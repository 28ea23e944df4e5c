// The one implementation of VEKPexRep.
#pragma once

#include <memory>

#include "VEKPexRep.h"
#include "VEKPexShapeImpl.h"

class VEKPexRepImpl final : public VEKPexRep {
 public:
  VEKPexRepImpl(const VEKUnicodeString& identifier_, const VEKUnicodeString& name_)
      : identifier(identifier_), name(name_) {}
  ~VEKPexRepImpl() override = default;
  const VEKUnicodeString* GetName() const override { return &name; }
  const VEKUnicodeString* GetIdentifier() const override { return &identifier; }
  void SetName(const VEKUnicodeString& text) override { name = text; }
  VEKPexShape* SetShape(const VEKUnicodeString& id, const VEKUnicodeString* type) override;
  VEKPexShape* GetShape() const override { return shape.get(); }

 private:
  const VEKUnicodeString identifier;
  VEKUnicodeString name;
  std::unique_ptr<VEKPexShapeImpl> shape;
};
