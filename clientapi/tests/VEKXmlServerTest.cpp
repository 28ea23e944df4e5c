#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VEKTestFiles.h"
#include "VEKXmlClientTreeTestSupport.h"
#include "VEKXmlServer.h"

namespace {

using namespace vekclienttest;

// The shared server for one test; every reference taken is released.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server = VEKXmlServer::GetCurrentServer();
    ASSERT_NE(server, nullptr);
  }
  void TearDown() override {
    if (server) {
      EXPECT_EQ(server->Release(), 0);
    }
  }
  HRESULT Load(const std::string& path) { return server->LoadXmlFile(Units(path).data()); }
  // Loads a file's text through a temporary file, removed after the load.
  HRESULT LoadText(const std::string& text) {
    const VEKScratchDir scratch("ebom-server");
    const std::string path = scratch / "text.xml";
    return VEKWriteWholeFile(path, text) ? Load(path) : E_FAIL;
  }
  VEKXmlComponent* Root() {
    VEKXmlComponent* root = nullptr;
    return server->GetRootComponent(root) == S_OK ? root : nullptr;
  }
  VEKXmlServer* server = nullptr;
};

const std::string kData = EBOM_TEST_DATA_DIR;

TEST(XmlServerShared, ReferenceCountDecidesTheServersLife) {
  VEKXmlServer* first = VEKXmlServer::GetCurrentServer();
  VEKXmlServer* second = VEKXmlServer::GetCurrentServer();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  ASSERT_EQ(first->LoadXmlFile(Units(kData + "/assembly.xml").data()), S_OK);
  EXPECT_EQ(second->Release(), 1);
  EXPECT_EQ(first->Release(), 0);

  VEKXmlServer* fresh = VEKXmlServer::GetCurrentServer();
  ASSERT_NE(fresh, nullptr);
  VEKXmlComponent* root = reinterpret_cast<VEKXmlComponent*>(1);
  EXPECT_EQ(fresh->GetRootComponent(root), E_FAIL);  // a new, empty server
  EXPECT_EQ(root, reinterpret_cast<VEKXmlComponent*>(1));
  EXPECT_EQ(fresh->Release(), 0);
}

TEST_F(ServerTest, CopiesTheTreeWithOneDocumentPerStorageName) {
  ASSERT_EQ(Load(kData + "/assembly.xml"), S_OK);
  VEKXmlComponent* root = Root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Describe(root),
            "Top @/p/top.asm\n"
            " Bolt.1 @/p/bolt.part\n"
            " Bolt.2 @/p/bolt.part\n"
            " Washer.1 @/p/bolt.part\n"
            " Loose.1\n"
            " <no part number> @/p/bolt.part\n"
            " Sub.1 @/p/sub.asm\n"
            "  Nut.1 @/p/nut.part\n");

  std::vector<VEKXmlComponent*> children = Children(root);
  ASSERT_EQ(children.size(), 6u);
  EXPECT_EQ(Position(root), Identity());
  EXPECT_EQ(Position(children[0]), Identity());
  EXPECT_EQ(Position(children[1]),
            (std::vector<double>{0, -1, 0, 1, 0, 0, 0, 0, 1, 10.5, -2.25, 0.125}));
  EXPECT_EQ(Position(children[5]), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1, 100, 0, 0}));

  // The part used three times and the washer that shares its document: one
  // document, each reference's attributes once.
  VEKXmlDocument* bolt = DocumentOf(children[0]);
  ASSERT_NE(bolt, nullptr);
  for (int i : {1, 2, 4}) EXPECT_EQ(DocumentOf(children[i]), bolt) << i;
  EXPECT_EQ(Attributes(bolt), (std::vector<Triple>{{u"Material", u"a>b<c&d\"e", u"String"},
                                                   {u"Mass", u"3", u"<null>"},
                                                   {u"Finish", u"Zinc", u"String"}}));
  EXPECT_EQ(Attributes(DocumentOf(root)),
            (std::vector<Triple>{{u"Project", u"Gearbox", u"String"}}));
  EXPECT_TRUE(Attributes(DocumentOf(children[5])).empty());

  // Without a Rep that leads to a Document there is no document.
  VEKXmlDocument* none = reinterpret_cast<VEKXmlDocument*>(1);
  EXPECT_EQ(children[3]->GetDocument(none), E_FAIL);
  EXPECT_EQ(none, nullptr);
  unsigned short* text = reinterpret_cast<unsigned short*>(1);
  EXPECT_EQ(children[4]->GetPartNumber(text), E_FAIL);
  EXPECT_EQ(text, nullptr);
  // The server never adds instance attributes.
  ForEach(root, [](const VEKXmlComponent* c) {
    VEKXmlAttribute** array = nullptr;
    int count = 0;
    EXPECT_EQ(c->GetInstAttributes(array, count), E_FAIL);
  });
}

