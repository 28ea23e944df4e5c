// The validator as a library: one small fixture per finding code, its schema
// findings held to those of an independent validator, a file with several
// findings, the layout comparison, the limits on what a report holds, and
// every file the module writes passing without a finding.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "VEKTestFiles.h"
#include "ebomkit/DataFileCommand.h"
#include "ebomkit/EbomValidator.h"
#include "ebomkit/ExportDriver.h"
#include "ebomkit/FindingCodes.h"
#include "ebomkit/ProductReader.h"

namespace {

using namespace ebomkit;

const std::string kFixtures = EBOM_TEST_DATA_DIR "/validate/";

// The codes of a report, LAYOUT left out (hand-written fixtures do not have
// the writer's layout), with the line of each.
std::vector<std::pair<std::string, unsigned long long>> CodesAndLines(const ValidationReport& r) {
  std::vector<std::pair<std::string, unsigned long long>> out;
  for (const Finding& f : r.findings) {
    if (f.id != FindingCode::kLayout) out.emplace_back(f.code, f.line);
  }
  return out;
}

std::string Describe(const ValidationReport& r) {
  std::string out;
  for (const Finding& f : r.findings)
    out += std::to_string(f.line) + ":" + std::to_string(f.column) + " " + f.code + " " + f.message + " @" + f.path + "\n";
  return out;
}

TEST(FindingCodes, OneTableInEnumOrderWithUniqueCodesAndTheDocsListMadeFromIt) {
  const auto& table = FindingCodeTable();
  std::map<std::string, int> seen;
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(static_cast<size_t>(table[i].id), i) << table[i].code;
    EXPECT_EQ(seen[table[i].code]++, 0) << table[i].code;
  }
  EXPECT_EQ(FormatMessage(FindingCode::kReflinkUnresolved, {"Nut"}), "RefLink Id \"Nut\" names no Reference and no Root");
  std::ifstream in(EBOM_DOCS_DIR "/ebom-tool.md");
  std::stringstream docs;
  docs << in.rdbuf();
  EXPECT_NE(docs.str().find(FindingCodesMarkdown()), std::string::npos)
      << "docs/ebom-tool.md must list the codes as FindingCodesMarkdown() gives them:\n" << FindingCodesMarkdown();
}

struct FixtureCase {
  const char* file;
  // Every finding but LAYOUT, in order: code and line.
  std::vector<std::pair<std::string, unsigned long long>> expected;
};

// One small file per finding code.
const std::vector<FixtureCase>& FixtureCases() {
  static const std::vector<FixtureCase> cases = {
      {"valid.xml", {}},
      {"xml_malformed.xml", {{"XML_MALFORMED", 13}}},
      {"invalid_utf8.xml", {{"XML_MALFORMED", 7}}},
      {"doctype_refused.xml", {{"DOCTYPE_REFUSED", 2}}},
      {"not_ebom.xml", {{"NOT_EBOM", 2}}},
      {"version_unsupported.xml", {{"VERSION_UNSUPPORTED", 2}}},
      {"namespace_unknown.xml", {{"NAMESPACE_UNKNOWN", 2}}},
      {"schema.xml", {{"SCHEMA", 7}}},
      {"reflink_unresolved.xml", {{"REFLINK_UNRESOLVED", 8}}},
      {"child_without_reflink.xml", {{"CHILD_WITHOUT_REFLINK", 8}}},
      {"position_value_invalid.xml", {{"SCHEMA", 7}, {"POSITION_VALUE_INVALID", 7}}},
      {"position_value_missing.xml", {{"POSITION_VALUE_MISSING", 7}, {"SCHEMA", 7}}},
      {"rotation_not_orthonormal.xml", {{"ROTATION_NOT_ORTHONORMAL", 7}}},
      {"rotation_mirrored.xml", {{"ROTATION_MIRRORED", 7}}},
      {"document_link_unresolved.xml", {{"DOCUMENT_LINK_UNRESOLVED", 4}}},
      {"duplicate_document.xml", {{"DUPLICATE_DOCUMENT", 16}}},
      {"duplicate_reference.xml", {{"DUPLICATE_REFERENCE", 10}}},
      {"duplicate_child.xml", {{"DUPLICATE_CHILD", 8}}},
      {"duplicate_attribute.xml", {{"DUPLICATE_ATTRIBUTE", 11}}},
      {"shape_without_document.xml", {{"SHAPE_WITHOUT_DOCUMENT", 10}}},
      {"structure_without_root.xml", {{"STRUCTURE_WITHOUT_ROOT", 4}}},
      {"data_file.xml", {{"DATA_FILE", 2}}},
      {"data_file_content.xml", {{"DATA_FILE", 2}, {"DATA_FILE_CONTENT", 3}}},
      {"data_file_no_path.xml", {{"DATA_FILE", 2}, {"DATA_FILE_NO_PATH", 3}}},
  };
  return cases;
}

