// The loader's registries, find-or-add operations, lookups and load error.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "VEKImportTestSupport.h"

using namespace importtest;

namespace {

TEST(LoaderTest, InstancesAreIndependent) {
  LoaderPtr a = NewLoader(), b = NewLoader();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.get(), b.get());
  VEKPexDocument* d = b->FindOrAddDocument(U("x"), nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(a->LookupDocument(U("x")), nullptr);
  a.reset();
  EXPECT_EQ(b->LookupDocument(U("x")), d);
  EXPECT_EQ(b->GetRoot(), nullptr);
  EXPECT_EQ(b->GetLoadError(), 0);
  EXPECT_FALSE(b->GetDocumentList(nullptr));
  EXPECT_FALSE(b->GetComponentList(nullptr));
  EXPECT_FALSE(b->GetReferenceList(nullptr));
  EXPECT_FALSE(b->GetAppObjectList(nullptr));
}

TEST(LoaderTest, FindOrAddDocumentReplacesOnlyTheGivenFields) {
  LoaderPtr l = NewLoader();
  VEKUnicodeString name = U("n"), path = U("/p"), type = U("Part"), uuid = U("u"), empty;
  VEKPexDocument* d = l->FindOrAddDocument(U("id"), &name, &path, &type, &uuid);
  EXPECT_EQ(l->FindOrAddDocument(U("id"), nullptr, nullptr, nullptr, nullptr), d);
  VEKUnicodeString s;
  d->GetName(s);
  EXPECT_EQ(U8(s), "n");  // a null name keeps it
  EXPECT_EQ(l->FindOrAddDocument(U("id"), &empty, nullptr, nullptr, nullptr), d);
  d->GetName(s);
  EXPECT_EQ(U8(s), "");  // an empty name empties it
  d->GetFilePath(s);
  EXPECT_EQ(U8(s), "/p");
}

TEST(LoaderTest, EmptyDocumentIdentifierIsNeverFound) {
  LoaderPtr l = NewLoader();
  VEKPexDocument* first = l->FindOrAddDocument(U(""), nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(l->LookupDocument(U("")), nullptr);
  EXPECT_NE(l->FindOrAddDocument(U(""), nullptr, nullptr, nullptr, nullptr), first);
  VEKPexDocumentList* docs = nullptr;
  l->GetDocumentList(&docs);
  EXPECT_EQ(docs->GetCount(), 2);
  // References compare an empty identifier like any other.
  VEKPexReference* r = l->FindOrAddReference(U(""), nullptr);
  EXPECT_EQ(l->LookupReference(U("")), r);
}

TEST(LoaderTest, FindOrAddKeepsExistingComponentsAndRenamesReferencesOnlyWhenNamed) {
  LoaderPtr l = NewLoader();
  double m[12] = {2, 0, 0, 0, 2, 0, 0, 0, 2, 1, 2, 3};
  VEKPexComponent* c = l->FindOrAddComponent(U("c"), U("first"), m);
  EXPECT_EQ(l->FindOrAddComponent(U("c"), U("second"), nullptr), c);
  EXPECT_EQ(NameOf(c), "first");
  EXPECT_EQ(PositionOf(c), std::vector<double>(m, m + 12));

  VEKUnicodeString n1 = U("one"), n2 = U("two");
  VEKPexReference* r = l->FindOrAddReference(U("r"), &n1);
  EXPECT_EQ(l->FindOrAddReference(U("r"), nullptr), r);
  EXPECT_EQ(U8(*r->GetName()), "one");
  EXPECT_EQ(l->FindOrAddReference(U("r"), &n2), r);
  EXPECT_EQ(U8(*r->GetName()), "two");

  VEKPexAppObject* o = l->FindOrAddAppObject(U("o"), U("name"), U("app"));
  EXPECT_EQ(l->FindOrAddAppObject(U("o"), U("other"), U("other")), o);
  VEKUnicodeString s;
  o->GetName(s);
  EXPECT_EQ(U8(s), "name");
  EXPECT_EQ(l->LookupAppObject(U("o")), o);
  EXPECT_EQ(l->LookupAppObject(U("O")), nullptr);
}

// Components and the texts they were made with live in the loader's arena:
// every text reads back exactly (empty, with a NUL inside, larger than an
// arena block) for as long as the loader lives, also after many more
// components, and a later SetName is the component's own.
TEST(LoaderTest, ComponentTextsReadBackExactly) {
  LoaderPtr l = NewLoader();
  struct Case {
    std::u16string identifier, name;
  };
  const std::vector<Case> cases = {
      {u"", u""},
      {std::u16string(u"a\0b", 3), std::u16string(u"n\0", 2)},
      {u"Ger\u00e4t", std::u16string(3 * 1024 * 1024, u'x')},
      {std::u16string(70000, u'i'), u"\U0001F600"},
  };
  std::vector<VEKPexComponent*> made;
  for (const Case& c : cases) {
    made.push_back(l->FindOrAddComponent(VEKUnicodeString(c.identifier), VEKUnicodeString(c.name), nullptr));
    ASSERT_NE(made.back(), nullptr);
    for (int i = 0; i < 20000; ++i) l->FindOrAddComponent(U("filler" + std::to_string(i)), U("f"), nullptr);
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    VEKUnicodeString id, name;
    made[i]->GetIdentifier(id);
    made[i]->GetName(name);
    EXPECT_EQ(id.Units(), cases[i].identifier) << i;
    EXPECT_EQ(name.Units(), cases[i].name) << i;
  }
  made[1]->SetName(U("renamed"));
  made[1]->SetName(U("renamed twice"));
  EXPECT_EQ(NameOf(made[1]), "renamed twice");
  VEKUnicodeString id;
  made[1]->GetIdentifier(id);
  EXPECT_EQ(id.Units(), cases[1].identifier);
  EXPECT_EQ(l->LookupComponent(VEKUnicodeString(cases[3].identifier)), made[3]);
}

TEST(LoaderTest, FirstLoadErrorWinsAndZeroChangesNothing) {
  LoaderPtr l = NewLoader();
  l->SetLoadError(0);
  EXPECT_EQ(l->GetLoadError(), 0);
  l->SetLoadError(1);
  l->SetLoadError(2);
  l->SetLoadError(0);
  EXPECT_EQ(l->GetLoadError(), 1);
}

// The position a walk's cursor has reached, seen through the list interface:
// the number of entries Next still gives before the end.
template <class List>
int RemainingInWalk(List* list) {
  int n = 0;
  void* p = nullptr;
  while (list->Next(&p)) ++n;
  return n;
}

// Lookups must find what a linear walk from the first entry finds and leave
// the registry's cursor where that walk stops, also after the client changed
// the registry through its list interface (removals, foreign appends, nulls).
TEST(LoaderTest, LookupsMatchTheLinearWalkExactly) {
  LoaderPtr l = NewLoader();
  VEKPexComponentList* comps = nullptr;
  l->GetComponentList(&comps);
  std::mt19937 rng(7);
  std::vector<VEKPexComponent*> mine;
  // Enough keys that the index grows several times; many of them repeated.
  // Their lengths run from 2 to 17 units, across what the index holds in
  // its slots (8) and what it holds apart.
  const int keys = 150;
  auto key = [](int k) { return U("k" + std::to_string(k) + std::string(k % 15, 'x')); };
  for (int i = 0; i < 600; ++i) {
    VEKUnicodeString id = key(static_cast<int>(rng() % keys));
    mine.push_back(l->FindOrAddComponent(id, id, nullptr));
  }
  auto linear = [&](const VEKUnicodeString& id, int& remaining) -> VEKPexComponent* {
    comps->ResetCursor();
    void* p = nullptr;
    VEKPexComponent* found = nullptr;
    while (comps->Next(&p)) {
      if (!p) break;
      VEKUnicodeString s;
      static_cast<VEKPexComponent*>(p)->GetIdentifier(s);
      if (s == id) {
        found = static_cast<VEKPexComponent*>(p);
        break;
      }
    }
    remaining = RemainingInWalk(comps);
    return found;
  };
  auto check = [&](const char* stage) {
    for (int k = 0; k < keys + 2; ++k) {
      // The key, and keys one unit shorter or with the last unit changed.
      VEKUnicodeString id = key(k), shorter = id.SubString(0, id.GetLengthInChar() - 1), changed = shorter;
      changed.AppendUnit(u'y');
      for (const VEKUnicodeString& probe : {id, shorter, changed}) {
        int expectedRemaining = 0;
        VEKPexComponent* expected = linear(probe, expectedRemaining);
        EXPECT_EQ(l->LookupComponent(probe), expected) << stage << " " << U8(probe);
        EXPECT_EQ(RemainingInWalk(comps), expectedRemaining) << stage << " " << U8(probe);
      }
    }
  };
  check("as created");
  comps->Remove(mine[0]);
  comps->Remove(mine[5]);
  check("after removals");
  comps->Append(mine[5]);  // the same object listed again
  comps->Append(mine[5]);
  check("after foreign appends");
  comps->Append(nullptr);  // a walk stops at a null entry
  l->FindOrAddComponent(key(keys + 1), U("late"), nullptr);
  check("after a null entry");
  comps->RemoveAll();
  check("after RemoveAll");
  // Whatever the client did to the registry, the loader destroys what it
  // created exactly once (checked under the sanitizers).
}

TEST(LoaderTest, EveryPtdLinkAndObjectIsOwnedByTheLoader) {
  LoaderPtr l = NewLoader();
  VEKPexAppObject* o = l->FindOrAddAppObject(U("o"), U("n"), U("a"));
  VEKPexPtdLink* link = l->CreatePtdLink(U("L"));
  o->AttachPtdLink(link);
  o->AttachPtdLink(link);
  VEKPexDocumentList* objects = nullptr;
  l->GetAppObjectList(&objects);
  EXPECT_EQ(Entries<VEKPexAppObject>(objects), (std::vector<VEKPexAppObject*>{o}));
  VEKUnicodeString s;
  link->GetName(s);
  EXPECT_EQ(U8(s), "L");
}

// A Reference the model did not make, standing in a registry: the reader
// hands it its Rep, Shape and Attributes through the interface (the model's
// own take the reader's texts over instead).
class ForwardingReference final : public VEKPexReference {
 public:
  explicit ForwardingReference(VEKPexReference* to_) : to(to_) {}
  const VEKUnicodeString* GetIdentifier() const override { return to->GetIdentifier(); }
  const VEKUnicodeString* GetName() const override { return to->GetName(); }
  void SetName(const VEKUnicodeString& text) override { to->SetName(text); }
  int GetRepCount() const override { return to->GetRepCount(); }
  bool GetReps(VEKPexRepList** out) override { return to->GetReps(out); }
  VEKPexRep* AddRep(const VEKUnicodeString& identifier, const VEKUnicodeString& name, VEKPexRep** out) override {
    return to->AddRep(identifier, name, out);
  }
  int GetAttributeCount() const override { return to->GetAttributeCount(); }
  bool AddAttribute(const VEKUnicodeString& name, const VEKUnicodeString& value,
                    const VEKUnicodeString& type) override {
    return to->AddAttribute(name, value, type);
  }
  bool GetAttributes(VEKPexAttributeList** out) override { return to->GetAttributes(out); }

 private:
  VEKPexReference* to;
};

class LoaderScratchTest : public ScratchTest {};

TEST_F(LoaderScratchTest, ReadIntoReferencesItDidNotMake) {
  LoaderPtr other = NewLoader(), l = NewLoader();
  ForwardingReference foreign(other->FindOrAddReference(U("P1"), nullptr));
  VEKPexReferenceList* refs = nullptr;
  ASSERT_TRUE(l->GetReferenceList(&refs));
  refs->Append(&foreign);
  const std::string path = Write("foreign.xml",
                                 "<E-BOM Version=\"0.2\"><Structure>"
                                 "<Reference Identifier=\"P1\" Name=\"Part one\">"
                                 "<Rep Identifier=\"R1\" Name=\"DETAILED\"><Shape Id=\"/s/p1\" Type=\"VEKPart\"/></Rep>"
                                 "<Attribute Name=\"Mass\" Type=\"Double\" Value=\"1.5\"/></Reference>"
                                 "</Structure></E-BOM>");
  ASSERT_TRUE(l->LoadFile(U(path)));
  EXPECT_EQ(l->LookupReference(U("P1")), &foreign);
  EXPECT_EQ(U8(*foreign.GetName()), "Part one");
  VEKPexRepList* reps = nullptr;
  ASSERT_TRUE(foreign.GetReps(&reps));
  VEKPexRep* rep = nullptr;
  reps->ResetCursor();
  reps->Next(&rep);
  ASSERT_NE(rep, nullptr);
  EXPECT_EQ(U8(*rep->GetIdentifier()), "R1");
  ASSERT_NE(rep->GetShape(), nullptr);
  EXPECT_EQ(U8(*rep->GetShape()->GetId()), "/s/p1");
  EXPECT_EQ(U8(*rep->GetShape()->GetType()), "VEKPart");
  VEKPexAttributeList* attributes = nullptr;
  ASSERT_TRUE(foreign.GetAttributes(&attributes));
  EXPECT_EQ(AttributesOf(attributes), (std::vector<Attr>{{"Mass", "1.5", "Double"}}));
  refs->RemoveAll();  // the registry must not outlive the stand-in's use
}

}  // namespace
