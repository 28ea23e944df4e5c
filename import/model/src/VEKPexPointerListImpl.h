// The implementation of the four plain pointer lists of the model. Each list
// interface orders its operations differently; the behaviour is the same.
#pragma once

#include "VEKPexComponentList.h"
#include "VEKPexDataList.h"
#include "VEKPexDocumentList.h"
#include "VEKPexListCore.h"
#include "VEKPexReferenceList.h"

template <class Interface>
class VEKPexPointerListImpl final : public Interface {
 public:
  VEKPexPointerListImpl() = default;
  explicit VEKPexPointerListImpl(int initialCapacity) : core(initialCapacity) {}
  ~VEKPexPointerListImpl() override { core.RemoveAll(); }

  int GetCount() const override { return core.Count(); }
  bool Append(void* item) override {
    core.Append(item);
    return true;
  }
  bool Remove(void* item) override { return core.Remove(item); }
  bool ResetCursor() override {
    core.ResetCursor();
    return true;
  }
  bool Next(void** out) override {
    void* item = nullptr;
    bool more = core.Next(item);
    if (out) *out = item;
    return more;
  }
  bool RemoveAll() override {
    core.RemoveAll();
    return true;
  }

  // Module side: direct access for the owner and for indexed lookups.
  VEKPexListCore& Core() { return core; }
  const VEKPexListCore& Core() const { return core; }

 private:
  VEKPexListCore core;
};

using VEKPexDocumentListImpl = VEKPexPointerListImpl<VEKPexDocumentList>;
using VEKPexComponentListImpl = VEKPexPointerListImpl<VEKPexComponentList>;
using VEKPexDataListImpl = VEKPexPointerListImpl<VEKPexDataList>;
using VEKPexReferenceListImpl = VEKPexPointerListImpl<VEKPexReferenceList>;