TEST(EbomValidator, EachFixtureGivesExactlyItsFinding) {
  for (const FixtureCase& c : FixtureCases()) {
    ValidationReport r = EbomValidator::ValidateFile(kFixtures + c.file);
    EXPECT_EQ(CodesAndLines(r), c.expected) << c.file << "\n" << Describe(r);
    size_t errors = 0, warnings = 0, infos = 0;
    for (const Finding& f : r.findings) {
      EXPECT_EQ(f.severity, InfoOf(f.id).severity);
      EXPECT_EQ(f.code, InfoOf(f.id).code);
      (f.severity == Severity::kError ? errors : f.severity == Severity::kWarning ? warnings : infos)++;
    }
    EXPECT_EQ(r.errors, errors) << c.file;
    EXPECT_EQ(r.warnings, warnings) << c.file;
    EXPECT_EQ(r.infos, infos) << c.file;
  }
}

// What xmllint (libxml2), an XML Schema validator of its own, makes of a
// file with the shipped docs/E-BOM.xsd, applied as validate applies it: in
// the export file's namespace, the technological-object file's or none.
class Xmllint {
 public:
  enum Verdict { kValid, kInvalid, kNotWellFormed };

  static bool Installed() { return std::system("command -v xmllint >/dev/null 2>&1") == 0; }

  explicit Xmllint(const VEKScratchDir& dir) {
    const std::string xsd = VEKReadWholeFile(EBOM_DOCS_DIR "/E-BOM.xsd");
    const std::string ns = "http://www.corvane.com/G7/Schema/E-BOM";
    const std::string tech = "http://www.corvane.com/Schema/G7R4/E-BOM";
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
      const size_t at = text.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    auto bound = [&](const std::string& target, const std::string& defaultNs) {
      return replaced(replaced(xsd, "targetNamespace=\"" + ns + "\"", target), "xmlns=\"" + ns + "\"", defaultNs);
    };
    const std::string variants[] = {xsd, bound("targetNamespace=\"" + tech + "\"", "xmlns=\"" + tech + "\""),
                                    bound("", "xmlns=\"\"")};
    for (const std::string& text : variants) {
      schemas_.push_back(dir.Path("E-BOM-" + std::to_string(schemas_.size()) + ".xsd"));
      VEKWriteWholeFile(schemas_.back(), text);
    }
  }

  // Valid when one of the schema's namespaces takes the file (its root's
  // namespace decides which one can).
  Verdict Check(const std::string& file) const {
    Verdict verdict = kInvalid;
    for (const std::string& schema : schemas_) {
      const std::string command = "xmllint --noout --nonet --schema '" + schema + "' '" + file + "' >/dev/null 2>&1";
      const int status = std::system(command.c_str());
      const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      // 0 valid, 1 not well-formed, 3 invalid; anything else is trouble of the check itself.
      EXPECT_TRUE(code == 0 || code == 1 || code == 3) << "xmllint exited with " << code << " on " << file;
      if (code == 0) verdict = kValid;
      if (code == 1) return kNotWellFormed;
    }
    return verdict;
  }

 private:
  std::vector<std::string> schemas_;
};

