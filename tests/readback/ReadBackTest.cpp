// What we write, we read back: products whose texts are heavy in what the
// writer escapes, long, deep and wide are exported through the five
// interfaces, checked by the validator without a single finding, loaded
// back to the same values by LoadFile and taken by LoadXmlFile, and written
// again to the same bytes. Data files the same way.
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ebom/ebom.hpp>

#include "VEKTestFiles.h"
#include "VEKUnicodeString.h"
#include "VEKXmlServer.h"
#include "ebomkit/EbomValidator.h"

namespace {

// Every character the writer escapes, in text and in attribute values.
const std::string kEscaped = "&<>\"'";

// A text of n characters that are all escaped when written, with a tag-like
// and an entity-like piece among them.
std::string Escapes(size_t n) {
  std::string s;
  const std::string cycle = kEscaped + "<x>&amp;&#38;";
  while (s.size() < n) s += cycle;
  s.resize(n);
  return s;
}

size_t EscapedIn(const std::string& file) {
  size_t n = 0;
  for (const char* r : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#"}) {
    for (size_t at = file.find(r); at != std::string::npos; at = file.find(r, at + 1)) ++n;
  }
  return n;
}

ebom::Instance Instance(const std::string& id, const std::string& name, const std::string& reference) {
  ebom::Instance i;
  i.id = id;
  i.name = name;
  i.reference = reference;
  i.position = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5, -2, 3};
  return i;
}

// The top instance: the file gives it no position.
ebom::Instance Top(const std::string& name) {
  ebom::Instance i = Instance("Top", name, "Top");
  i.position = ebom::kIdentity;
  return i;
}

ebom::Reference Part(const std::string& name, const std::string& attributeValue) {
  return {name, false, "/p/" + name + ".VEKPart", {{"Note", attributeValue, "String"}}, {"/p/" + name + ".stp"}};
}

// One part below a top assembly: the simplest product around the texts.
ebom::Product OnePart(const std::string& partName, const std::string& instanceName, const std::string& value) {
  ebom::Product p;
  p.root = Top("Top");
  p.root->children.push_back(Instance("P.1", instanceName, partName));
  p.references = {{"Top", true, "/p/Top.VEKProduct", {}, {}}, Part(partName, value)};
  return p;
}

struct ReadBackCase {
  const char* name;
  std::function<ebom::Product()> make;
  size_t leastEscapes;  // escaped characters the written file must hold at least
};

const ReadBackCase kCases[] = {
    {"EscapesInEveryText",
     [] {
       // 1000 parts, each name, instance name, attribute value and path heavy
       // in escapes: well over 10^5 escaped characters in one file.
       ebom::Product p;
       p.root = Top("Top " + Escapes(50));
       p.references.push_back({"Top", true, "/p/Top&<>.VEKProduct", {{"R&D", Escapes(40), "String"}}, {}});
       for (int i = 0; i < 1000; ++i) {
         const std::string n = "Part" + std::to_string(i) + Escapes(20);
         p.references.push_back(Part(n, Escapes(60)));
         p.root->children.push_back(Instance("I&" + std::to_string(i) + "<\"'>", Escapes(30), n));
       }
       return p;
     },
     100000},
    {"OneLongText",
     [] {
       // A megabyte value of escapes, non-ASCII and characters beyond the BMP.
       std::string value;
       while (value.size() < (1u << 20)) value += Escapes(7) + "G\xc3\xa4nge \xf0\x9f\x94\xa7 ";
       return OnePart(Escapes(5000), std::string(70000, 'n') + "&", value);
     },
     100000},
    {"WhiteSpaceAndMarkupThatXmlKeeps",
     [] {
       return OnePart(" lead\ttab ", "line\nfeed\r\nreturn ]]> <!-- -->", "\t \r\n  both ends  \n");
     },
     5},
    {"AsDeepAsTheValueTreeGoes",
     [] {
       // A chain of 256 assemblies below the top, each with an escaped name.
       ebom::Product p;
       p.references.push_back({"Top", true, "/p/Top.VEKProduct", {}, {}});
       ebom::Instance leaf = Instance("Leaf.1", "leaf <&>", "Leaf");
       p.references.push_back(Part("Leaf", "\"deep\""));
       ebom::Instance below = leaf;
       for (int level = 255; level >= 1; --level) {
         const std::string r = "A" + std::to_string(level) + "&";
         p.references.push_back({r, true, "/p/" + r + ".VEKProduct", {}, {}});
         ebom::Instance i = Instance(r + ".1", "level " + std::to_string(level) + " <\">", r);
         i.children.push_back(std::move(below));
         below = std::move(i);
       }
       p.root = Top("Top");
       p.root->children.push_back(std::move(below));
       return p;
     },
     1000},
    {"WideAssembly",
     [] {
       // 20,000 instances of one part below one assembly.
       ebom::Product p = OnePart("Bolt&Nut", "bolt", "M8 <std>");
       p.root->children.clear();
       for (int i = 0; i < 20000; ++i) {
         p.root->children.push_back(Instance("B&<" + std::to_string(i) + ">", "bolt <\"" + std::to_string(i) + "\">", "Bolt&Nut"));
       }
       return p;
     },
     100000},
};

