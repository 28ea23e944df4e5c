// Files written by the export component, driven through its host interfaces,
// read back as a client tree and compared with what the export was given.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../../export/tests/VEKExportTestSupport.h"
#include "VEKXmlClientTreeTestSupport.h"
#include "VEKXmlServer.h"

namespace {

using namespace vekclienttest;

struct Attr {
  std::string name, value, type;
};

// One instance as the host exports it, with what it is expected to become.
struct Instance {
  enum Kind { kAssembly, kPart, kCoordinateSystem } kind;
  std::string reference;
  std::string document;          // empty: none
  std::vector<double> position;  // empty: none given
  std::string id, name;          // empty: none given
  std::vector<Attr> attributes;  // product attributes added right after the instance
  std::vector<Instance> children;
  std::string representation;  // a representation file added after the attributes
};

const std::vector<double> kHousingAt = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 50};
const std::vector<double> kBoltAt1 = {0, -1, 0, 1, 0, 0, 0, 0, 1, 12.5, -12.5, 0};
const std::vector<double> kBoltAt2 = {0, 1, 0, -1, 0, 0, 0, 0, 1, -12.5, 12.5, 0};
const std::vector<double> kShaftAt = {1, 0, 0, 0, 0, -1, 0, 1, 0, 0, 0, 120.25};
const std::vector<double> kCsysAt = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.001, 0, -0.5};

// Two sub-assemblies that each hold an instance "Bolt.1" of one bolt part, a
// part used three times, attributes on the root and on references, a
// representation file and a coordinate system.
const Instance kGearbox = {
    Instance::kAssembly,
    "Gearbox",
    "/e2e/gearbox.asm",
    {},
    "Gearbox.1",
    "",
    {{"Mass", "12.5", "Double"}},
    {
        {Instance::kAssembly,
         "Housing",
         "/e2e/housing.asm",
         kHousingAt,
         "Housing.1",
         "",
         {{"Material", "Cast iron <GG25> & \"hard\"", "String"}},
         {
             {Instance::kPart,
              "Bolt",
              "/e2e/bolt.VEKPart.2",
              kBoltAt1,
              "Bolt.1",
              "M8 bolt",
              {{"Thread", "M8", ""}, {"Length", "40", ""}},
              {},
              ""},
             {Instance::kPart,
              "Bolt",
              "/e2e/bolt.VEKPart.2",
              kBoltAt2,
              "Bolt.2",
              "M8 bolt",
              {},
              {},
              ""},
         },
         ""},
        {Instance::kAssembly,
         "Shaft",
         "/e2e/shaft.asm",
         kShaftAt,
         "Shaft.1",
         "",
         {},
         {{Instance::kPart,
           "Bolt",
           "/e2e/bolt.VEKPart.2",
           kBoltAt1,
           "Bolt.1",
           "M8 bolt",
           {},
           {},
           ""}},
         ""},
        {Instance::kCoordinateSystem, "", "", kCsysAt, "CS.1", "Origin", {}, {}, ""},
    },
    "/e2e/gearbox.qmx"};

// The worked example of the product structure: an assembly with two
// instances of one part, without instance names in the file's Document.
const Instance kWorkedExample = {Instance::kAssembly,
                                 "A",
                                 "/work/products/D1.asm",
                                 {},
                                 "",
                                 "",
                                 {{"N", "W", "T"}},
                                 {
                                     {Instance::kPart,
                                      "P",
                                      "/work/parts/D2.VEKPart",
                                      {0, -1, 0, 1, 0, 0, 0, 0, 1, 10, 20.5, -0.5},
                                      "I1",
                                      "K1",
                                      {},
                                      {},
                                      ""},
                                     {Instance::kPart,
                                      "P",
                                      "/work/parts/D2.VEKPart",
                                      {0, -1, 0, 1, 0, 0, 0, 0, 1, 10, 20.5, -0.5},
                                      "I2",
                                      "K2",
                                      {},
                                      {},
                                      ""},
                                 },
                                 ""};

void Drive(vektest::ExportComponent& c, const Instance& n, bool isRoot) {
  const VEKUnicodeString document(n.document.c_str()), id(n.id.c_str()), name(n.name.c_str());
  if (n.kind == Instance::kCoordinateSystem) {
    ASSERT_EQ(c.ps->AddCoordinateSystem(id, name, n.position.data()), S_OK);
    return;
  }
  int flag = -1;
  auto add = n.kind == Instance::kAssembly ? &VEKIExportProductStructure::AddAssembly
                                           : &VEKIExportProductStructure::AddPart;
  ASSERT_EQ((c.ps->*add)(n.reference.c_str(), &flag, n.document.empty() ? nullptr : &document,
                         n.position.empty() ? nullptr : n.position.data(), nullptr,
                         n.id.empty() ? nullptr : &id, n.name.empty() ? nullptr : &name),
            S_OK);
  for (const Attr& a : n.attributes) {
    ASSERT_EQ(c.ps->AddProductAttribute(a.name.c_str(), a.value.c_str(), a.type.c_str()), S_OK);
  }
  if (!n.representation.empty()) {
    ASSERT_EQ(c.ps->AddRepresentationFile(n.representation.c_str(), nullptr), S_OK);
  }
  for (const Instance& child : n.children) Drive(c, child, false);
  if (n.kind == Instance::kAssembly && !isRoot) {
    ASSERT_EQ(c.ps->EndAssembly(), S_OK);
  }
}