// Whatever the shipped schema refuses is a SCHEMA error, and what it takes
// is none, as an independent validator sees it. Files that validate refuses
// before the schema could apply (not XML, a DOCTYPE, no E-BOM root or
// version, a data file, an unknown namespace) are not compared, but a text
// xmllint finds not well-formed must be XML_MALFORMED and no other.
TEST(EbomValidator, SchemaFindingsAgreeWithXmllint) {
  if (!Xmllint::Installed())
    GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils, listed in scripts/install-deps.sh): "
                    "the schema findings are not compared with an independent validator";
  VEKScratchDir dir;
  const Xmllint xmllint(dir);
  for (const FixtureCase& c : FixtureCases()) {
    const std::string file = kFixtures + c.file;
    ValidationReport r = EbomValidator::ValidateFile(file);
    bool schemaError = false, malformed = false, schemaApplies = true;
    for (const Finding& f : r.findings) {
      switch (f.id) {
        case FindingCode::kSchema:
          schemaError = true;
          break;
        case FindingCode::kXmlMalformed:
          malformed = true;
          schemaApplies = false;
          break;
        case FindingCode::kFileUnreadable:
        case FindingCode::kDoctypeRefused:
        case FindingCode::kNotEbom:
        case FindingCode::kVersionUnsupported:
        case FindingCode::kDataFile:
        case FindingCode::kNamespaceUnknown:
        case FindingCode::kInputRefused:
        case FindingCode::kDepthLimit:
        case FindingCode::kCheckAborted:
          schemaApplies = false;
          break;
        default:
          break;
      }
    }
    const Xmllint::Verdict verdict = xmllint.Check(file);
    EXPECT_EQ(verdict == Xmllint::kNotWellFormed, malformed) << c.file << "\n" << Describe(r);
    if (schemaApplies) {
      EXPECT_EQ(verdict == Xmllint::kValid, !schemaError)
          << c.file << ": xmllint finds it " << (verdict == Xmllint::kValid ? "valid" : "invalid")
          << " against docs/E-BOM.xsd, validate reports " << (schemaError ? "a" : "no") << " SCHEMA error\n"
          << Describe(r);
    }
  }
}

TEST(EbomValidator, FindingsNameTheThingAndWhereItIs) {
  ValidationReport r = EbomValidator::ValidateFile(kFixtures + "several_findings.xml");
  std::vector<std::pair<std::string, unsigned long long>> expected = {
      {"DUPLICATE_CHILD", 8},    {"SCHEMA", 9},                 {"POSITION_VALUE_INVALID", 9},
      {"REFLINK_UNRESOLVED", 9}, {"CHILD_WITHOUT_REFLINK", 10}, {"DUPLICATE_ATTRIBUTE", 14},
  };
  ASSERT_EQ(CodesAndLines(r), expected) << Describe(r);
  EXPECT_EQ(r.errors, 4u);
  EXPECT_EQ(r.warnings, 2u);
  std::vector<const Finding*> listed;
  for (const Finding& f : r.findings) {
    if (f.id != FindingCode::kLayout) listed.push_back(&f);
  }
  EXPECT_EQ(listed[1]->message, "breaks the E-BOM schema: V2: the value \"x\" is not an xs:decimal");
  EXPECT_EQ(listed[2]->message, "V2 value \"x\" of Child \"Nut.1\" is not a finite decimal number; the reader would not take it");
  EXPECT_EQ(listed[2]->path, "/E-BOM/Document/Exposition/Structure/Root/Child/Position/V2");
  EXPECT_EQ(listed[1]->path, listed[2]->path);
  EXPECT_EQ(listed[3]->message, "RefLink Id \"Nut\" names no Reference and no Root");
  EXPECT_EQ(listed[3]->path, "/E-BOM/Document/Exposition/Structure/Root/Child/RefLink");
  EXPECT_GT(listed[3]->column, 1u);
  EXPECT_EQ(listed[5]->message,
            "a second Attribute named \"Mass\" on Reference \"Bolt\" (the first is at line 13); the reader keeps the first");
}

class WrittenFiles : public ::testing::Test {
 protected:
  std::string Export(const std::string& name, bool separateTech) {
    ExportDriver::Options options;
    options.output = dir_.Path(name);
    if (separateTech) options.techFile = dir_.Path("tech-" + name);
    ExportDriver::Run(ProductReader::ReadFile(EBOM_EXAMPLES_DIR "/gearbox.json"), options, "gearbox.json");
    return options.output;
  }
  VEKScratchDir dir_;
};

