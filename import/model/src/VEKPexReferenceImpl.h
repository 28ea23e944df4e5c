// The one implementation of VEKPexReference. Owns its reps (through the rep
// list) and its attribute list.
#pragma once

#include <optional>

#include "VEKPexAttributeListImpl.h"
#include "VEKPexReference.h"
#include "VEKPexRepListImpl.h"

class VEKPexReferenceImpl final : public VEKPexReference {
 public:
  // With an arena, the reps and attributes are laid there (it must outlive
  // the reference).
  VEKPexReferenceImpl(VEKUnicodeString identifier, VEKUnicodeString name, VEKPexArena* arena = nullptr);
  ~VEKPexReferenceImpl() override = default;
  const VEKUnicodeString* GetIdentifier() const override { return &identifier; }
  const VEKUnicodeString* GetName() const override { return &name; }
  void SetName(const VEKUnicodeString& text) override { name = text; }
  int GetRepCount() const override { return reps.GetCount(); }
  bool GetReps(VEKPexRepList** out) override;
  VEKPexRep* AddRep(const VEKUnicodeString& identifier, const VEKUnicodeString& name, VEKPexRep** out) override;
  int GetAttributeCount() const override;
  bool AddAttribute(const VEKUnicodeString& name, const VEKUnicodeString& value,
                    const VEKUnicodeString& type) override;
  bool GetAttributes(VEKPexAttributeList** out) override;

  // Module side, for the reader: AddRep and AddAttribute with texts it no
  // longer needs, taken over instead of copied.
  VEKPexRepImpl* AddRep(VEKUnicodeString&& identifier, VEKUnicodeString&& name);
  bool AddAttribute(VEKUnicodeString&& name, VEKUnicodeString&& value, VEKUnicodeString&& type);

 private:
  // The list, made in place at the first attribute; null when no memory was
  // left.
  VEKPexAttributeListImpl* Attributes();
  VEKPexArena* const arena;
  std::optional<VEKPexAttributeListImpl> attributes;
  const VEKUnicodeString identifier;
  VEKUnicodeString name;
  VEKPexRepListImpl reps;
};