TEST_F(ServerTest, ASecondFileJoinsBelowTheFirstRoot) {
  ASSERT_EQ(Load(kData + "/assembly.xml"), S_OK);
  VEKXmlComponent* root = Root();
  VEKXmlDocument* bolt = DocumentOf(Children(root)[0]);
  ASSERT_EQ(Load(kData + "/second.xml"), S_OK);
  EXPECT_EQ(Root(), root);
  std::vector<VEKXmlComponent*> children = Children(root);
  ASSERT_EQ(children.size(), 7u);
  EXPECT_EQ(PartNumber(children.back()), u"Other");
  // The second file's document of the same storage name is the first one,
  // and it receives the new reference's attributes.
  EXPECT_EQ(DocumentOf(children.back()), bolt);
  EXPECT_EQ(Attributes(bolt).back(), (Triple{u"Source", u"second file", u"String"}));
  EXPECT_EQ(Attributes(bolt).size(), 4u);

  // The same file once more: its instances join again, but the documents
  // already hold every reference's attributes and receive none twice.
  ASSERT_EQ(Load(kData + "/assembly.xml"), S_OK);
  ASSERT_EQ(Children(root).size(), 8u);
  EXPECT_EQ(DocumentOf(Children(Children(root).back())[0]), bolt);
  EXPECT_EQ(Attributes(bolt).size(), 4u);
  EXPECT_EQ(Attributes(DocumentOf(root)), (std::vector<Triple>{{u"Project", u"Gearbox", u"String"}}));
}

TEST_F(ServerTest, FailedLoadsLeaveTheTreeAsItWas) {
  const VEKScratchDir scratch("ebom-server");
  const std::vector<std::string> refused = {
      scratch / "missing.xml",
      scratch.Path(),
      "",
      scratch.Write("version01.xml", "<E-BOM Version=\"0.1\"><Document FilePath=\"/a\"/></E-BOM>"),
      scratch.Write("noroot.xml",
                    "<E-BOM Version=\"0.2\"><Document Identifier=\"/a\" FilePath=\"/a\"/></E-BOM>"),
      scratch.Write("malformed.xml",
                    "<E-BOM Version=\"0.2\"><Exposition><Structure><Root Identifier=\"R\""),
  };
  EXPECT_EQ(server->LoadXmlFile(nullptr), E_FAIL);
  for (const std::string& path : refused) {
    EXPECT_EQ(Load(path), E_FAIL) << path;
    EXPECT_EQ(Root(), nullptr) << path;
  }
  ASSERT_EQ(Load(kData + "/second.xml"), S_OK);
  const std::string before = Describe(Root());
  for (const std::string& path : refused) EXPECT_EQ(Load(path), E_FAIL) << path;
  EXPECT_EQ(Describe(Root()), before);
}

// 100,000 nested instances: the walk and the records iterate, nothing
// overflows the stack.
TEST_F(ServerTest, DeepNestingIsTransferredWithoutRecursion) {
  constexpr int kDepth = 100000;
  std::string text =
      "<E-BOM Version=\"0.2\"><Exposition><Structure><Root Identifier=\"R\" Name=\"R\">";
  for (int i = 0; i < kDepth; ++i) text += "<Child Identifier=\"C\" Name=\"C\">";
  for (int i = 0; i < kDepth; ++i) text += "</Child>";
  text += "</Root></Structure></Exposition></E-BOM>";
  ASSERT_EQ(LoadText(text), S_OK);
  int depth = 0;
  for (const VEKXmlComponent* c = Root(); !Children(c).empty(); c = Children(c)[0]) ++depth;
  EXPECT_EQ(depth, kDepth);
}

