// The way back from an E-BOM file to its product: for a table of products P
// (the example, the products of the tool's export tests and generated ones),
// export(P) = X, to-product(X) = P', export(P') = X', and X' is X byte for
// byte. Files from elsewhere: each thing the product cannot carry is listed
// with its element and line.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "VEKTestFiles.h"
#include "ebomkit/ExportDriver.h"
#include "ebomkit/ProductReader.h"
#include "ebomkit/ProductWriter.h"
#include "ebomkit/ToolError.h"

namespace {

using json = nlohmann::json;
using namespace ebomkit;

std::string Export(const std::string& productText, const std::string& out) {
  ExportDriver::Options options;
  options.output = out;
  ExportDriver::Run(ProductReader::ReadText(productText, "product.json"), options, "product.json");
  return VEKReadWholeFile(out);
}

std::string ProductText(const ProductDescription& product) {
  std::ostringstream text;
  ProductWriter::WriteJson(product, text);
  return text.str();
}

std::string Listed(const ProductFromFile& p) {
  std::string all;
  for (const NotCarried& item : p.notCarried) all += ProductWriter::Describe("x.xml", item) + "\n";
  return all;
}

// export(P) = X, to-product(X) = P', export(P') = X' == X; and P' is a
// fixed point: to-product(X') = P'.
void ExpectRoundTrip(const std::string& product) {
  VEKScratchDir dir;
  std::string x;
  try {
    x = Export(product, dir.Path("x.xml"));
  } catch (const ToolError& e) {
    FAIL() << "the product itself is refused: " << e.what() << "\n" << product;
  }
  ProductFromFile back = ProductWriter::Read(dir.Path("x.xml"));
  ASSERT_EQ(Listed(back), "") << product;
  const std::string p2 = ProductText(back.product);
  std::string x2;
  try {
    x2 = Export(p2, dir.Path("x2.xml"));
  } catch (const ToolError& e) {
    FAIL() << "the written product is refused: " << e.what() << "\n" << p2;
  }
  ASSERT_EQ(x2, x) << "written product:\n" << p2;
  EXPECT_EQ(ProductText(ProductWriter::Read(dir.Path("x2.xml")).product), p2);
}

json Position(std::mt19937& random) {
  static const double values[] = {0, 1, -1, 0.5, -0.0, 1e-20, -1e-20, 12345.678901234567, 1e10, -3.25, 0.1, 2.0 / 3};
  json p = json::array();
  for (int i = 0; i < 12; ++i) p.push_back(values[random() % (sizeof values / sizeof values[0])]);
  return p;
}

// Texts that need escapes in XML or JSON, and characters beyond ASCII.
std::string Tricky(std::mt19937& random, const std::string& base) {
  static const char* const extras[] = {"", " <&>", " \"quoted\" 'single'", "\ttab", "\nline", "\r\nCR", " \xc3\xa9t\xc3\xa9",
                                       " \xf0\x9d\x84\x9e", " ]]>", " \\back"};
  return base + extras[random() % 10];
}

// A product of seed: a DAG of references (an assembly uses only references
// after it), every member the format has, some given and some left out.
std::string Generated(unsigned seed, int references, int instancesPerAssembly) {
  std::mt19937 random(seed);
  auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
  std::vector<std::string> names;
  for (int i = 0; i < references; ++i) names.push_back(Tricky(random, "R" + std::to_string(i)));
  const char* extensions[] = {".VEKPart", ".VEKProduct", ".stp.3", ".qmx", ".jt", "", ".igs", ".step"};
  json refs = json::object();
  std::vector<std::string> allPaths;
  int docNumber = 0;
  auto newPath = [&]() {
    std::string path = "C:/P/d" + std::to_string(docNumber++) + extensions[random() % 8];
    if (chance(10)) path = "rel/r" + std::to_string(docNumber++) + ".VEKPart";
    if (chance(10)) path = "C:\\B\\b" + std::to_string(docNumber++) + ".slp";
    return path;
  };
  for (int i = 0; i < references; ++i) {
    bool assembly = i + 1 < references && (i == 0 || chance(40));
    json r = {{"kind", assembly ? "assembly" : "part"}};
    // Sources of "IssuedFrom" links are documents of the export: the top
    // reference's.
    if (i == 0 || chance(80)) {
      std::string path = i == 0 ? "C:/P/top.VEKProduct" : newPath();
      r["document"] = path;
      allPaths.push_back(path);
      if (i > 0 && chance(20)) {
        r["issuedFrom"] = allPaths[0];
        if (chance(50)) r["documentAttributes"] = {{{"name", "Rev"}, {"value", Tricky(random, "B")}}};
      }
    }
    json attributes = json::array();
    int count = static_cast<int>(random() % 4);
    for (int a = 0; a < count; ++a) {
      json attribute = {{"name", "A" + std::to_string(a)}, {"value", Tricky(random, "v")}};
      if (chance(70)) attribute["type"] = a % 2 ? "Double" : "";
      attributes.push_back(attribute);
    }
    if (!attributes.empty()) r["attributes"] = attributes;
    json reps = json::array();
    count = static_cast<int>(random() % 3);
    for (int k = 0; k < count; ++k) {
      std::string path = newPath();
      json rep = {{"path", path}};
      if (chance(20)) {
        rep["issuedFrom"] = allPaths[0];
        if (chance(50)) rep["documentAttributes"] = {{{"name", "Sheet"}, {"value", "1"}}};
      }
      allPaths.push_back(path);
      reps.push_back(rep);
    }
    if (!reps.empty()) r["representations"] = reps;
    if (assembly) {
      json instances = json::array();
      int n = 1 + static_cast<int>(random() % static_cast<unsigned>(instancesPerAssembly));
      for (int k = 0; k < n; ++k) {
        if (chance(10)) {
          instances.push_back({{"kind", "coordinateSystem"}, {"id", "CS" + std::to_string(k)},
                               {"name", Tricky(random, "cs")}, {"position", Position(random)}});
          continue;
        }
        int target = i + 1 + static_cast<int>(random() % static_cast<unsigned>(references - i - 1));
        json instance = {{"reference", names[static_cast<size_t>(target)]}};
        if (chance(60)) instance["id"] = Tricky(random, "i" + std::to_string(k));
        if (chance(50)) instance["name"] = Tricky(random, "n");
        if (chance(60)) instance["position"] = Position(random);
        instances.push_back(instance);
      }
      r["instances"] = instances;
    }
    refs[names[static_cast<size_t>(i)]] = r;
  }
  json product = {{"product", {{"reference", names[0]}}}, {"references", refs}};
  if (chance(50)) product["product"]["id"] = "Top";
  if (chance(50)) product["product"]["name"] = Tricky(random, "top");
  // A document tree of documents that no reference links to a source.
  if (chance(70)) {
    std::vector<std::string> free;
    for (const auto& [name, r] : refs.items()) {
      if (r.contains("document") && !r.contains("issuedFrom")) free.push_back(r["document"]);
    }
    json top = {{"kind", "assembly"}, {"path", free.empty() ? std::string("C:/T/top.VEKProduct") : free[0]}};
    if (chance(30)) top["source"] = {{"path", "C:/V/top.VEKProduct"}, {"firstQualifier", "v1"}, {"secondQualifier", "vault:"}};
    json children = json::array();
    for (size_t k = 1; k < free.size(); ++k) {
      json node = {{"kind", chance(30) ? "assembly" : "part"}, {"path", free[k]}};
      if (chance(20)) node["name"] = Tricky(random, "doc");
      if (chance(20)) node["type"] = "Unknown";
      if (chance(20)) node["source"] = {{"path", free[k]}};
      if (chance(20)) node["identifier"] = "ID" + std::to_string(k);
      children.push_back(node);
      if (chance(20)) children.push_back({{"kind", "part"}, {"path", free[k]}});
    }
    children.push_back({{"kind", "part"}, {"path", "C:/T/extra.pdf"}, {"name", "Extra"}});
    top["documents"] = children;
    if (chance(30)) top["identifier"] = "TopId";
    product["documents"] = json::array({top});
    if (chance(30)) product["documents"].push_back({{"kind", "part"}, {"path", "C:/T/second.VEKPart"}});
  }
  if (chance(70) && !allPaths.empty()) {
    json issued = json::array();
    issued.push_back({{"path", "C:/I/drawing.pdf"},
                      {"issuedFrom", allPaths[0]},
                      {"name", Tricky(random, "drawing")},
                      {"attributes", {{{"name", "Revision"}, {"value", "C"}}, {{"name", "By"}, {"value", "J"}}}}});
    issued.push_back({{"path", "C:/I/plain.txt"}, {"identifier", "PlainId"}});
    issued.push_back({{"path", "C:/I/empty.txt"}, {"identifier", ""}});
    product["issuedDocuments"] = issued;
  }
  if (chance(70)) {
    json tech = json::object();
    tech["coordinateSystemConstraints"] = {
        {{"id", "C1"}, {"name", Tricky(random, "c")}, {"firstLink", {{"name", "a"}, {"data", "x/a"}}},
         {"secondLink", {{"name", ""}, {"data", ""}}}, {"offset", -0.25}, {"firstOrientation", -1},
         {"secondOrientation", 7}},
        {{"id", "C2"}, {"name", ""}, {"firstLink", {{"name", "b"}, {"data", "y"}}},
         {"secondLink", {{"name", "c"}, {"data", "z"}}}}};
    json link = {{"id", "L"}, {"sourceId", ""}, {"relativeId", "rel"}, {"type", "Face"}};
    tech["appObjects"] = {
        {{"identifier", "O1"}, {"name", Tricky(random, "o")}, {"application", "App"}, {"sourceId", "S"},
         {"alias", ""}, {"owners", {link}},
         {"attributes", {{{"name", "W"}, {"value", "3.5"}, {"type", "Double"}}, {{"name", "U"}, {"value", "u"}}}},
         {"data", {{{"application", "App"}, {"data", Tricky(random, "d")}}, {{"application", ""}, {"data", ""}}}},
         {"ptdLinks",
          {{{"name", "P1"}, {"timeStamp", "t"}, {"syncTimeStamp", ""}, {"docLinks", {link}},
            {"pointedObjects", {{{"id", "F.1"}}}}, {"attributes", {{{"name", "K"}, {"value", "k"}}}},
            {"data", {{{"application", "App"}, {"data", "face"}}}}},
           {{"name", ""}}}}},
        {{"identifier", "O2"}, {"name", ""}, {"application", ""}},
        {{"identifier", "O3"}, {"name", "n"}, {"application", "VEKTarnexCoorSys"}, {"ptdLinks", {{{"name", "q"}}}}}};
    product["techObjects"] = tech;
  }
  return product.dump(chance(50) ? 2 : -1);
}

// An assembly used twice at each level, its instances given no identifiers:
// the component numbers each expansion afresh.
std::string Doubling(int levels, bool ids) {
  json references = json::object();
  for (int i = 0; i < levels; ++i) {
    json a = {{"reference", "A" + std::to_string(i + 1)}};
    json b = a;
    if (ids) {
      a["id"] = "x.1";
      b["id"] = "x.2";
    }
    references["A" + std::to_string(i)] = {{"kind", "assembly"}, {"instances", {a, b, {{"reference", "P"}}}}};
  }
  references["A" + std::to_string(levels)] = {{"kind", "part"}};
  references["P"] = {{"kind", "part"}, {"document", "C:/d/P.VEKPart"}};
  return json{{"product", {{"reference", "A0"}}}, {"references", references}}.dump();
}

std::string Deep(int levels) {
  json references = json::object();
  for (int i = 0; i < levels; ++i) {
    references["L" + std::to_string(i)] = {
        {"kind", "assembly"},
        {"document", "C:/deep/L" + std::to_string(i) + ".VEKProduct"},
        {"instances", {{{"reference", "L" + std::to_string(i + 1)}}}}};
  }
  references["L" + std::to_string(levels)] = {{"kind", "part"}};
  return json{{"product", {{"reference", "L0"}}}, {"references", references}}.dump();
}

std::string Wide(int instances) {
  json list = json::array();
  for (int i = 0; i < instances; ++i) {
    json instance = {{"reference", i % 3 ? "P" : "Q"}};
    if (i % 2) instance["id"] = "I" + std::to_string(i);
    if (i % 5 == 0) instance["position"] = {1, 0, 0, 0, 1, 0, 0, 0, 1, i, -i, 0.5 * i};
    list.push_back(instance);
  }
  return json{{"product", {{"reference", "W"}}},
              {"references",
               {{"W", {{"kind", "assembly"}, {"instances", list}}},
                {"P", {{"kind", "part"}, {"document", "C:/w/P.VEKPart"}}},
                {"Q", {{"kind", "part"}, {"representations", {{{"path", "C:/w/Q.qmx"}}}}}}}}}
      .dump();
}

// The products of the tool's export tests.
const char* const kToolTestProducts[] = {
    R"({"product": {"reference": "A"}, "references": {"A": {"kind": "part"}}})",
    R"({"product": {"reference": "A", "name": "Top\tname"}, "references": {
    "A": {"kind": "part", "document": "C:\\d\\A.VEKPart",
          "attributes": [{"name": "Note", "value": "line 1\nline 2 \"quoted\" \\ end", "type": "String"}]}}})",
    R"({"product": {"reference": "A"},
    "references": {"A": {"kind": "assembly", "instances": [{"reference": "P"}]}, "P": {"kind": "part"}},
    "documents": [{"kind": "assembly", "path": "d/A.VEKProduct", "documents": [
      {"kind": "part", "path": "C:/d/P.VEKPart"},
      {"kind": "assembly", "path": "C:/d/S.VEKProduct", "documents": [{"kind": "part", "path": "C:/d/Q.VEKPart"}]},
      {"kind": "assembly", "path": "C:/d/S.VEKProduct", "documents": [{"kind": "part", "path": "C:/d/Q.VEKPart"}]},
      {"kind": "part", "path": "C:/d/R.VEKPart"}]}]})",
    // A part as the top product, its document the first of the tree.
    R"({"product": {"reference": "A", "id": "A.1"}, "references": {"A": {"kind": "part", "document": "C:/d/A.VEKPart",
      "representations": [{"path": "C:/d/A.VEKPart"}, {"path": "C:/d/A.qmx"}]}},
      "documents": [{"kind": "part", "path": "C:/d/A.VEKPart", "type": "Unknown"}]})",
    // A second top-level entry of the tree files a reference's document under another identifier: the product
    // structure makes its own Document of that file after it.
    R"({"product": {"reference": "A"}, "references": {"A": {"kind": "assembly", "document": "C:/d/A.asm",
      "instances": [{"reference": "B"}]}, "B": {"kind": "part", "document": "C:/d/B.part"}},
      "documents": [{"kind": "assembly", "path": "C:/d/A.asm"}, {"kind": "part", "path": "C:/d/B.part",
      "identifier": "other"}]})",
    // No tree, and an issued document whose identifier is the top reference's name: the product structure goes
    // under it.
    R"({"product": {"reference": "Top"}, "references": {"Top": {"kind": "part", "document": "C:/d/T.VEKPart"}},
      "issuedDocuments": [{"path": "C:/d/x.pdf", "identifier": "Top"}]})",
};

