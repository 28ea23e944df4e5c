// The one implementation of VEKPexRep.
#pragma once

#include <optional>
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
  // The interface hands the shape out for reading only (its getters are const).
  VEKPexShape* GetShape() const override { return shape ? const_cast<VEKPexShapeImpl*>(&*shape) : nullptr; }

  // Module side: the rep that the same rep list made before this one (see
  // VEKPexRepListImpl); null for its first.
  VEKPexRepImpl* madeBefore = nullptr;

 private:
  const VEKUnicodeString identifier;
  VEKUnicodeString name;
  // Held in the rep itself: a rep has at most one shape, and a shape of its
  // own allocation cost one more block per rep.
  std::optional<VEKPexShapeImpl> shape;
};