TEST_F(WrittenFiles, EveryFileTheModuleWritesHasNoFindingAtAll) {
  std::vector<std::string> files = {Export("gearbox.xml", false), Export("split.xml", true),
                                    dir_.Path("tech-split.xml"), EBOM_SOURCE_DIR "/export/tests/data/gearbox_export.xml"};
  for (const std::string& file : files) {
    ValidationReport r = EbomValidator::ValidateFile(file);
    EXPECT_TRUE(r.findings.empty()) << file << "\n" << Describe(r);
  }
  // A data file has a layout of its own: it is named as such and nothing else.
  std::string data = dir_.Path("data.xml");
  std::ostringstream nothing;
  DataFileCommand::Run(data, "/p/bolt.part", {"OriginalVolume=12.5", "COGx=1"}, false, false, nothing);
  ValidationReport r = EbomValidator::ValidateFile(data);
  ASSERT_EQ(r.findings.size(), 1u) << Describe(r);
  EXPECT_EQ(r.findings[0].id, FindingCode::kDataFile);
}

TEST_F(WrittenFiles, ValuesWithMarkupControlAndWideCharactersKeepTheLayout) {
  std::string product = VEKReadWholeFile(EBOM_EXAMPLES_DIR "/gearbox.json");
  const std::string from = "{ \"name\": \"Material\", \"value\": \"EN-GJL-250\", \"type\": \"String\" }";
  size_t at = product.find(from);
  ASSERT_NE(at, std::string::npos);
  product.replace(at, from.size(),
                  "{ \"name\": \"Note\", \"value\": \"a\\tb\\nc\\rd \\\"q\\\" & <x> 'y' \\u00e9 \\ud83d\\ude00\", "
                  "\"type\": \"String\" }");
  ExportDriver::Options options;
  options.output = dir_.Path("marked.xml");
  ExportDriver::Run(ProductReader::ReadText(product, "marked.json"), options, "marked.json");
  ValidationReport r = EbomValidator::ValidateFile(options.output);
  EXPECT_TRUE(r.findings.empty()) << Describe(r);
}

TEST(EbomValidator, HandWrittenClientTreeFixturesHaveNoErrors) {
  ValidationReport second = EbomValidator::ValidateFile(EBOM_SOURCE_DIR "/clientapi/tests/data/second.xml");
  EXPECT_EQ(second.errors + second.warnings, 0u) << Describe(second);
  // This fixture's sub-assembly has a Rep on purpose whose file has no Document.
  ValidationReport assembly = EbomValidator::ValidateFile(EBOM_SOURCE_DIR "/clientapi/tests/data/assembly.xml");
  std::vector<std::pair<std::string, unsigned long long>> expected = {{"SHAPE_WITHOUT_DOCUMENT", 35}};
  EXPECT_EQ(CodesAndLines(assembly), expected) << Describe(assembly);
}

TEST_F(WrittenFiles, LayoutReportsTheFirstPlaceThatDiffersOnce) {
  std::string text = VEKReadWholeFile(Export("gearbox.xml", false));
  struct Edit {
    const char* name;
    std::string from, to;
  };
  const std::vector<Edit> edits = {
      {"attribute order", "<Root Identifier = \"Gearbox.1\" Name = \"Gearbox GB-200\">",
       "<Root Name = \"Gearbox GB-200\" Identifier = \"Gearbox.1\">"},
      {"quote style", "Name = \"Gearbox GB-200\"", "Name = 'Gearbox GB-200'"},
      {"indentation", "\n<Structure>", "\n  <Structure>"},
      {"empty element written open", "<RefLink Id = \"Housing\"/>", "<RefLink Id = \"Housing\"></RefLink>"},
      {"header", "edited by Corvane", "edited by hand"},
  };
  for (const Edit& e : edits) {
    std::string edited = text;
    size_t at = edited.find(e.from);
    ASSERT_NE(at, std::string::npos) << e.name;
    edited.replace(at, e.from.size(), e.to);
    // The line of the first byte that differs.
    size_t first = 0;
    while (text[first] == edited[first]) ++first;
    unsigned long long line = 1 + std::count(text.begin(), text.begin() + first, '\n');
    // Twice, so that one finding per file is shown to hold.
    at = edited.find(e.from);
    if (at != std::string::npos) edited.replace(at, e.from.size(), e.to);
    std::string path = dir_.Path("edited.xml");
    VEKWriteWholeFile(path, edited);
    ValidationReport r = EbomValidator::ValidateFile(path);
    size_t layouts = std::count_if(r.findings.begin(), r.findings.end(),
                                   [](const Finding& f) { return f.id == FindingCode::kLayout; });
    EXPECT_EQ(layouts, 1u) << e.name << "\n" << Describe(r);
    EXPECT_EQ(r.errors + r.warnings, 0u) << e.name << "\n" << Describe(r);
    for (const Finding& f : r.findings) {
      if (f.id == FindingCode::kLayout) {
        EXPECT_EQ(f.line, line) << e.name << ": " << f.message;
      }
    }
  }
  // Cut after the root's end tag: the two final line feeds are missing.
  std::string path = dir_.Path("cut.xml");
  VEKWriteWholeFile(path, text.substr(0, text.size() - 2));
  ValidationReport r = EbomValidator::ValidateFile(path);
  ASSERT_EQ(r.findings.size(), 1u) << Describe(r);
  EXPECT_EQ(r.findings[0].id, FindingCode::kLayout);
  EXPECT_NE(r.findings[0].message.find("the end of the file"), std::string::npos) << r.findings[0].message;
}

