// The product and technological-object model, reached through the loader as
// client code reaches it.
#include <gtest/gtest.h>

#include "VEKImportTestSupport.h"

using namespace importtest;

namespace {

// Every test starts with its own loader, since gtest builds a fresh fixture for each one. The
// model objects belong to that loader, so the tests keep raw pointers and delete nothing.
class ModelTest : public ::testing::Test {
 protected:
  LoaderPtr loader = NewLoader();
  VEKPexDocument* Doc(const char* id) { return loader->FindOrAddDocument(U(id), nullptr, nullptr, nullptr, nullptr); }
  // The id serves as the name too, as these tests do not look at component names.
  VEKPexComponent* Comp(const char* id) { return loader->FindOrAddComponent(U(id), U(id), nullptr); }
};

// The walk's end is fixed at ResetCursor; Remove and RemoveAll never destroy.
// Each list class of the family behaves alike: document PointsTo, component
// children, the registries, the PtdLink and data lists.
TEST_F(ModelTest, ListWalkEndsAtTheResetCount) {
  VEKPexDocument* a = Doc("a");
  VEKPexDocument* b = Doc("b");
  VEKPexDocumentList* list = nullptr;
  // A PointsTo list is handed out even while it is empty, unlike an attribute or rep list before
  // its first entry.
  ASSERT_TRUE(a->GetPointsToList(&list));
  list->Append(a);
  list->ResetCursor();
  list->Append(b);  // after the reset: not visited
  void* p = nullptr;
  EXPECT_TRUE(list->Next(&p));
  EXPECT_EQ(p, a);
  // p gets a live pointer first, so the null below shows that Next clears it at the end of the
  // walk.
  p = b;
  EXPECT_FALSE(list->Next(&p));
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(list->GetCount(), 2);
  list->ResetCursor();
  // Entries resets the cursor itself, so this walk covers both entries.
  EXPECT_EQ(Entries<VEKPexDocument>(list), (std::vector<VEKPexDocument*>{a, b}));
}

TEST_F(ModelTest, RemovingDuringAWalkEndsTheWalkEarlyInsteadOfReadingPastTheEnd) {
  VEKPexComponent* root = Comp("root");
  VEKPexComponent* c1 = Comp("c1");
  VEKPexComponent* c2 = Comp("c2");
  root->AddChild(c1);
  root->AddChild(c2);
  VEKPexComponentList* list = nullptr;
  root->GetChildren(&list);
  list->ResetCursor();
  void* p = nullptr;
  ASSERT_TRUE(list->Next(&p));
  // The reset fixed the end at two, but only one entry is left after this, so the next step must
  // check the present size as well.
  EXPECT_TRUE(root->RemoveChild(c2));
  EXPECT_FALSE(list->Next(&p));
  EXPECT_EQ(p, nullptr);
}

TEST_F(ModelTest, RemoveFindsSoleAndLastEntriesAndRemovesOnlyTheFirstMatch) {
  VEKPexDocument* d = Doc("d");
  VEKPexDocument* t = Doc("t");
  VEKPexDocument* u = Doc("u");
  EXPECT_FALSE(d->RemovePointsTo(t));
  d->AddPointsTo(t);
  EXPECT_TRUE(d->RemovePointsTo(t));
  EXPECT_EQ(d->GetPointsToCount(), 0);
  // The list becomes t, u, t. Removing the first match leaves u, t, while removing the last would
  // leave t, u, so the order below tells the two apart.
  d->AddPointsTo(t);
  d->AddPointsTo(u);
  d->AddPointsTo(t);
  EXPECT_TRUE(d->RemovePointsTo(t));
  VEKPexDocumentList* list = nullptr;
  d->GetPointsToList(&list);
  EXPECT_EQ(Entries<VEKPexDocument>(list), (std::vector<VEKPexDocument*>{u, t}));
  EXPECT_TRUE(d->RemovePointsTo(t));  // the last position
  EXPECT_EQ(Entries<VEKPexDocument>(list), (std::vector<VEKPexDocument*>{u}));
  // The removed document is still the loader's and alive.
  EXPECT_EQ(loader->LookupDocument(U("t")), t);
}

TEST_F(ModelTest, AttributeListFirstMatchWinsAndEndOfWalkLeavesOutputs) {
  VEKPexReference* r = loader->FindOrAddReference(U("r"), nullptr);
  VEKPexAttributeList* list = nullptr;
  // No list exists before the first AddAttribute, so the call returns false.
  EXPECT_FALSE(r->GetAttributes(&list));
  EXPECT_EQ(r->GetAttributeCount(), 0);
  // Names need not be unique: the second Mass is kept as an entry of its own, and lookups by name
  // stop at the first.
  ASSERT_TRUE(r->AddAttribute(U("Mass"), U("1"), U("Double")));
  ASSERT_TRUE(r->AddAttribute(U("Mass"), U("2"), U("Integer")));
  ASSERT_TRUE(r->GetAttributes(&list));
  VEKUnicodeString v, t;
  EXPECT_TRUE(list->GetAttributeValue(U("Mass"), v));
  EXPECT_EQ(U8(v), "1");
  EXPECT_TRUE(list->GetAttributeType(U("Mass"), t));
  EXPECT_EQ(U8(t), "Double");
  // Changes the first Mass only, so the values become 3 and 2 and the walk below joins them to 32.
  EXPECT_TRUE(list->SetAttributeValue(U("Mass"), U("3")));
  v = U("untouched");
  EXPECT_FALSE(list->GetAttributeValue(U("mass"), v));  // case-sensitive
  EXPECT_EQ(U8(v), "untouched");
  list->ResetCursor();
  VEKUnicodeString n1, v1, n2, v2;
  EXPECT_TRUE(list->NextAttribute(n1, v1));
  EXPECT_TRUE(list->NextAttribute(n2, v2));
  EXPECT_EQ(U8(v1) + U8(v2), "32");

  // Known texts go in so that a write at the end of the walk would show.
  VEKUnicodeString n = U("n"), w = U("w");
  EXPECT_FALSE(list->NextAttribute(n, w));  // past the end
  EXPECT_EQ(U8(n), "n");
  EXPECT_EQ(U8(w), "w");

  // Each call takes out one entry, so two entries need two calls and the third finds nothing.
  EXPECT_TRUE(list->RemoveAttribute(U("Mass")));
  EXPECT_TRUE(list->RemoveAttribute(U("Mass")));
  EXPECT_FALSE(list->RemoveAttribute(U("Mass")));
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_TRUE(r->GetAttributes(&list));  // an existing, empty list is handed out
  EXPECT_TRUE(list->Clear());
}

TEST_F(ModelTest, DocumentFieldsLinksAndAttributes) {
  VEKUnicodeString name = U("top"), path = U("/p/top.asm"), type = U("Assembly"), uuid = U("top.asm");
  VEKPexDocument* d = loader->FindOrAddDocument(U("/p/top.asm"), &name, &path, &type, &uuid);
  VEKUnicodeString s;
  d->GetName(s);
  EXPECT_EQ(U8(s), "top");
  d->GetFilePath(s);
  EXPECT_EQ(U8(s), "/p/top.asm");
  d->GetType(s);
  EXPECT_EQ(U8(s), "Assembly");
  d->GetSourceUuid(s);
  EXPECT_EQ(U8(s), "top.asm");
  EXPECT_FALSE(d->IsExposition());

  VEKPexAttributeList* attrs = nullptr;
  EXPECT_FALSE(d->GetAttributes(&attrs));
  EXPECT_TRUE(d->AddAttribute(U("Revision"), U("B")));
  ASSERT_TRUE(d->GetAttributes(&attrs));
  // AddAttribute for a document takes no type; the entry reports String.
  EXPECT_EQ(AttributesOf(attrs), (std::vector<Attr>{{"Revision", "B", "String"}}));

  VEKPexDocument* src = Doc("src");
  VEKPexDocument* out = nullptr;
  EXPECT_FALSE(d->GetIssuedFrom(&out));
  EXPECT_TRUE(d->SetIssuedFrom(src));
  // A null source is refused and the earlier one stays, as the next lines check.
  EXPECT_FALSE(d->SetIssuedFrom(nullptr));
  EXPECT_TRUE(d->GetIssuedFrom(&out));
  EXPECT_EQ(out, src);

  // Nothing filters duplicates: the same target twice counts as two.
  d->AddPointsTo(src);
  d->AddPointsTo(src);
  EXPECT_EQ(d->GetPointsToCount(), 2);
}

TEST_F(ModelTest, ComponentDefaultsAndPosition) {
  VEKPexComponent* c = Comp("c");
  EXPECT_EQ(PositionOf(c), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
  // The pointer starts as a non-null dummy that must not be followed, so the check below proves
  // that the call wrote null. It returns true although there is no reference.
  VEKPexReference* r = reinterpret_cast<VEKPexReference*>(1);
  EXPECT_TRUE(c->GetReference(&r));
  EXPECT_EQ(r, nullptr);
  double m[12] = {0.1, -0.5, 3, 4, 5, 6, 7, 8, 9, 1e300, -0.0, 12};
  EXPECT_TRUE(c->SetPosition(m));
  // Compared without a tolerance: the twelve numbers must come back equal to those given.
  EXPECT_EQ(PositionOf(c), std::vector<double>(m, m + 12));
  EXPECT_TRUE(c->NoOp());
  c->AddChild(c);  // accepted as it is: no check for cycles
  EXPECT_EQ(c->GetChildCount(), 1);
}

TEST_F(ModelTest, ReferenceRepsAndShapes) {
  VEKPexReference* r = loader->FindOrAddReference(U("ref"), nullptr);
  EXPECT_EQ(U8(*r->GetName()), "");
  VEKPexRepList* reps = reinterpret_cast<VEKPexRepList*>(1);
  EXPECT_FALSE(r->GetReps(&reps));
  EXPECT_EQ(reps, nullptr);

  VEKPexRep* out = nullptr;
  VEKPexRep* a = r->AddRep(U("Rep_id_a"), U("DETAILED"), &out);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(out, a);
  VEKPexRep* b = r->AddRep(U("Rep_id_b"), U("DETAILED"), nullptr);
  ASSERT_TRUE(r->GetReps(&reps));
  EXPECT_EQ(reps->GetCount(), 2);

  EXPECT_EQ(a->GetShape(), nullptr);
  VEKUnicodeString type = U("prt");
  VEKPexShape* s1 = a->SetShape(U("/p/a.prt"), &type);
  ASSERT_NE(s1, nullptr);
  // Replacing a shape by one built from the old shape's own texts.
  VEKPexShape* s2 = a->SetShape(*s1->GetId(), s1->GetType());
  // Both arguments were texts of s1, so right texts here mean they were taken over before the old
  // shape was given up.
  ASSERT_NE(s2, nullptr);
  EXPECT_EQ(U8(*s2->GetId()), "/p/a.prt");
  EXPECT_EQ(U8(*s2->GetType()), "prt");
  EXPECT_EQ(U8(*a->SetShape(U("x"), nullptr)->GetType()), "");

  VEKUnicodeString n, id;
  reps->ResetCursor();
  ASSERT_TRUE(reps->NextRep(n, id));
  EXPECT_EQ(U8(n) + "|" + U8(id), "DETAILED|Rep_id_a");
  // A null output fails without moving the cursor, so the next call still gives b.
  EXPECT_FALSE(reps->Next(nullptr));
  VEKPexRep* next = nullptr;
  EXPECT_TRUE(reps->Next(&next));
  EXPECT_EQ(next, b);

  // RemoveRep takes out the first of that Name; the rep stays usable.
  EXPECT_TRUE(reps->RemoveRep(U("DETAILED")));
  EXPECT_EQ(U8(*a->GetIdentifier()), "Rep_id_a");
  EXPECT_TRUE(reps->RemoveRep(U("DETAILED")));
  EXPECT_FALSE(reps->RemoveRep(U("DETAILED")));
  // Unlike an emptied attribute list, an emptied rep list is reported as none.
  EXPECT_FALSE(r->GetReps(&reps));
}

TEST_F(ModelTest, AppObjectKeepsEveryDataEntryAndPtdLinkKeepsTheLast) {
  VEKPexAppObject* o = loader->FindOrAddAppObject(U("CS.1"), U("Csys"), U("VEKTarnexCoorSys"));
  ASSERT_NE(o, nullptr);
  VEKPexObjectLink* owner = reinterpret_cast<VEKPexObjectLink*>(1);
  // GetOwner succeeds with null when there is no owner, whereas GetPointedObject further down
  // returns false when nothing is set.
  EXPECT_TRUE(o->GetOwner(&owner));
  EXPECT_EQ(owner, nullptr);
  o->AddData(U("0.2"), U("VEKTarnexVersion"));
  o->AddData(U("x"), U("Extra"));
  VEKPexDataList* data = nullptr;
  ASSERT_TRUE(o->GetDataList(&data));
  std::vector<VEKPexData*> entries = Entries<VEKPexData>(data);
  ASSERT_EQ(entries.size(), 2u);
  VEKUnicodeString d, app;
  entries[1]->GetValues(d, app);
  EXPECT_EQ(U8(d) + "|" + U8(app), "x|Extra");
  EXPECT_TRUE(o->RemoveData(entries[0]));
  entries[0]->GetValues(d, app);  // taken out of the list, still alive
  EXPECT_EQ(U8(d), "0.2");
  EXPECT_EQ(o->GetDataCount(), 1);

  VEKPexPtdLink* link = loader->CreatePtdLink(U("first"));
  ASSERT_NE(link, nullptr);
  EXPECT_NE(loader->CreatePtdLink(U("first")), link);  // no lookup
  o->AttachPtdLink(link);
  VEKPexPointedObject* pointed = reinterpret_cast<VEKPexPointedObject*>(1);
  EXPECT_FALSE(link->GetPointedObject(&pointed));
  EXPECT_EQ(pointed, nullptr);
  EXPECT_FALSE(link->GetPointedObject(nullptr));
  EXPECT_TRUE(link->SetData(U("d1"), U("A")));
  // SetData replaces what the link holds, while AddData on the object appends.
  EXPECT_TRUE(link->SetData(U("d2"), U("B")));
  VEKPexData* one = nullptr;
  ASSERT_TRUE(link->GetData(&one));
  one->GetValues(d, app);
  EXPECT_EQ(U8(d) + "|" + U8(app), "d2|B");

  EXPECT_TRUE(o->SetOwner(U("own"), U("s"), U("r"), U("T")));
  ASSERT_TRUE(o->GetOwner(&owner));
  VEKUnicodeString id, sid, rid, type;
  owner->GetId(id);
  owner->GetSourceId(sid);
  owner->GetRelativeId(rid);
  owner->GetType(type);
  // The four texts differ, so two getters mixed up would change the joined text.
  EXPECT_EQ(U8(id) + U8(sid) + U8(rid) + U8(type), "ownsrT");
  // Attached once, so the second detach finds nothing.
  EXPECT_TRUE(o->DetachPtdLink(link));
  EXPECT_FALSE(o->DetachPtdLink(link));
}

}  // namespace
