// The one implementation of VEKPexRep.
#pragma once

#include <memory>
#include <utility>

#include "VEKPexRep.h"
#include "VEKPexShapeImpl.h"

class VEKPexRepImpl final : public VEKPexRep {
 public:
  VEKPexRepImpl(VEKUnicodeString identifier_, VEKUnicodeString name_)
      : identifier(std::move(identifier_)), name(std::move(name_)) {}
  ~VEKPexRepImpl() override = default;
  const VEKUnicodeString* GetName() const override { return &name; }
  const VEKUnicodeString* GetIdentifier() const override { return &identifier; }
  void SetName(const VEKUnicodeString& text) override { name = text; }
  VEKPexShape* SetShape(const VEKUnicodeString& id, const VEKUnicodeString* type) override;
  // Module side, for the reader: the same with texts it no longer needs.
  VEKPexShape* SetShape(VEKUnicodeString&& id, VEKUnicodeString&& type);
  VEKPexShape* GetShape() const override { return shape.get(); }

 private:
  const VEKUnicodeString identifier;
  VEKUnicodeString name;
  std::unique_ptr<VEKPexShapeImpl> shape;
};