TEST(EbomValidator, UnreadableFilesAndLongReports) {
  VEKScratchDir dir;
  for (const std::string& path : {dir.Path("missing.xml"), dir.Path("")}) {
    ValidationReport r = EbomValidator::ValidateFile(path);
    ASSERT_EQ(r.findings.size(), 1u) << path;
    EXPECT_EQ(r.findings[0].id, FindingCode::kFileUnreadable);
    EXPECT_EQ(r.errors, 1u);
  }
  ASSERT_EQ(::mkfifo(dir.Path("pipe").c_str(), 0644), 0);
  ValidationReport pipe = EbomValidator::ValidateFile(dir.Path("pipe"));  // must not wait for a writer
  ASSERT_EQ(pipe.findings.size(), 1u);
  EXPECT_EQ(pipe.findings[0].id, FindingCode::kFileUnreadable);

  // A JSON product is refused as every reading entry refuses it, and named.
  ValidationReport product = EbomValidator::ValidateFile(EBOM_EXAMPLES_DIR "/gearbox.json");
  ASSERT_EQ(product.findings.size(), 1u) << Describe(product);
  EXPECT_EQ(product.findings[0].id, FindingCode::kInputRefused);
  EXPECT_NE(product.findings[0].message.find("ebom export"), std::string::npos) << product.findings[0].message;

  // More findings than a report lists: counted all, listed up to the limit.
  std::string children;
  const size_t n = kMaxListedFindings + 200;
  for (size_t i = 0; i < n; ++i)
    children += "<Child Identifier=\"C" + std::to_string(i) + "\" Name=\"c\"><RefLink Id=\"Nowhere\"/></Child>\n";
  std::string text = VEKReadWholeFile(kFixtures + "structure_without_root.xml");
  text.replace(text.find("<Structure>") + 11, 0, "\n<Root Identifier=\"R\" Name=\"R\">\n" + children + "</Root>");
  VEKWriteWholeFile(dir.Path("many.xml"), text);
  ValidationReport many = EbomValidator::ValidateFile(dir.Path("many.xml"));
  EXPECT_EQ(many.errors, n);
  ASSERT_EQ(many.findings.size(), kMaxListedFindings + 1);
  EXPECT_EQ(many.findings.back().id, FindingCode::kFindingsTruncated);
  EXPECT_EQ(many.findings.back().message, "201 more findings are counted but not listed");

  // Nesting past the limit stops the check there, in time.
  std::string nested = "<?xml version=\"1.0\"?>\n<E-BOM Version=\"0.2\">";
  for (int i = 0; i < 5000; ++i) nested += "<Child Identifier=\"c\" Name=\"c\">";
  VEKWriteWholeFile(dir.Path("deep.xml"), nested);
  ValidationReport deep = EbomValidator::ValidateFile(dir.Path("deep.xml"));
  ASSERT_FALSE(deep.findings.empty());
  EXPECT_EQ(deep.findings.back().id, FindingCode::kDepthLimit) << Describe(deep);
}