TEST(ProductWriter, TheExampleComesBackByteForByte) {
  ExpectRoundTrip(VEKReadWholeFile(EBOM_EXAMPLES_DIR "/gearbox.json"));
}

TEST(ProductWriter, TheToolTestProductsComeBackByteForByte) {
  for (const char* product : kToolTestProducts) ExpectRoundTrip(product);
  ExpectRoundTrip(Doubling(6, true));
}

TEST(ProductWriter, GeneratedProductsComeBackByteForByte) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ExpectRoundTrip(Generated(seed, 2 + static_cast<int>(seed % 9), 1 + static_cast<int>(seed % 6)));
    if (HasFatalFailure()) return;
  }
}

TEST(ProductWriter, SharedAssembliesWithGeneratedIdentifiersComeBack) {
  ExpectRoundTrip(Doubling(7, false));
}

TEST(ProductWriter, DeepAndWideTreesComeBack) {
  ExpectRoundTrip(Deep(250));
  ExpectRoundTrip(Wide(3000));
}

// An export that releases the records as it sends them (assemblies and parts
// used many times over, at several levels) writes what an export of records
// kept whole writes.
TEST(ProductWriter, AnExportThatReleasesItsRecordsWritesTheSameBytes) {
  std::vector<std::string> products = {Doubling(6, true), Doubling(5, false), Deep(40), Wide(300),
                                       VEKReadWholeFile(EBOM_EXAMPLES_DIR "/gearbox.json")};
  for (unsigned seed = 1; seed <= 12; ++seed) products.push_back(Generated(seed, 3 + static_cast<int>(seed % 5), 4));
  VEKScratchDir dir;
  for (const std::string& text : products) {
    ExportDriver::Options options;
    options.output = dir.Path("kept.xml");
    const ProductDescription kept = ProductReader::ReadText(text, "product.json");
    ExportDriver::Run(kept, options, "product.json");
    const std::string released = Export(text, dir.Path("released.xml"));
    EXPECT_EQ(released, VEKReadWholeFile(dir.Path("kept.xml"))) << text.substr(0, 200);
  }
}

}  // namespace

