// The one implementation of VEKPexRepList. Every rep it creates stays alive
// until the list is destroyed with its reference, also after RemoveRep or
// RemoveAll took it out of the list: callers may still hold the pointer, and
// a rep taken out would otherwise never be freed. The reps it made are
// chained through the reps themselves, newest first (no block of its own per
// list: a loaded product has a rep list per reference).
#pragma once

#include "VEKPexArena.h"
#include "VEKPexListCore.h"
#include "VEKPexRepImpl.h"
#include "VEKPexRepList.h"

class VEKPexRepListImpl final : public VEKPexRepList {
 public:
  // With an arena, the reps are laid there (it must outlive the list).
  explicit VEKPexRepListImpl(VEKPexArena* arena_ = nullptr) : arena(arena_) {}
  ~VEKPexRepListImpl() override;
  int GetCount() const override { return core.Count(); }
  VEKPexRep* AddRep(const VEKUnicodeString& identifier, const VEKUnicodeString& name) override;
  // Module side: the same with texts the caller no longer needs.
  VEKPexRepImpl* AddRep(VEKUnicodeString&& identifier, VEKUnicodeString&& name);
  bool RemoveRep(const VEKUnicodeString& name) override;
  bool RemoveAll() override;
  bool ResetCursor() override;
  bool Next(VEKPexRep** out) override;
  bool NextRep(VEKUnicodeString& name, VEKUnicodeString& identifier) override;

 private:
  VEKPexRepImpl* Add(VEKPexRepImpl* rep);
  VEKPexListCore core;
  VEKPexRepImpl* lastMade = nullptr;
  VEKPexArena* const arena;
};