TEST(EbomValidator, TheFileNamesNoSchemaThatIsRead) {
  // A schemaLocation in the current instance namespace, pointing at a file
  // that would make every element valid: it is not followed.
  VEKScratchDir dir;
  VEKWriteWholeFile(dir.Path("other.xsd"),
                "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"E-BOM\"/></xs:schema>");
  std::string text = VEKReadWholeFile(kFixtures + "schema.xml");
  text.replace(text.find("<E-BOM Version=\"0.2\""), 20,
               "<E-BOM Version=\"0.2\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
               "xsi:noNamespaceSchemaLocation=\"" + dir.Path("other.xsd") + "\"");
  VEKWriteWholeFile(dir.Path("hinted.xml"), text);
  ValidationReport r = EbomValidator::ValidateFile(dir.Path("hinted.xml"));
  std::vector<std::pair<std::string, unsigned long long>> expected = {{"SCHEMA", 7}};
  EXPECT_EQ(CodesAndLines(r), expected) << Describe(r);
}

// A file in the writer's layout is checked first without the schema, against
// the schema's shape restated in the validator; only a file that certainly
// fits it keeps that pass's report. Each edit below keeps the writer's layout,
// so that the shape alone decides, and the report must be the one of the
// pass with the schema, which an input read from a pipe always gets.
ValidationReport ThroughPipe(const std::string& text, const std::string& name) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  std::thread writer([&] {
    for (size_t done = 0; done < text.size();) {
      ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::close(fds[1]);
  });
  ValidationReport r = EbomValidator::ValidateDescriptor(fds[0], name);
  writer.join();
  ::close(fds[0]);
  return r;
}