namespace {

struct Item {
  long line;
  const char* element;
  const char* reason;  // a part of the reason
};

// Files written elsewhere: each thing that the product cannot carry is
// listed once, with its element and line, and the nearest product is still
// one that the export takes.
TEST(ProductWriter, AFileFromElsewhereListsWhatTheProductCannotCarry) {
  const struct {
    const char* fixture;
    std::vector<Item> items;
  } cases[] = {
      // written by hand: attributes and elements the export never writes,
      // a value not in its form, an empty value
      {"elsewhere.xml",
       {{4, "Document", "has no attribute \"SourceUuid\""},
        {9, "Child", "an attribute \"Color\" that the export never writes"},
        {11, "V1", "its value \"1\" is not a number in the export's form"},
        {20, "Attribute", "\"Mass\" has an empty name or value"},
        {21, "Note", "the export writes no \"Note\" inside \"Reference\""}}},
      // the example's export edited: a second instance of Shaft that holds
      // another name, two References swapped, an object's owner after its
      // attribute, the technological objects before the last Document
      {"reordered.xml",
       {{145, "Child", "\"ShaftBody.1\" differs in its reference, name or position, unlike the first instance"},
        {308, "Reference", "not in the order of their first instances"},
        {356, "AppObject", "not in the order owners, attributes, data, PtdLinks"},
        {365, "Document", "after the technological objects"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    ProductFromFile p = ProductWriter::Read(std::string(EBOM_FIXTURES_DIR "/") + c.fixture);
    ASSERT_EQ(p.notCarried.size(), c.items.size()) << Listed(p);
    for (size_t i = 0; i < c.items.size(); ++i) {
      EXPECT_EQ(p.notCarried[i].line, c.items[i].line) << Listed(p);
      EXPECT_EQ(p.notCarried[i].element, c.items[i].element) << Listed(p);
      EXPECT_NE(p.notCarried[i].reason.find(c.items[i].reason), std::string::npos) << Listed(p);
    }
    VEKScratchDir dir;
    EXPECT_NO_THROW(Export(ProductText(p.product), dir.Path("nearest.xml")));
  }
  ProductFromFile p = ProductWriter::Read(EBOM_FIXTURES_DIR "/elsewhere.xml");
  // What it could carry: the instance, its identifier and the other attribute.
  const Reference& part = p.product.references.at("P");
  ASSERT_EQ(part.attributes.size(), 1u);
  EXPECT_EQ(part.attributes[0].name, "Material");
  EXPECT_EQ(p.product.references.at("A").instances.at(0).id, std::optional<std::string>("P.1"));
}

// What gives no product at all is refused: no product structure, a tree
// deeper than a product file may be, a file that is not E-BOM 0.2.
TEST(ProductWriter, AFileWithoutAProductIsRefused) {
  VEKScratchDir dir;
  std::string deep = R"(<E-BOM Version="0.2"><Exposition Version="0.2"><Structure><Root Identifier="A.1" Name="A">)";
  for (int i = 0; i < 300; ++i) deep += R"(<Child Identifier="c" Name="c">)";
  for (int i = 0; i < 300; ++i) deep += "</Child>";
  deep += "</Root></Structure></Exposition></E-BOM>";
  VEKWriteWholeFile(dir.Path("deep.xml"), deep);
  VEKWriteWholeFile(dir.Path("old.xml"), R"(<E-BOM Version="0.1"/>)");
  VEKWriteWholeFile(dir.Path("other.xml"), R"(<Other/>)");
  const struct {
    std::string file;
    const char* message;
  } cases[] = {
      {EBOM_FIXTURES_DIR "/no-structure.xml", "holds no product structure"},
      {dir.Path("deep.xml"), "nested more than 256 levels deep"},
      {dir.Path("old.xml"), "unsupported E-BOM version \"0.1\""},
      {dir.Path("other.xml"), "not an E-BOM file"},
  };
  for (const auto& c : cases) {
    try {
      ProductWriter::Read(c.file);
      ADD_FAILURE() << c.file << " was read";
    } catch (const ToolError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
