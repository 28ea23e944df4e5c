/*
 * Runs one fake component through the whole component model: registration in the dictionary,
 * creation through a TIE, calls passed on to the implementation, and reference counting. A static
 * dictionary entry links FakeComponent's meta object to CreateFakeTie, and the test finds that
 * creator again by type name and interface. Each FakeTie reaches its component through the shared
 * g_ctx, which CreateFakeTie must have set before Save is called. g_liveComponents shows when the
 * component really dies.
 */
#include "VEKComponentModel.h"

#include <gtest/gtest.h>

#include "VEKExportInterfaces.h"

namespace {

int g_liveComponents = 0;

class FakeComponent : public VEKBaseUnknown {
 public:
  FakeComponent() { ++g_liveComponents; }
  ~FakeComponent() override { --g_liveComponents; }
  static const VEKMetaClass* Meta() {
    // The static local makes the meta object once, so repeated calls give the same pointer, which
    // the test compares directly.
    static const VEKMetaClass* m = fct_RetrieveMetaObject(
        "FakeComponent", TypeOfClass_Implementation, VEKBaseUnknown::MetaObject(), "FakeType",
        "FakeGroup", sizeof(FakeComponent));
    return m;
  }
  const VEKMetaClass* GetMetaObject() const override { return Meta(); }
  HRESULT Save(const VEKUnicodeString& path) { lastPath = path; return S_OK; }
  VEKUnicodeString lastPath;
};

VEKBaseUnknown* CreateFake() { return new FakeComponent(); }
VEKTieContext* g_ctx = nullptr;

class FakeTie : public VEKITXIPersistent {
 public:
  HRESULT QueryInterface(const VEKIID& iid, void** out) override { return Tie_Query(state, iid, out); }
  unsigned long AddRef() override { return Tie_AddRef(state); }
  unsigned long Release() override {
    bool mustDelete = false;
    // The count is kept in a local because the object may be gone after the delete, and its state
    // with it.
    unsigned long n = Tie_Release(state, mustDelete);
    if (mustDelete) delete this;
    return n;
  }
  ~FakeTie() override { Tie_Destruct(state); }
  HRESULT Save(const VEKUnicodeString& path) override {
    Tie_StackCtx ctx(g_ctx, state.impl);
    // The downcast is unchecked: the implementation behind this TIE must be a FakeComponent, as
    // CreateFake makes it.
    return static_cast<FakeComponent*>(ctx.Run())->Save(path);
  }
  VEKTieState state;
};

VEKBaseUnknown* CreateFakeTie(VEKBaseUnknown* impl, VEKBaseUnknown* outer) {
  auto* tie = new FakeTie();
  if (!tie) return nullptr;
  VEKTieContext* ctx = Tie_Construct(tie->state, nullptr, nullptr, TypeOfClass_TIE, g_ctx,
                                     CreateFake, impl, outer);
  // On failure g_ctx keeps its earlier value and the half-built TIE is deleted here.
  if (!ctx) {
    delete tie;
    return nullptr;
  }
  g_ctx = ctx;
  return tie;
}

}  // namespace

TEST(ComponentModel, DictionaryTieAndReferenceCounting) {
  // The entry must exist before the lookups below, and being static it outlives this test.
  static VEKFillDictionary entry(FakeComponent::Meta(), VEKITXIPersistent::MetaObject(),
                                 CreateFakeTie, nullptr, 1);
  const VEKMetaClass* meta = VEKDictionary::FindComponentByTypeName("FakeType");
  ASSERT_EQ(meta, FakeComponent::Meta());
  EXPECT_STREQ(meta->GetGroupName(), "FakeGroup");
  EXPECT_TRUE(meta->IsAKindOf("VEKBaseUnknown"));
  EXPECT_EQ(VEKDictionary::FindComponentByTypeName("NoSuchType"), nullptr);
  VEKTieCreator make = VEKDictionary::FindCreator(meta, IID_VEKITXIPersistent);
  ASSERT_NE(make, nullptr);
  EXPECT_EQ(VEKDictionary::FindCreator(meta, IID_VEKIExportTechObject), nullptr);

  auto* tie = static_cast<VEKITXIPersistent*>(make(nullptr, nullptr));
  ASSERT_NE(tie, nullptr);
  EXPECT_EQ(g_liveComponents, 1);
  EXPECT_EQ(tie->Save(VEKUnicodeString("a.xml")), S_OK);

  // Both queries below succeed and each takes a reference of its own, so with the first TIE three
  // Release calls are due before the count reaches 0.
  void* second = nullptr;
  ASSERT_EQ(tie->QueryInterface(IID_VEKITXIPersistent, &second), S_OK);
  void* byName = nullptr;
  ASSERT_EQ(tie->QueryInterface("VEKITXIPersistent", &byName), S_OK);
  void* none = nullptr;
  EXPECT_LT(tie->QueryInterface(IID_VEKIExportTechObject, &none), 0);
  EXPECT_EQ(none, nullptr);
  tie->Release();
  EXPECT_EQ(g_liveComponents, 1);  // the other TIEs still hold it
  static_cast<VEKBaseUnknown*>(second)->Release();
  static_cast<VEKBaseUnknown*>(byName)->Release();
  EXPECT_EQ(g_liveComponents, 0);
}