TEST(EbomValidator, TheShapeWithoutTheSchemaReportsAsTheSchemaDoes) {
  const std::string text = VEKReadWholeFile(EBOM_SOURCE_DIR "/export/tests/data/gearbox_export.xml");
  struct Edit {
    const char* name;
    std::string from, to;
    bool valid;  // no error at all
  };
  const std::string v1 = "<V1>1.000000000000000</V1>\n", v2 = "<V2>0.000000000000000</V2>\n";
  const std::vector<Edit> edits = {
      {"as written", "", "", true},
      {"attribute not declared", "<RefLink Id = \"Housing\"/>", "<RefLink Extra = \"1\" Id = \"Housing\"/>", false},
      {"required attribute missing", "<Child Identifier = \"Bolt.1\" Name = \"M8 bolt\">",
       "<Child Identifier = \"Bolt.1\">", false},
      {"optional attribute", "<AppObject Application", "<AppObject Alias = \"a\" Application", true},
      {"fixed Version", "<Exposition Version = \"0.2\">", "<Exposition Version = \"0.3\">", false},
      {"values out of order", v1 + v2, "<V2>0.000000000000000</V2>\n<V1>1.000000000000000</V1>\n", false},
      {"a value twice", "<T3>50.000000000000000</T3></Position>",
       "<T3>50.000000000000000</T3>\n<T3>50.000000000000000</T3></Position>", false},
      {"a value missing", "<V5>1.000000000000000</V5>\n", "", false},
      {"a value that is no number", "<V1>1.000000000000000</V1>", "<V1>1.0.0</V1>", false},
      {"attribute on a value", "<V1>1.000000000000000</V1>", "<V1 a = \"1\">1.000000000000000</V1>", false},
      {"element inside a value", "<V1>1.000000000000000</V1>", "<V1>1.000000000000000\n<X/></V1>", false},
      {"element not declared", "<Structure>\n", "<Structure>\n<Frob/>\n", false},
      {"text in element content", "<Structure>\n", "<Structure>x\n", false},
      {"line feeds in element content", "<Structure>\n", "<Structure>\n\n", true},
      {"text in an empty element", "<RefLink Id = \"Housing\"/>", "<RefLink Id = \"Housing\"> </RefLink>", false},
      {"RefLink before Position", "<Child Identifier = \"Housing.1\" Name = \"Housing\">\n<Position>",
       "<Child Identifier = \"Housing.1\" Name = \"Housing\">\n<RefLink Id = \"Housing\"/>\n<Position>", false},
      {"a second Exposition in the Document", "</Exposition></Document>",
       "</Exposition>\n<Exposition Version = \"0.2\">\n<Structure>\n<Root Identifier = \"R\" Name = \"R\"/></Structure>"
       "</Exposition></Document>",
       true},
      {"a link after the Exposition", "</Exposition></Document>",
       "</Exposition>\n<PointsTo>\n<DocLink Id = \"/prod/housing.asm\" Type = \"Assembly\"/></PointsTo></Document>",
       true},
      {"a second Root", "</Root>", "</Root>\n<Root Identifier = \"R\" Name = \"R\"/>", false},
      {"a Reference before the Root", "<Structure>\n", "<Structure>\n<Reference Identifier = \"Z\" Name = \"Z\"/>\n",
       false},
      {"a document link's attribute of an object link", "<DocLink Id = \"/prod/housing.asm\" Type",
       "<DocLink Id = \"/prod/housing.asm\" SourceId = \"s\" Type", false},
      {"a namespace declared below the root", "<Child Identifier = \"Bolt.1\" Name = \"M8 bolt\">",
       "<Child Identifier = \"Bolt.1\" Name = \"M8 bolt\" xmlns = \"http://www.corvane.com/G7/Schema/E-BOM\">", true},
      {"an attribute of the old instance namespace", "xsi:schemaLocation = \"http://www.corvane.com/G7/Schema/E-BOM.xsd\"",
       "xsi:schemaLocation = \"http://www.corvane.com/G7/Schema/E-BOM.xsd\" xsi:type = \"x\"", true},
      {"xsi bound to the current instance namespace", "xmlns:xsi = \"http://www.w3.org/2000/10/XMLSchema-instance\"",
       "xmlns:xsi = \"http://www.w3.org/2001/XMLSchema-instance\"", false},
      {"the technological-object namespace", "xmlns = \"http://www.corvane.com/G7/Schema/E-BOM\"",
       "xmlns = \"http://www.corvane.com/Schema/G7R4/E-BOM\"", true},
      {"Data first in an AppObject", "<Data Application = \"VEKTarnexVersion\" Data = \"0.2\"/>\n<PtdLink",
       "<PtdLink Name = \"x\"/>\n<Data Application = \"VEKTarnexVersion\" Data = \"0.2\"/>\n<PtdLink", false},
  };
  VEKScratchDir dir;
  for (const Edit& e : edits) {
    std::string edited = text;
    if (!e.from.empty()) {
      size_t at = edited.find(e.from);
      ASSERT_NE(at, std::string::npos) << e.name;
      edited.replace(at, e.from.size(), e.to);
    }
    const std::string path = dir.Path("edited.xml");
    VEKWriteWholeFile(path, edited);
    ValidationReport fromFile = EbomValidator::ValidateFile(path);
    ValidationReport withSchema = ThroughPipe(edited, path);
    EXPECT_EQ(Describe(fromFile), Describe(withSchema)) << e.name;
    EXPECT_EQ(fromFile.errors, withSchema.errors) << e.name;
    EXPECT_EQ(fromFile.warnings, withSchema.warnings) << e.name;
    // A valid edit keeps the layout: its report is the one without the
    // schema. (The pass with the schema does not pass on text it refuses,
    // so the others may differ from the layout there.)
    EXPECT_EQ(fromFile.errors == 0, e.valid) << e.name << "\n" << Describe(fromFile);
    if (e.valid) {
      EXPECT_TRUE(fromFile.findings.empty()) << e.name << "\n" << Describe(fromFile);
    }
  }
  // A regular file as standard input is read again for the pass with the
  // schema, from where it stood.
  const std::string path = dir.Path("invalid.xml");
  VEKWriteWholeFile(path, "some bytes before the file\n" + text.substr(0, text.find("<Structure>")) + "<Structure>x" +
                          text.substr(text.find("<Structure>") + 11));
  int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::lseek(fd, 27, SEEK_SET), 27);
  ValidationReport fromDescriptor = EbomValidator::ValidateDescriptor(fd, "-");
  ::close(fd);
  std::vector<std::pair<std::string, unsigned long long>> expected = {{"SCHEMA", 14}};
  EXPECT_EQ(CodesAndLines(fromDescriptor), expected) << Describe(fromDescriptor);
}