// The server lays its records in memory of its own: arrays outgrown there
// (the root's children over many loads, a document's attributes), a text
// longer than one of its blocks, attribute names and types shared while its
// table of such texts has room (1,024) and copied after, and the records of
// every load living until the last Release.
TEST_F(ServerTest, RecordsHeldInTheServersMemoryKeepEveryEntry) {
  const VEKScratchDir scratch("ebom-arena");
  // A file of one component whose reference has that many attributes and
  // a document of the file's own name.
  auto write = [&](const std::string& name, const std::string& partName, int attributes) {
    std::string text = "<E-BOM Version=\"0.2\"><Document Identifier=\"/p/" + name + "\" FilePath=\"/p/" +
                       name + "\"/><Exposition><Structure><Root Identifier=\"R\" Name=\"" + partName +
                       "\"><RefLink Id=\"ref\"/></Root></Structure><Reference Identifier=\"ref\"><Rep>" +
                       "<Shape Id=\"/p/" + name + "\"/></Rep>";
    for (int i = 0; i < attributes; ++i) {
      text += "<Attribute Name=\"A" + std::to_string(i) + "\" Value=\"v\" Type=\"String\"/>";
    }
    text += "</Reference></Exposition></E-BOM>";
    return scratch.Write(name, text);
  };
  struct File {
    std::string path;
    std::string partName;
    size_t attributes;
  };
  const std::string longName(3 << 20, 'L');  // 6 MB of UTF-16: more than a block
  const std::vector<File> files = {
      {write("top.xml", "Top", 0), "Top", 0},
      {write("many.xml", "Many", 1100), "Many", 1100},
      {write("long.xml", longName, 1), longName, 1},
  };
  // The first file makes the root; the others and 23 more loads of the
  // first join below it, so that the root's children outgrow 10 and 20.
  std::vector<const File*> joined = {&files[1], &files[2]};
  for (const File& f : files) ASSERT_EQ(Load(f.path), S_OK) << f.partName.substr(0, 10);
  for (int i = 0; i < 23; ++i) {
    ASSERT_EQ(Load(files[0].path), S_OK);
    joined.push_back(&files[0]);
  }

  VEKXmlComponent* root = Root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(PartNumber(root), u"Top");
  const std::vector<VEKXmlComponent*> children = Children(root);
  ASSERT_EQ(children.size(), joined.size());
  for (size_t i = 0; i < children.size(); ++i) {
    EXPECT_TRUE(Narrow(PartNumber(children[i])) == joined[i]->partName) << i;
    EXPECT_EQ(Position(children[i]), Identity()) << i;
    EXPECT_EQ(Narrow(StorageName(DocumentOf(children[i]))),
              "/p/" + joined[i]->path.substr(scratch.Path().size() + 1)) << i;
    EXPECT_EQ(Attributes(DocumentOf(children[i])).size(), joined[i]->attributes) << i;
  }
  const std::vector<Triple> many = Attributes(DocumentOf(children[0]));
  ASSERT_EQ(many.size(), 1100u);
  for (size_t i = 0; i < many.size(); ++i) {
    const std::string name = "A" + std::to_string(i);
    EXPECT_EQ(many[i], (Triple{std::u16string(name.begin(), name.end()), u"v", u"String"}));
  }
}

// Thousands of references, each named by two instances apart from each other
// (its document is found once and then looked up), every third without a
// Rep: each instance gets its own reference's document or none, and each
// document its reference's attribute once, however often the file is loaded.
TEST_F(ServerTest, EachInstanceFindsItsReferencesDocumentAmongThousands) {
  constexpr int kReferences = 3000;
  std::string documents;
  std::string children;
  std::string references;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < kReferences; ++i) {
      const std::string n = std::to_string(i);
      children += "<Child Identifier=\"I" + n + "-" + std::to_string(pass) + "\" Name=\"P" + n +
                  "\"><RefLink Id=\"R" + n + "\"/></Child>";
    }
  }
  for (int i = 0; i < kReferences; ++i) {
    const std::string n = std::to_string(i);
    documents += "<Document Identifier=\"/p/d" + n + "\" FilePath=\"/p/d" + n + "\"/>";
    references += "<Reference Identifier=\"R" + n + "\"><Attribute Name=\"N\" Value=\"v" + n + "\"/>";
    if (i % 3 != 0) references += "<Rep><Shape Id=\"/p/d" + n + "\"/></Rep>";
    references += "</Reference>";
  }
  const std::string text = "<E-BOM Version=\"0.2\">" + documents +
                           "<Exposition><Structure><Root Identifier=\"T\" Name=\"T\">" + children +
                           "</Root></Structure>" + references + "</Exposition></E-BOM>";
  ASSERT_EQ(LoadText(text), S_OK);
  const std::vector<VEKXmlComponent*> instances = Children(Root());
  ASSERT_EQ(instances.size(), 2u * kReferences);
  for (size_t k = 0; k < instances.size(); ++k) {
    const int i = static_cast<int>(k) % kReferences;
    ASSERT_EQ(Narrow(PartNumber(instances[k])), "P" + std::to_string(i));
    if (i % 3 == 0) {
      EXPECT_EQ(DocumentOf(instances[k]), nullptr) << k;
    } else {
      EXPECT_EQ(Narrow(StorageName(DocumentOf(instances[k]))), "/p/d" + std::to_string(i)) << k;
    }
  }
  // The second load's top joins below the first's, with its instances.
  ASSERT_EQ(LoadText(text), S_OK);
  ASSERT_EQ(Children(Root()).size(), 2u * kReferences + 1);
  const std::vector<VEKXmlComponent*> again = Children(Children(Root()).back());
  ASSERT_EQ(again.size(), 2u * kReferences);
  for (size_t k = 0; k < again.size(); ++k) {
    EXPECT_EQ(DocumentOf(again[k]), DocumentOf(instances[k])) << k;
    const std::string n = std::to_string(static_cast<int>(k) % kReferences);
    if (DocumentOf(again[k])) {
      EXPECT_EQ(Attributes(DocumentOf(again[k])),
                (std::vector<Triple>{{u"N", u"v" + std::u16string(n.begin(), n.end()), u"<null>"}}))
          << k;
    }
  }
}

}  // namespace
