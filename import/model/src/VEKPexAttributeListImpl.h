// The one implementation of VEKPexAttributeList. Owns its attributes; a null
// entry (no memory at AddAttribute) is skipped by every lookup. A removed
// attribute is destroyed: no operation hands attributes out, so it would
// otherwise be lost.
#pragma once

#include "VEKPexArena.h"
#include "VEKPexAttributeImpl.h"
#include "VEKPexAttributeList.h"
#include "VEKPexListCore.h"

class VEKPexAttributeListImpl final : public VEKPexAttributeList {
 public:
  // Room for a few attributes from the start: a product's attributes come
  // in small groups, and a list growing from nothing reallocates per group.
  // With an arena, the attributes are laid there (it must outlive the list).
  explicit VEKPexAttributeListImpl(VEKPexArena* arena_ = nullptr) : core(4), arena(arena_) {}
  ~VEKPexAttributeListImpl() override;
  int GetCount() const override { return core.Count(); }
  bool AddAttribute(const VEKUnicodeString& name, const VEKUnicodeString& value,
                    const VEKUnicodeString& type) override;
  // Module side: the same with texts the caller no longer needs.
  bool AddAttribute(VEKUnicodeString&& name, VEKUnicodeString&& value, VEKUnicodeString&& type);
  bool RemoveAttribute(const VEKUnicodeString& name) override;
  bool Clear() override;
  bool GetAttributeValue(const VEKUnicodeString& name, VEKUnicodeString& value) const override;
  bool SetAttributeValue(const VEKUnicodeString& name, const VEKUnicodeString& value) override;
  bool GetAttributeType(const VEKUnicodeString& name, VEKUnicodeString& type) const override;
  bool ResetCursor() override;
  bool NextAttribute(VEKUnicodeString& name, VEKUnicodeString& value) override;

 private:
  // Position of the first attribute of that Name, 0 when none.
  int Find(const VEKUnicodeString& name) const;
  VEKPexAttributeImpl* At(int position) const {
    return static_cast<VEKPexAttributeImpl*>(core.At(position));
  }
  VEKPexListCore core;
  VEKPexArena* const arena;
};
