/*
 * Checks the component, document and attribute records by themselves, built in memory with no XML
 * file loaded. The access class turns the protected constructors, setters and capacity fields into
 * static calls, and the owning pointers return each record to it for deletion. A typical test
 * builds records through that class, changes or destroys the original, then reads the survivors
 * through the public getters, so a pointer shared by mistake shows up. Setters take
 * zero-terminated 16-bit text, which a small helper makes from literals.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VEKXmlAttribute.h"
#include "VEKXmlComponent.h"
#include "VEKXmlClientTreeTestSupport.h"
#include "VEKXmlDocument.h"

// The records' constructors and setters are protected; the module's tests reach
// them through this friend.
class VEKXmlRecordAccess {
 public:
  // The caller owns what the New and CopyOf functions return and must end it with Destroy; the
  // smart pointers below do that.
  static VEKXmlComponent* NewComponent() { return new VEKXmlComponent(); }
  static VEKXmlComponent* CopyOf(const VEKXmlComponent& c) { return new VEKXmlComponent(c); }
  static void Destroy(VEKXmlComponent* c) { delete c; }
  static VEKXmlDocument* NewDocument() { return new VEKXmlDocument(); }
  static VEKXmlDocument* CopyOf(const VEKXmlDocument& d) { return new VEKXmlDocument(d); }
  static void Destroy(VEKXmlDocument* d) { delete d; }
  static VEKXmlAttribute* NewAttribute() { return new VEKXmlAttribute(); }
  static VEKXmlAttribute* CopyOf(const VEKXmlAttribute& a) { return new VEKXmlAttribute(a); }
  static void Destroy(VEKXmlAttribute* a) { delete a; }
  template <class R>
  static void Assign(R& to, const R& from) {
    // Runs the record's own assignment operator on an existing target, so old contents have to be
    // replaced, which the copy constructor never faces.
    to = from;
  }

  static HRESULT SetName(VEKXmlAttribute& a, const unsigned short* t) { return a.SetName(t); }
  static HRESULT SetValue(VEKXmlAttribute& a, const unsigned short* t) { return a.SetValue(t); }
  static HRESULT SetType(VEKXmlAttribute& a, const unsigned short* t) { return a.SetType(t); }
  static HRESULT SetStorageName(VEKXmlDocument& d, const unsigned short* t) {
    return d.SetStorageName(t);
  }
  static HRESULT AddAttribute(VEKXmlDocument& d, const unsigned short* n, const unsigned short* v,
                              const unsigned short* t) {
    return d.AddAttribute(n, v, t);
  }
  static HRESULT SetPartNumber(VEKXmlComponent& c, const unsigned short* t) {
    return c.SetPartNumber(t);
  }
  static HRESULT SetPosition(VEKXmlComponent& c, const double* v) { return c.SetPosition(v); }
  static HRESULT SetDocument(VEKXmlComponent& c, VEKXmlDocument* d) { return c.SetDocument(d); }
  static VEKXmlComponent* AddChild(VEKXmlComponent& c, const VEKXmlComponent* child) {
    return c.AddChild(child);
  }
  static HRESULT AddInstAttribute(VEKXmlComponent& c, const unsigned short* n,
                                  const unsigned short* v, const unsigned short* t) {
    return c.AddInstAttribute(n, v, t);
  }
  // Capacity is the number of slots reserved, not the number of entries in use; the public getters
  // report only the latter.
  static int ChildCapacity(const VEKXmlComponent& c) { return c.childCapacity; }
  static int InstAttributeCapacity(const VEKXmlComponent& c) { return c.instAttributeCapacity; }
  static int AttributeCapacity(const VEKXmlDocument& d) { return d.attributeCapacity; }
};

namespace {

using namespace vekclienttest;
using Access = VEKXmlRecordAccess;

// Lets unique_ptr delete records through the friend class. The pointer's type selects the matching
// Destroy overload, so one deleter serves all three records.
struct Deleter {
  template <class R>
  void operator()(R* r) const {
    Access::Destroy(r);
  }
};
using Component = std::unique_ptr<VEKXmlComponent, Deleter>;
using Document = std::unique_ptr<VEKXmlDocument, Deleter>;
using Attribute = std::unique_ptr<VEKXmlAttribute, Deleter>;

// A record text from a literal.
struct Text {
  // The added zero ends the text. An empty literal therefore becomes a valid pointer to a single
  // zero, which the setters can tell from a null pointer.
  explicit Text(const std::u16string& s) : units(s.begin(), s.end()) { units.push_back(0); }
  // The pointer is good only while this object lives. For a temporary in a call that is the end of
  // the full expression, so the setters have to copy the text.
  operator const unsigned short*() const { return units.data(); }  // NOLINT
  std::vector<unsigned short> units;
};

// A failed getter gives an empty list, so a component without instance attributes and one whose
// getter fails look the same here.
std::vector<Triple> InstAttributes(const VEKXmlComponent* c) {
  VEKXmlAttribute** array = nullptr;
  int count = 0;
  std::vector<Triple> out;
  if (c->GetInstAttributes(array, count) == S_OK) {
    for (int i = 0; i < count; ++i) out.push_back(Read(array[i]));
  }
  return out;
}

// The first nine numbers are an identity matrix and the last three are zero.
const double kIdentity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

TEST(XmlRecords, NewComponentHasIdentityPositionAndNothingElse) {
  Component c(Access::NewComponent());
  double* position = nullptr;
  ASSERT_EQ(c->GetPosition(position), S_OK);
  EXPECT_EQ(std::vector<double>(position, position + 12),
            std::vector<double>(kIdentity, kIdentity + 12));

  // The outputs start as a non-null pointer and a count of 7, so the checks prove that a failing
  // getter overwrites them with null and 0.
  VEKXmlComponent** children = reinterpret_cast<VEKXmlComponent**>(1);
  int count = 7;
  EXPECT_EQ(c->GetChildren(children, count), E_FAIL);
  EXPECT_EQ(children, nullptr);
  EXPECT_EQ(count, 0);
  VEKXmlAttribute** attributes = reinterpret_cast<VEKXmlAttribute**>(1);
  // Set again because the previous getter has just cleared it; a leftover 0 would prove nothing.
  count = 7;
  EXPECT_EQ(c->GetInstAttributes(attributes, count), E_FAIL);
  EXPECT_EQ(attributes, nullptr);
  EXPECT_EQ(count, 0);
  unsigned short* text = reinterpret_cast<unsigned short*>(1);
  EXPECT_EQ(c->GetPartNumber(text), E_FAIL);
  EXPECT_EQ(text, nullptr);
  VEKXmlDocument* doc = reinterpret_cast<VEKXmlDocument*>(1);
  EXPECT_EQ(c->GetDocument(doc), E_FAIL);
  EXPECT_EQ(doc, nullptr);

  Document d(Access::NewDocument());
  attributes = reinterpret_cast<VEKXmlAttribute**>(1);
  EXPECT_EQ(d->GetAttributes(attributes, count), E_FAIL);
  EXPECT_EQ(attributes, nullptr);
  EXPECT_EQ(d->GetStorageName(text), E_FAIL);
  EXPECT_EQ(text, nullptr);
}

// Every array grows by 10 entries: the first addition reserves 10, the
// eleventh makes 20, and the earlier entries stay in order.
TEST(XmlRecords, ArraysGrowByTenKeepingTheirEntries) {
  // Holds the operations that differ between the three arrays, so that one loop can put each
  // through the same growth checks.
  struct ArrayCase {
    const char* what;
    // Returns nothing because the ASSERT macros inside the lambdas need a void function; a failed
    // one leaves the lambda, not the whole test.
    std::function<void(int)> add;
    std::function<int()> capacity;
    std::function<std::vector<std::u16string>()> entries;
  };
  Component c(Access::NewComponent());
  Document d(Access::NewDocument());
  // Gives each index its own text, from "na" for 0 to "nu" for 20, so a lost or reordered entry is
  // noticed.
  auto name = [](int i) { return u"n" + std::u16string(1, static_cast<char16_t>(u'a' + i)); };
  std::vector<ArrayCase> cases = {
      {"children",
       [&](int i) {
         // The temporary component is destroyed at the end of this statement. The name has to go
         // to the returned record, which is the copy held by the parent.
         VEKXmlComponent* added = Access::AddChild(*c, Component(Access::NewComponent()).get());
         ASSERT_NE(added, nullptr);
         Access::SetPartNumber(*added, Text(name(i)));
       },
       [&] { return Access::ChildCapacity(*c); },
       [&] {
         std::vector<std::u16string> out;
         for (VEKXmlComponent* child : Children(c.get())) out.push_back(PartNumber(child));
         return out;
       }},
      {"instance attributes",
       [&](int i) {
         ASSERT_EQ(Access::AddInstAttribute(*c, Text(name(i)), Text(u"v"), nullptr), S_OK);
       },
       [&] { return Access::InstAttributeCapacity(*c); },
       [&] {
         std::vector<std::u16string> out;
         for (const Triple& t : InstAttributes(c.get())) out.push_back(t.name);
         return out;
       }},
      {"document attributes",
       [&](int i) {
         ASSERT_EQ(Access::AddAttribute(*d, Text(name(i)), Text(u"v"), nullptr), S_OK);
       },
       [&] { return Access::AttributeCapacity(*d); },
       [&] {
         VEKXmlAttribute** array = nullptr;
         int count = 0;
         std::vector<std::u16string> out;
         if (d->GetAttributes(array, count) == S_OK) {
           for (int i = 0; i < count; ++i) out.push_back(Read(array[i]).name);
         }
         return out;
       }},
  };
  for (const ArrayCase& k : cases) {
    SCOPED_TRACE(k.what);
    // Nothing is reserved before the first addition.
    EXPECT_EQ(k.capacity(), 0);
    std::vector<std::u16string> expected;
    // The 21 additions cross each boundary: the 1st gives capacity 10, the 10th still fits, the
    // 11th gives 20 and the 21st gives 30.
    for (int i = 0; i < 21; ++i) {
      k.add(i);
      expected.push_back(name(i));
      if (i == 0 || i == 9) {
        EXPECT_EQ(k.capacity(), 10);
      }
      if (i == 10) {
        EXPECT_EQ(k.capacity(), 20);
        // Compared straight after the array has moved from 10 to 20 slots, when entries could get
        // lost.
        EXPECT_EQ(k.entries(), expected);
      }
    }
    EXPECT_EQ(k.capacity(), 30);
    EXPECT_EQ(k.entries(), expected);
  }
}

// Empty texts are held as null; refused texts keep the old value.
TEST(XmlRecords, EmptyTextsAreHeldAsNull) {
  Component c(Access::NewComponent());
  // An empty name or value is accepted and held as null, while a null pointer for either is
  // refused below. The type may be empty or null.
  EXPECT_EQ(Access::AddInstAttribute(*c, Text(u""), Text(u"value"), Text(u"String")), S_OK);
  EXPECT_EQ(Access::AddInstAttribute(*c, Text(u"name"), Text(u""), nullptr), S_OK);
  EXPECT_EQ(Access::AddInstAttribute(*c, Text(u"name"), Text(u"value"), Text(u"")), S_OK);
  EXPECT_EQ(Access::AddInstAttribute(*c, nullptr, Text(u"value"), nullptr), E_FAIL);
  EXPECT_EQ(Access::AddInstAttribute(*c, Text(u"name"), nullptr, nullptr), E_FAIL);
  std::vector<Triple> expected = {{u"<null>", u"value", u"String"},
                                  {u"name", u"<null>", u"<null>"},
                                  {u"name", u"value", u"<null>"}};
  // Three entries from five calls: the two refused ones added nothing.
  EXPECT_EQ(InstAttributes(c.get()), expected);
  // A copy leaves out the attributes whose name or value is null.
  Component copy(Access::CopyOf(*c));
  // The first entry has a null name and the second a null value, so only the third reaches the
  // copy.
  EXPECT_EQ(InstAttributes(copy.get()), (std::vector<Triple>{{u"name", u"value", u"<null>"}}));

  ASSERT_EQ(Access::SetPartNumber(*c, Text(u"Bolt")), S_OK);
  // Unlike attribute texts, a part number refuses an empty text as well as a null one, and "Bolt"
  // stays.
  EXPECT_EQ(Access::SetPartNumber(*c, Text(u"")), E_FAIL);
  EXPECT_EQ(Access::SetPartNumber(*c, nullptr), E_FAIL);
  EXPECT_EQ(PartNumber(c.get()), u"Bolt");

  Document d(Access::NewDocument());
  ASSERT_EQ(Access::SetStorageName(*d, Text(u"/a/b.part")), S_OK);
  EXPECT_EQ(Access::SetStorageName(*d, Text(u"")), E_FAIL);
  unsigned short* text = nullptr;
  ASSERT_EQ(d->GetStorageName(text), S_OK);
  EXPECT_EQ(Str(text), u"/a/b.part");

  EXPECT_EQ(Access::SetPosition(*c, nullptr), E_FAIL);
  EXPECT_EQ(Access::SetDocument(*c, nullptr), E_FAIL);
  EXPECT_EQ(Access::AddChild(*c, nullptr), nullptr);
  EXPECT_TRUE(Children(c.get()).empty());
}

TEST(XmlRecords, CopyIsDeepAndSharesTheDocument) {
  Document doc(Access::NewDocument());
  Component source(Access::NewComponent());
  Access::SetPartNumber(*source, Text(u"Top"));
  // The component only refers to the document, which this test keeps owning. Since doc is declared
  // first it is destroyed last, after the components that point to it.
  Access::SetDocument(*source, doc.get());
  Access::AddInstAttribute(*source, Text(u"Mass"), Text(u"3"), Text(u"Real"));
  Component childTemplate(Access::NewComponent());
  Access::SetPartNumber(*childTemplate, Text(u"Child"));
  VEKXmlComponent* stored = Access::AddChild(*source, childTemplate.get());
  ASSERT_NE(stored, nullptr);
  EXPECT_NE(stored, childTemplate.get());
  // The argument stays the caller's: later changes do not reach the tree.
  Access::SetPartNumber(*childTemplate, Text(u"Changed"));
  EXPECT_EQ(PartNumber(stored), u"Child");
  // Differs from the identity a new component starts with, so a copy that skipped the position
  // would fail the comparison.
  const double moved[12] = {0, 1, 0, -1, 0, 0, 0, 0, 1, 5, 6, 7};
  Access::SetPosition(*stored, moved);

  Component copy(Access::CopyOf(*source));
  // Both levels of the source change after the copy is made; the copy must still read "Top" and
  // "Child".
  Access::SetPartNumber(*source, Text(u"Renamed"));
  Access::SetPartNumber(*stored, Text(u"Renamed"));
  EXPECT_EQ(PartNumber(copy.get()), u"Top");
  EXPECT_EQ(InstAttributes(copy.get()), (std::vector<Triple>{{u"Mass", u"3", u"Real"}}));
  VEKXmlDocument* shared = nullptr;
  ASSERT_EQ(copy->GetDocument(shared), S_OK);
  EXPECT_EQ(shared, doc.get());
  ASSERT_EQ(Children(copy.get()).size(), 1u);
  VEKXmlComponent* copiedChild = Children(copy.get())[0];
  EXPECT_NE(copiedChild, stored);
  EXPECT_EQ(PartNumber(copiedChild), u"Child");
  double* position = nullptr;
  ASSERT_EQ(copiedChild->GetPosition(position), S_OK);
  EXPECT_EQ(std::vector<double>(position, position + 12), std::vector<double>(moved, moved + 12));

  // Assignment is a deep copy too: the target outlives its source.
  Component assigned(Access::NewComponent());
  Access::Assign(*assigned, *copy);
  // Destroying the source first means the reads below can succeed only on data the target holds
  // itself.
  copy.reset();
  EXPECT_EQ(PartNumber(assigned.get()), u"Top");
  ASSERT_EQ(Children(assigned.get()).size(), 1u);
  EXPECT_EQ(PartNumber(Children(assigned.get())[0]), u"Child");
  // Assigning a part of the tree to its own root.
  Access::Assign(*assigned, *Children(assigned.get())[0]);
  // The assigned source lay inside the target's own children, so it had to be read before they
  // were freed. The root ends up as the childless "Child".
  EXPECT_EQ(PartNumber(assigned.get()), u"Child");
  EXPECT_TRUE(Children(assigned.get()).empty());
}

TEST(XmlRecords, AttributeAndDocumentCopiesOwnTheirTexts) {
  Attribute a(Access::NewAttribute());
  Access::SetName(*a, Text(u"Name"));
  Access::SetValue(*a, Text(u"a>b<c&d\"e"));
  Attribute copy(Access::CopyOf(*a));
  Attribute assigned(Access::NewAttribute());
  // The source has no type, so assignment must clear this one; the target reads as null
  // afterwards, not "Old".
  Access::SetType(*assigned, Text(u"Old"));
  Access::Assign(*assigned, *a);
  a.reset();
  EXPECT_EQ(Read(copy.get()), (Triple{u"Name", u"a>b<c&d\"e", u"<null>"}));
  EXPECT_EQ(Read(assigned.get()), (Triple{u"Name", u"a>b<c&d\"e", u"<null>"}));

  Document d(Access::NewDocument());
  Access::SetStorageName(*d, Text(u"/x.part"));
  Access::AddAttribute(*d, Text(u"Colour"), Text(u"Red"), Text(u"String"));
  Document dcopy(Access::CopyOf(*d));
  Document dassigned(Access::NewDocument());
  Access::Assign(*dassigned, *d);
  // Both document copies are read after their source is gone, so texts and attribute array must be
  // their own.
  d.reset();
  for (const VEKXmlDocument* doc : {dcopy.get(), dassigned.get()}) {
    unsigned short* text = nullptr;
    ASSERT_EQ(doc->GetStorageName(text), S_OK);
    EXPECT_EQ(Str(text), u"/x.part");
    VEKXmlAttribute** array = nullptr;
    int count = 0;
    ASSERT_EQ(doc->GetAttributes(array, count), S_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(Read(array[0]), (Triple{u"Colour", u"Red", u"String"}));
  }
}

// A chain of 100,000 levels is copied, assigned and destroyed without
// running out of stack.
TEST(XmlRecords, DeepTreesAreCopiedAndDestroyedWithoutRecursion) {
  constexpr int kDepth = 100000;
  Component root(Access::NewComponent());
  Component blank(Access::NewComponent());
  VEKXmlComponent* tip = root.get();
  for (int i = 0; i < kDepth; ++i) {
    // The argument is always the childless blank, so each step copies one record. Continuing from
    // the returned copy makes the chain one level deeper.
    tip = Access::AddChild(*tip, blank.get());
    ASSERT_NE(tip, nullptr);
  }
  // Only the last record is named, so finding this text later shows that the walk reached the true
  // end.
  Access::SetPartNumber(*tip, Text(u"Deepest"));

  Component copy(Access::CopyOf(*root));
  Component assigned(Access::NewComponent());
  Access::Assign(*assigned, *root);
  // Destroys the first deep chain before the other two are read; those are destroyed when the test
  // ends.
  root.reset();
  for (const VEKXmlComponent* c : {copy.get(), assigned.get()}) {
    int depth = 0;
    while (true) {
      std::vector<VEKXmlComponent*> children = Children(c);
      // Depth counts the steps down, so the chain of 100,001 records, root included, gives
      // 100,000.
      if (children.empty()) break;
      ASSERT_EQ(children.size(), 1u);
      c = children[0];
      ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(PartNumber(c), u"Deepest");
  }
}

}  // namespace