// Exports product through a new component and saves it at path.
void Export(const Instance& product, const std::string& path) {
  vektest::ExportComponent c;
  ASSERT_TRUE(c.Ok());
  int mode = 0;
  ASSERT_EQ(c.ps->BeginProductStructure(mode), S_OK);
  Drive(c, product, true);
  ASSERT_EQ(c.ps->EndProductStructure(), S_OK);
  ASSERT_EQ(c.persist->Save(path.c_str()), S_OK);
}

std::vector<Triple> Expected(const std::vector<Attr>& attributes) {
  std::vector<Triple> out;
  for (const Attr& a : attributes) {
    out.push_back({VEKUnicodeString(a.name.c_str()).Units(),
                   VEKUnicodeString(a.value.c_str()).Units(),
                   a.type.empty() ? u"<null>" : VEKUnicodeString(a.type.c_str()).Units()});
  }
  return out;
}

// Compares the client tree below actual with the exported instance: part
// number, position, storage name, and each document's attributes (collected
// per storage name, since one document serves every instance of a part).
void ExpectTree(const VEKXmlComponent* actual, const Instance& n, bool isRoot,
                std::map<std::u16string, std::vector<Triple>>& documents) {
  const std::string partNumber = n.name.empty() ? n.reference : n.name;
  SCOPED_TRACE(partNumber);
  EXPECT_EQ(PartNumber(actual), VEKUnicodeString(partNumber.c_str()).Units());
  EXPECT_EQ(Position(actual), isRoot || n.position.empty() ? Identity() : n.position);
  VEKXmlDocument* doc = DocumentOf(actual);
  if (n.document.empty()) {
    EXPECT_EQ(doc, nullptr);
  } else {
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(StorageName(doc), VEKUnicodeString(n.document.c_str()).Units());
    std::vector<Triple>& expected = documents[StorageName(doc)];
    for (const Triple& t : Expected(n.attributes)) expected.push_back(t);
  }
  VEKXmlAttribute** array = nullptr;
  int count = 0;
  EXPECT_EQ(actual->GetInstAttributes(array, count), E_FAIL);
  const std::vector<VEKXmlComponent*> children = Children(actual);
  ASSERT_EQ(children.size(), n.children.size());
  for (size_t i = 0; i < children.size(); ++i) {
    ExpectTree(children[i], n.children[i], false, documents);
  }
}

// Every document of the tree holds exactly the attributes collected for it.
void ExpectDocuments(const VEKXmlComponent* root,
                     std::map<std::u16string, std::vector<Triple>>& documents) {
  ForEach(root, [&](const VEKXmlComponent* c) {
    if (VEKXmlDocument* doc = DocumentOf(c)) {
      EXPECT_EQ(Attributes(doc), documents[StorageName(doc)]) << Narrow(StorageName(doc));
    }
  });
}

class ServerEndToEndTest : public vektest::ExportTest {};

TEST_F(ServerEndToEndTest, ExportedFilesReadBackAsTheTreeTheyWereDrivenWith) {
  Export(kGearbox, Path("gearbox.xml"));
  Export(kWorkedExample, Path("worked.xml"));
  VEKXmlServer* server = VEKXmlServer::GetCurrentServer();
  ASSERT_NE(server, nullptr);
  ASSERT_EQ(server->LoadXmlFile(Units(Path("gearbox.xml")).data()), S_OK);
  VEKXmlComponent* root = nullptr;
  ASSERT_EQ(server->GetRootComponent(root), S_OK);
  {
    std::map<std::u16string, std::vector<Triple>> documents;
    ExpectTree(root, kGearbox, true, documents);
    ExpectDocuments(root, documents);
  }

  // The second file's top component becomes the last child of the first root.
  ASSERT_EQ(server->LoadXmlFile(Units(Path("worked.xml")).data()), S_OK);
  std::vector<VEKXmlComponent*> children = Children(root);
  ASSERT_EQ(children.size(), kGearbox.children.size() + 1);
  std::map<std::u16string, std::vector<Triple>> documents;
  ExpectTree(children.back(), kWorkedExample, true, documents);
  ExpectDocuments(children.back(), documents);
  EXPECT_EQ(server->Release(), 0);
}

}  // namespace