class ReadBack : public ::testing::TestWithParam<size_t> {};

TEST_P(ReadBack, ExportValidatesLoadsBackEqualAndWritesTheSameBytesAgain) {
  const ReadBackCase& c = kCases[GetParam()];
  const VEKScratchDir dir("ebom-readback");
  const ebom::Product built = c.make();
  const std::string file = dir / "product.xml";
  ebom::Error e = ebom::Export(built, file);
  ASSERT_FALSE(e) << e.message;
  const std::string written = VEKReadWholeFile(file);
  EXPECT_GE(EscapedIn(written), c.leastEscapes);

  const ebomkit::ValidationReport report = ebomkit::EbomValidator::ValidateFile(file);
  EXPECT_EQ(report.errors + report.warnings + report.infos, 0u);
  for (const ebomkit::Finding& f : report.findings) ADD_FAILURE() << f.code << " " << f.line << ":" << f.column << " " << f.message;

  ebom::LoadResult loaded = ebom::Load(file);
  ASSERT_TRUE(loaded.ok()) << loaded.error.message;
  EXPECT_TRUE(loaded.product.root == built.root) << "the instance tree differs";
  for (const ebom::Reference& r : built.references) {
    bool found = false;
    for (const ebom::Reference& back : loaded.product.references) {
      if (back.name != r.name) continue;
      found = true;
      EXPECT_TRUE(back == r) << "reference " << r.name.substr(0, 40);
    }
    EXPECT_TRUE(found) << "reference " << r.name.substr(0, 40);
  }

  VEKXmlServer* server = VEKXmlServer::GetCurrentServer();
  ASSERT_TRUE(server);
  const std::u16string wide = VEKUtf8ToUtf16(file);
  EXPECT_EQ(server->LoadXmlFile(reinterpret_cast<const unsigned short*>(wide.c_str())), 0)
      << server->GetLoadDiagnostic().Describe();
  server->Release();

  // What was loaded is written again to the same bytes.
  e = ebom::Export(loaded.product, dir / "again.xml");
  ASSERT_FALSE(e) << e.message;
  EXPECT_TRUE(VEKReadWholeFile(dir / "again.xml") == written) << "the second export differs from the first";
}

INSTANTIATE_TEST_SUITE_P(Texts, ReadBack, ::testing::Range<size_t>(0, std::size(kCases)),
                         [](const ::testing::TestParamInfo<size_t>& info) { return kCases[info.param].name; });

// A data file whose paths and values are heavy in escapes is read back by
// the generator (to append) and passes the validator.
TEST(ReadBackDataFile, EscapeHeavyEntriesAppendAndValidate) {
  const VEKScratchDir dir("ebom-readback");
  const std::string file = dir / "data.xml";
  std::vector<ebom::DataFileDocument> documents;
  for (int i = 0; i < 1000; ++i) {
    documents.push_back({"/p/" + Escapes(100) + std::to_string(i), {{"OriginalType", Escapes(120)}, {"QMXFilePath", "a\tb\nc"}}});
  }
  ebom::Error e = ebom::WriteDataFile(file, documents);
  ASSERT_FALSE(e) << e.message;
  EXPECT_GE(EscapedIn(VEKReadWholeFile(file)), 100000u);
  e = ebom::WriteDataFile(file, {{"/p/last&.VEKPart", {{"Gx", "1.5"}}}}, true);
  ASSERT_FALSE(e) << e.message;
  const ebomkit::ValidationReport report = ebomkit::EbomValidator::ValidateFile(file);
  EXPECT_EQ(report.errors + report.warnings, 0u);
  for (const ebomkit::Finding& f : report.findings) {
    if (f.code != "DATA_FILE") ADD_FAILURE() << f.code << " " << f.line << ":" << f.column << " " << f.message;
  }
  const std::string text = VEKReadWholeFile(file);
  EXPECT_NE(text.find("/p/last&amp;.VEKPart"), std::string::npos);
  EXPECT_NE(text.find("FilePath=\"/p/&amp;&lt;&gt;&quot;'"), std::string::npos);
}

}  // namespace
