// The E-BOM reader through LoadFile: one fixture per rule group, the root
// version, fatal errors, diagnostics and the numeric locale.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "VEKFileServices.h"
#include "VEKImportTestSupport.h"
#include "VEKLoopbackListener.h"

using namespace importtest;

namespace {

LoaderPtr Load(const std::string& path, bool expectOk = true) {
  LoaderPtr l = NewLoader();
  EXPECT_EQ(l->LoadFile(U(path)), expectOk) << path;
  return l;
}

std::string Text(bool (VEKPexDocument::*get)(VEKUnicodeString&) const, const VEKPexDocument* d) {
  VEKUnicodeString s;
  (d->*get)(s);
  return U8(s);
}

TEST(ReaderTest, Documents) {
  LoaderPtr l = Load(Fixture("documents.xml"));
  VEKPexDocumentList* docs = nullptr;
  l->GetDocumentList(&docs);
  std::vector<VEKPexDocument*> all = Entries<VEKPexDocument>(docs);
  std::vector<std::string> ids;
  for (VEKPexDocument* d : all) ids.push_back(IdOf(d));
  // Link targets are created where the link is read, before their own element.
  EXPECT_EQ(ids, (std::vector<std::string>{"/p/top.asm", "/p/bolt.prt", "/p/nut.prt", "/p/bolt.model"}));
  VEKPexDocument *top = all[0], *bolt = all[1], *nut = all[2], *model = all[3];

  EXPECT_EQ(Text(&VEKPexDocument::GetName, top), "top");
  EXPECT_EQ(Text(&VEKPexDocument::GetType, top), "Assembly");
  EXPECT_EQ(Text(&VEKPexDocument::GetFilePath, top), "/p/top.asm");
  EXPECT_EQ(Text(&VEKPexDocument::GetSourceUuid, bolt), "bolt.prt;A;B");
  // A "DocLink" in "PointsTo" or directly in "Document" is a PointsTo link;
  // one without an Id is ignored.
  VEKPexDocumentList* points = nullptr;
  top->GetPointsToList(&points);
  EXPECT_EQ(Entries<VEKPexDocument>(points), (std::vector<VEKPexDocument*>{bolt, bolt, nut}));
  // The forward-created document is filled by its own element later.
  EXPECT_EQ(Text(&VEKPexDocument::GetName, nut), "nut");
  EXPECT_EQ(Text(&VEKPexDocument::GetFilePath, nut), "/p/nut.prt");
  // The IssuedFrom target keeps the link's Type and nothing else.
  VEKPexDocument* source = nullptr;
  ASSERT_TRUE(bolt->GetIssuedFrom(&source));
  EXPECT_EQ(source, model);
  EXPECT_EQ(Text(&VEKPexDocument::GetType, model), "model");
  EXPECT_EQ(Text(&VEKPexDocument::GetName, model), "");

  // Attributes only inside IssuedFrom, always of Type "String".
  VEKPexAttributeList* attrs = nullptr;
  EXPECT_FALSE(top->GetAttributes(&attrs));
  ASSERT_TRUE(bolt->GetAttributes(&attrs));
  EXPECT_EQ(AttributesOf(attrs),
            (std::vector<Attr>{{"Revision", "B", "String"}, {"Größe", "M8 – „fein“", "String"}}));

  // An "Exposition" directly under the root marks the latest document; before
  // any document it does nothing.
  EXPECT_FALSE(top->IsExposition());
  EXPECT_FALSE(bolt->IsExposition());
  EXPECT_TRUE(nut->IsExposition());
}

TEST(ReaderTest, ProductStructure) {
  LoaderPtr l = Load(Fixture("structure.xml"));
  VEKPexDocument* doc = l->LookupDocument(U("/p/Gehäuse.asm"));
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(doc->IsExposition());

  VEKPexComponent* root = l->GetRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(IdOf(root), "Gehäuse.1");
  VEKPexReference* rootRef = ReferenceOf(root);
  ASSERT_NE(rootRef, nullptr);
  EXPECT_EQ(U8(*rootRef->GetIdentifier()), "Gehäuse.1");
  EXPECT_EQ(U8(*rootRef->GetName()), "Gehäuse");
  // The top product's attributes and rep stand directly under "Root".
  VEKPexAttributeList* attrs = nullptr;
  ASSERT_TRUE(rootRef->GetAttributes(&attrs));
  EXPECT_EQ(AttributesOf(attrs), (std::vector<Attr>{{"Werkstoff", "Stahl \"S235\" & Ø 12", "String"}}));
  VEKPexRepList* reps = nullptr;
  ASSERT_TRUE(rootRef->GetReps(&reps));
  reps->ResetCursor();
  VEKPexRep* rep = nullptr;
  ASSERT_TRUE(reps->Next(&rep));
  EXPECT_EQ(U8(*rep->GetName()), "ORIGINAL_DATA");
  ASSERT_NE(rep->GetShape(), nullptr);
  EXPECT_EQ(U8(*rep->GetShape()->GetId()), "/p/Gehäuse.asm");
  EXPECT_EQ(l->LookupDocument(*rep->GetShape()->GetId()), doc);

  std::vector<VEKPexComponent*> top = Children(root);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(IdOf(top[0]) + " " + IdOf(top[1]) + " " + IdOf(top[2]), "Sub.1 Sub.2 Deckel.1");
  EXPECT_EQ(ReferenceOf(top[0]), ReferenceOf(top[1]));
  EXPECT_EQ(l->LookupReference(U("Sub")), ReferenceOf(top[0]));

  // "Bolt.1" under Sub.1 and under Sub.2 are two components, each with its
  // own name, reference and children; the one nested in the second is a
  // third one, so the tree has no cycle.
  std::vector<VEKPexComponent*> under1 = Children(top[0]), under2 = Children(top[1]);
  ASSERT_EQ(under1.size(), 1u);
  ASSERT_EQ(under2.size(), 1u);
  EXPECT_NE(under1[0], under2[0]);
  EXPECT_EQ(NameOf(under1[0]), "Bolt under Sub.1");
  EXPECT_EQ(NameOf(under2[0]), "Bolt under Sub.2");
  EXPECT_TRUE(Children(under1[0]).empty());
  std::vector<VEKPexComponent*> nested = Children(under2[0]);
  ASSERT_EQ(nested.size(), 1u);
  EXPECT_NE(nested[0], under2[0]);
  EXPECT_EQ(NameOf(nested[0]), "Bolt nested");
  EXPECT_EQ(ReferenceOf(nested[0]), nullptr);
  // The lookup still gives the first of the Identifier.
  EXPECT_EQ(l->LookupComponent(U("Bolt.1")), under1[0]);
  VEKPexComponentList* comps = nullptr;
  l->GetComponentList(&comps);
  EXPECT_EQ(comps->GetCount(), 7);

  VEKPexReference* bolt = ReferenceOf(under1[0]);
  ASSERT_NE(bolt, nullptr);
  EXPECT_EQ(U8(*bolt->GetName()), "Bolt M8");  // named by its later "Reference"
  EXPECT_EQ(bolt->GetRepCount(), 1);
  VEKPexReference* sub = ReferenceOf(top[0]);
  ASSERT_TRUE(sub->GetAttributes(&attrs));
  EXPECT_EQ(AttributesOf(attrs), (std::vector<Attr>{{"Mass", "1.5", "Double"}}));

  // A RefLink Id beyond ASCII finds the reference of the same Identifier; a
  // "Rep" after its "Reference" ended still goes to it; an "Attribute" outside
  // any "Reference" goes nowhere.
  VEKPexReference* deckel = ReferenceOf(top[2]);
  ASSERT_NE(deckel, nullptr);
  EXPECT_EQ(U8(*deckel->GetIdentifier()), "Gehäusedeckel");
  EXPECT_EQ(deckel->GetRepCount(), 1);
  EXPECT_EQ(deckel->GetAttributeCount(), 0);
  VEKPexReferenceList* refs = nullptr;
  l->GetReferenceList(&refs);
  EXPECT_EQ(refs->GetCount(), 4);
}

TEST(ReaderTest, Positions) {
  LoaderPtr l = Load(Fixture("positions.xml"));
  std::vector<VEKPexComponent*> c = Children(l->GetRoot());
  ASSERT_EQ(c.size(), 6u);
  const char* fullTexts[12] = {"0.100000000000000",      "-0.500000000000000", "0.333333333333333",
                               "123456.789012345678000", "1.000000000000000",  "0.000000000000000",
                               "-0.000000000000000",     "0.707106781186548",  "2.000000000000000",
                               "-1234.567890123456000",  "0.000000000000001",  "99999999999.999984741210938"};
  std::vector<double> full = PositionOf(c[0]);
  for (int i = 0; i < 12; ++i) {
    double expected = std::strtod(fullTexts[i], nullptr);
    EXPECT_EQ(std::memcmp(&full[i], &expected, sizeof(double)), 0) << "entry " << i;
  }
  using P = std::vector<double>;
  EXPECT_EQ(PositionOf(c[1]), (P{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));      // no Position
  EXPECT_EQ(PositionOf(c[2]), (P{1, 0, 0, 0, 5, 0, 0, 0, 1, 1, 0, 3}));      // by name
  EXPECT_EQ(PositionOf(c[3]), (P{2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0}));      // nine values
  EXPECT_EQ(PositionOf(c[4]), (P{1, 0, 0, 4.25, 1.25, 0.5, 7.5, 0, 1, 7, 1000, 0}));  // unreadable ones
  EXPECT_EQ(PositionOf(c[5]), (P{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));   // unaffected
}

TEST(ReaderTest, PositionsDoNotCarryOverToLaterFilesOrLoaders) {
  // A broken Position in one load must not shift the next one.
  LoaderPtr first = Load(Fixture("positions.xml"));
  LoaderPtr second = Load(Fixture("positions.xml"));
  EXPECT_EQ(PositionOf(Children(second->GetRoot())[5]), PositionOf(Children(first->GetRoot())[5]));
  EXPECT_EQ(PositionOf(Children(second->GetRoot())[3]), (std::vector<double>{2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0}));
}

TEST(ReaderTest, TechnologicalObjects) {
  LoaderPtr l = Load(Fixture("techobjects.xml"));
  VEKPexDocumentList* objects = nullptr;
  l->GetAppObjectList(&objects);
  std::vector<VEKPexAppObject*> all = Entries<VEKPexAppObject>(objects);
  ASSERT_EQ(all.size(), 1u);  // the repeated Identifier finds the first
  VEKPexAppObject* o = all[0];
  VEKUnicodeString s, t;
  o->GetName(s);
  EXPECT_EQ(U8(s), "Achse ä");
  o->GetApplication(s);
  EXPECT_EQ(U8(s), "VEKTarnexCoorSys");

  VEKPexDataList* data = nullptr;
  o->GetDataList(&data);
  std::vector<std::string> values;
  for (VEKPexData* d : Entries<VEKPexData>(data)) {
    d->GetValues(s, t);
    values.push_back(U8(t) + "=" + U8(s));
  }
  EXPECT_EQ(values, (std::vector<std::string>{"VEKTarnexVersion=0.2", "Extra=x"}));

  VEKPexObjectLink* owner = nullptr;
  o->GetOwner(&owner);
  ASSERT_NE(owner, nullptr);
  owner->GetRelativeId(s);
  EXPECT_EQ(U8(s), "rel");

  VEKPexAttributeList* attrs = nullptr;
  o->GetAttributes(&attrs);
  // An "Attribute" inside a "PtdLink" belongs to its technological object;
  // one after the object ended belongs to nothing.
  EXPECT_EQ(AttributesOf(attrs),
            (std::vector<Attr>{{"InLink", "v", "String"}, {"offset", "2.500000", "Double"}}));

  VEKPexReferenceList* links = nullptr;
  o->GetPtdLinks(&links);
  std::vector<VEKPexPtdLink*> ptd = Entries<VEKPexPtdLink>(links);
  ASSERT_EQ(ptd.size(), 2u);
  ptd[0]->GetName(s);
  EXPECT_EQ(U8(s), "first");
  VEKPexObjectLink* docLink = nullptr;
  ASSERT_TRUE(ptd[0]->GetDocLink(&docLink));
  docLink->GetId(s);
  EXPECT_EQ(U8(s), "/p/a.prt");
  docLink->GetSourceId(s);
  EXPECT_EQ(U8(s), "s");
  VEKPexPointedObject* pointed = nullptr;
  ASSERT_TRUE(ptd[0]->GetPointedObject(&pointed));
  pointed->GetId(s);
  EXPECT_EQ(U8(s), "face1");
  VEKPexData* one = nullptr;
  ASSERT_TRUE(ptd[0]->GetData(&one));
  one->GetValues(s, t);
  EXPECT_EQ(U8(s), "d2");  // the second replaces the first
  EXPECT_FALSE(ptd[1]->GetPointedObject(&pointed));
  EXPECT_EQ(pointed, nullptr);
  // A "DocLink" inside an AppObject is never a document link.
  VEKPexDocumentList* docs = nullptr;
  l->GetDocumentList(&docs);
  EXPECT_EQ(docs->GetCount(), 0);
}

class LoadErrorTest : public ScratchTest {};
class ReaderFileTest : public ScratchTest {};

// Value texts far longer than the reader keeps room for, and the short and
// empty ones after them, are read whole (an unreadable one keeps its default).
TEST_F(ReaderFileTest, LongValueTexts) {
  const std::string pad(6000, ' ');
  const std::string digits = "1." + std::string(5000, '0') + "5";
  LoaderPtr l = Load(Write("long.xml", "<E-BOM Version=\"0.2\"><Structure><Root Identifier=\"R\" Name=\"R\">"
                                       "<Child Identifier=\"a\" Name=\"a\"><Position><V1>" +
                                           pad + "2.5" + pad + "</V1><V2>" + digits + "</V2><V3>" + pad +
                                           "x</V3><V4>0.25</V4><V5>" + pad + "</V5><V6></V6><T1>-3</T1>"
                                           "</Position></Child></Root></Structure></E-BOM>"));
  std::vector<VEKPexComponent*> c = Children(l->GetRoot());
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(PositionOf(c[0]), (std::vector<double>{2.5, std::strtod(digits.c_str(), nullptr), 0, 0.25, 1, 0, 0, 0, 1,
                                                   -3, 0, 0}));
}

// Each component gets the reference its last "RefLink" names, found or made
// in file order, whatever follows the link: a "Reference" of the same
// Identifier, another link, the end of a truncated file. Identifiers of 10
// and 11 units, looked up twice, find the one reference each.
TEST_F(ReaderFileTest, RefLinksInFileOrder) {
  struct Case {
    const char* structure;  // inside "Root"
    bool loads;
    const char* expected;  // per component: Identifier, reference Identifier and name (the
                           // Root has a reference of its own)
    const char* references;  // in the registry's order
  };
  const Case cases[] = {
      {"<Child Identifier=\"a\" Name=\"a\"><RefLink Id=\"X\"/><Reference Identifier=\"Y\" Name=\"y\"/>"
       "<Reference Identifier=\"X\" Name=\"n\"/></Child>",
       true, "R:R(R) a:X(n)", "R X Y"},
      {"<Child Identifier=\"a\" Name=\"a\"><RefLink Id=\"X\"/><RefLink Id=\"Y\"></RefLink></Child>"
       "<Child Identifier=\"b\" Name=\"b\"><RefLink Id=\"X\"/></Child>",
       true, "R:R(R) a:Y() b:X()", "R X Y"},
      {"<Child Identifier=\"a\" Name=\"a\"><RefLink/></Child>", true, "R:R(R) a:()", "R "},
      {"<Child Identifier=\"a\" Name=\"a\"><RefLink Id=\"0123456789\"/></Child>"
       "<Child Identifier=\"b\" Name=\"b\"><RefLink Id=\"0123456789A\"/></Child>"
       "<Child Identifier=\"c\" Name=\"c\"><RefLink Id=\"0123456789\"/></Child>"
       "<Child Identifier=\"d\" Name=\"d\"><RefLink Id=\"0123456789A\"/></Child>",
       true, "R:R(R) a:0123456789() b:0123456789A() c:0123456789() d:0123456789A()",
       "R 0123456789 0123456789A"},
      {"<Child Identifier=\"a\" Name=\"a\"><RefLink Id=\"X\"/></Chi", false, "R:R(R) a:X()", "R X"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("<E-BOM Version=\"0.2\"><Structure><Root Identifier=\"R\" Name=\"R\">") +
                             c.structure + (c.loads ? "</Root></Structure></E-BOM>" : "");
    LoaderPtr l = Load(Write("links.xml", text), c.loads);
    VEKPexComponentList* comps = nullptr;
    l->GetComponentList(&comps);
    std::string got;
    for (VEKPexComponent* component : Entries<VEKPexComponent>(comps)) {
      if (!got.empty()) got += " ";
      got += IdOf(component) + ":";
      VEKPexReference* r = ReferenceOf(component);
      got += r ? U8(*r->GetIdentifier()) + "(" + U8(*r->GetName()) + ")" : "-";
    }
    EXPECT_EQ(got, c.expected) << c.structure;
    VEKPexReferenceList* refs = nullptr;
    l->GetReferenceList(&refs);
    std::string order;
    for (VEKPexReference* r : Entries<VEKPexReference>(refs)) order += (order.empty() ? "" : " ") + U8(*r->GetIdentifier());
    EXPECT_EQ(order, c.references) << c.structure;
  }
}

// Without a "Root", a top-level "Child" has no parent and the loader no root;
// "Child" elements inside it are still its children.
TEST_F(ReaderFileTest, ChildrenWithoutRoot) {
  LoaderPtr l = Load(Write("noroot.xml",
                           "<E-BOM Version=\"0.2\"><Structure><Child Identifier=\"a\" Name=\"a\">"
                           "<Child Identifier=\"b\" Name=\"b\"/></Child><Child Identifier=\"c\" Name=\"c\"/>"
                           "</Structure></E-BOM>"));
  EXPECT_EQ(l->GetRoot(), nullptr);
  VEKPexComponentList* comps = nullptr;
  l->GetComponentList(&comps);
  std::vector<VEKPexComponent*> all = Entries<VEKPexComponent>(comps);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(Children(all[0]), (std::vector<VEKPexComponent*>{all[1]}));
  EXPECT_TRUE(Children(all[2]).empty());
}

TEST_F(LoadErrorTest, RefusedVersionLeavesTheModelEmpty) {
  struct Case {
    const char* content;
    int error;
  };
  const Case cases[] = {
      {"<E-BOM Version=\"0.1\"><Document Identifier=\"a\"/></E-BOM>", 1},
      {"<E-BOM><Document Identifier=\"a\"/></E-BOM>", 1},
      {"<E-BOM Version=\"0.2 \"><Document Identifier=\"a\"/></E-BOM>", 1},
      {"<E-BOM Version=\"0.1\"><Document Identifier=\"a\"/>", 1},  // the first error stays
  };
  for (const Case& c : cases) {
    LoaderPtr l = Load(Write("v.xml", c.content), false);
    EXPECT_EQ(l->GetLoadError(), c.error) << c.content;
    VEKPexDocumentList* docs = nullptr;
    l->GetDocumentList(&docs);
    EXPECT_EQ(docs->GetCount(), 0) << c.content;
  }
  LoaderPtr l = Load(Fixture("version-0.1.xml"), false);
  EXPECT_EQ(l->GetLoadError(), 1);
}

TEST_F(LoadErrorTest, UnreadableFilesRecordParseFailure) {
  struct Case {
    const char* what;
    std::string content;
  };
  const Case cases[] = {
      {"truncated", "<E-BOM Version=\"0.2\"><Document Identifier=\"kept\"/><Doc"},
      {"garbage", std::string("\x01\xff\xfe garbage <<< &&", 17)},
      {"empty", ""},
      {"two roots", "<E-BOM Version=\"0.2\"/><E-BOM Version=\"0.2\"/>"},
      {"bad encoding", "<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><E-BOM Version=\"0.2\"/>"},
      {"invalid UTF-8", "<E-BOM Version=\"0.2\"><Document Identifier=\"\xc3\x28\"/></E-BOM>"},
      {"external entity",
       "<!DOCTYPE E-BOM [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><E-BOM Version=\"0.2\">"
       "<Document Identifier=\"&x;\"/></E-BOM>"},
      {"entity bomb",
       "<!DOCTYPE E-BOM [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
       "<E-BOM Version=\"0.2\"><Document Identifier=\"&d;&d;&d;&d;\"/></E-BOM>"},
  };
  for (const Case& c : cases) {
    LoaderPtr l = Load(Write("bad.xml", c.content), false);
    EXPECT_EQ(l->GetLoadError(), 2) << c.what;
  }
  LoaderPtr missing = Load(dir + "/no-such-file.xml", false);
  EXPECT_EQ(missing->GetLoadError(), 2);
  LoaderPtr directory = Load(dir, false);
  EXPECT_EQ(directory->GetLoadError(), 2);
  // What was read before the error stays.
  LoaderPtr partial = Load(Write("bad.xml", cases[0].content), false);
  EXPECT_NE(partial->LookupDocument(U("kept")), nullptr);
}

TEST_F(LoadErrorTest, ErrorsAreNeverClearedAndEmptyPathReadsNothing) {
  LoaderPtr l = NewLoader();
  EXPECT_TRUE(l->LoadFile(U("")));
  EXPECT_EQ(l->GetRoot(), nullptr);
  EXPECT_FALSE(l->LoadFile(U(Write("bad.xml", "<E-BOM"))));
  EXPECT_FALSE(l->LoadFile(U(Fixture("structure.xml"))));
  EXPECT_EQ(l->GetLoadError(), 2);
  EXPECT_NE(l->GetRoot(), nullptr);  // the second file was still read
}

TEST_F(LoadErrorTest, SecondLoadAddsToTheModel) {
  LoaderPtr l = NewLoader();
  EXPECT_TRUE(l->LoadFile(U(Fixture("documents.xml"))));
  EXPECT_TRUE(l->LoadFile(U(Fixture("techobjects.xml"))));
  VEKPexDocumentList* docs = nullptr;
  l->GetDocumentList(&docs);
  EXPECT_EQ(docs->GetCount(), 4);
  EXPECT_NE(l->LookupAppObject(U("CS.1")), nullptr);
}

// The path is a local file path: a URL given as path is never fetched.
TEST_F(LoadErrorTest, UrlPathsOpenNoConnection) {
  VEKLoopbackListener listener;
  ASSERT_TRUE(listener.Listening());
  std::string url = listener.Url("/x.xml");
  LoaderPtr l = Load(url, false);
  EXPECT_EQ(l->GetLoadError(), 2);
  EXPECT_FALSE(listener.SomebodyConnected()) << "the loader connected to " << url;
}

// A relative path while the current directory no longer exists cannot be
// opened: load error 2, and the diagnostic says so.
TEST_F(LoadErrorTest, RelativePathInRemovedDirectoryRecordsParseFailure) {
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  std::string gone = dir + "/gone";
  ASSERT_EQ(::mkdir(gone.c_str(), 0700), 0);
  ASSERT_EQ(::chdir(gone.c_str()), 0);
  ASSERT_EQ(::rmdir(gone.c_str()), 0);
  VEKSetDevelopmentStage(0);
  testing::internal::CaptureStdout();
  LoaderPtr l = Load("relative.xml", false);
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(::chdir(cwd), 0);
  EXPECT_EQ(l->GetLoadError(), 2);
  EXPECT_EQ(l->GetLoadDiagnostic().reason, VEKLoadCannotOpen) << out;
}

// Restores the host's development mode at the end of a test.
struct DevelopmentStage {
  explicit DevelopmentStage(int on) { VEKSetDevelopmentStage(on); }
  ~DevelopmentStage() { VEKSetDevelopmentStage(0); }
};

TEST_F(LoadErrorTest, DiagnosticsOnlyInDevelopmentMode) {
  std::string bad = Write("bad.xml", "<E-BOM Version=\"0.2\">\n  <Document Identifier=\"a\">\n</E-BOM>\n");
  {
    DevelopmentStage off(0);
    testing::internal::CaptureStdout();
    LoaderPtr l = Load(bad, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(l->GetLoadError(), 2);  // whatever the mode
  }
  {
    DevelopmentStage on(1);
    testing::internal::CaptureStdout();
    LoaderPtr l = Load(bad, false);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("Fatal Error : ", 0), 0u) << out;
    EXPECT_NE(out.find("\n\tLine : 3 - Column : "), std::string::npos) << out;
    EXPECT_EQ(l->GetLoadError(), 2);
  }
  {
    DevelopmentStage on(1);
    testing::internal::CaptureStdout();
    Load(Fixture("structure.xml"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // nothing for a good file
  }
}

TEST_F(LoadErrorTest, NumericLocaleIsRestored) {
  std::string before = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "C.UTF-8"), nullptr);
  Load(Fixture("positions.xml"));
  Load(Write("bad.xml", "<E-BOM"), false);
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C.UTF-8");
  std::setlocale(LC_NUMERIC, before.c_str());
}

}  // namespace