// A missing position value breaks the schema; its warning says what the
// reader, which fills the values by name, puts in its place.
TEST(EbomValidator, AMissingPositionValueIsASchemaErrorAndSaysWhatTheReaderTakes) {
  const std::string text = VEKReadWholeFile(EBOM_SOURCE_DIR "/export/tests/data/gearbox_export.xml");
  const size_t child = text.find("<Child Identifier = \"Housing.1\"");
  ASSERT_NE(child, std::string::npos);
  VEKScratchDir dir;
  const std::vector<std::pair<std::string, std::string>> cases = {{"V1", "1"}, {"V2", "0"}, {"T3", "0"}};
  for (const auto& [name, taken] : cases) {
    std::string edited = text;
    const size_t from = edited.find("<" + name + ">", child);
    edited.erase(from, edited.find("</" + name + ">", from) + name.size() + 3 - from);
    VEKWriteWholeFile(dir.Path("missing.xml"), edited);
    ValidationReport r = EbomValidator::ValidateFile(dir.Path("missing.xml"));
    std::vector<std::string> codes;
    for (const Finding& f : r.findings) {
      if (f.id != FindingCode::kLayout) codes.push_back(f.code);
    }
    EXPECT_EQ(codes, (std::vector<std::string>{"POSITION_VALUE_MISSING", "SCHEMA"})) << name << "\n" << Describe(r);
    auto missing = std::find_if(r.findings.begin(), r.findings.end(),
                                [](const Finding& f) { return f.id == FindingCode::kPositionValueMissing; });
    ASSERT_NE(missing, r.findings.end()) << name;
    EXPECT_EQ(missing->message, "Position of Child \"Housing.1\" has no " + name + "; the reader takes " + taken +
                                    " for it, the identity's entry");
    EXPECT_EQ(r.errors, 1u) << name;
  }
}

// Position values: the writer's numbers are read by a short loop, the rest
// by the full rule (white space, long fractions); both must agree on what is
// a number and on its value (a wrong value shows as a rotation finding). A
// text that is no xs:decimal breaks the schema too, wherever it goes wrong,
// also past the part of a long text that is kept for the message.
TEST(EbomValidator, PositionValuesReadTheSameWhateverTheirForm) {
  const std::string text = VEKReadWholeFile(EBOM_SOURCE_DIR "/export/tests/data/gearbox_export.xml");
  const std::string v1 = "<V1>1.000000000000000</V1>";
  struct Value {
    std::string text;
    bool number;
  };
  const std::string longZeros(300, '0');
  const std::vector<Value> values = {
      {"1", true}, {"+1", true}, {"1.", true}, {"+1.0", true}, {" 1.0\n", true}, {"\t1\t", true},
      {"1.00000000000000000000000", true}, {"0001.000000000000000000", true}, {"1.0000000000000000000001", true},
      {"1." + longZeros, true},
      {"", false}, {".", false}, {"-", false}, {"+", false}, {"1.0.0", false}, {"1e0", false}, {"1,0", false},
      {"--1", false}, {"0x1", false}, {"1 .0", false},
      {"1." + longZeros + "x", false}, {"1." + longZeros + " 0", false},
  };
  VEKScratchDir dir;
  for (const Value& v : values) {
    std::string edited = text;
    edited.replace(edited.find(v1), v1.size(), std::string("<V1>") + v.text + "</V1>");
    VEKWriteWholeFile(dir.Path("value.xml"), edited);
    ValidationReport r = EbomValidator::ValidateFile(dir.Path("value.xml"));
    std::vector<std::string> codes;
    for (const Finding& f : r.findings) {
      if (f.id != FindingCode::kLayout) codes.push_back(f.code);
    }
    std::vector<std::string> expected;
    if (!v.number) expected = {"SCHEMA", "POSITION_VALUE_INVALID"};
    EXPECT_EQ(codes, expected) << "\"" << v.text << "\"\n" << Describe(r);
  }
}

// The validator restates the schema's shape (SchemaShape in
// EbomValidator.cpp) so that files the writer made need no schema pass. This
// number is the schema's text as that shape was written for: when the
// schema changes, change the shape and the tests above with it, then this.
TEST(EbomValidator, TheShapeWithoutTheSchemaIsWrittenForThisSchema) {
  unsigned long long hash = 14695981039346656037ull;  // FNV-1a
  for (const char* c = EbomSchemaText(); *c; ++c) hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
  EXPECT_EQ(hash, 2149791382966222451ull) << "docs/E-BOM.xsd changed: check SchemaShape in kit/src/checking/EbomValidator.cpp against it";
}

}  // namespace
