// What every reading entry of the module tells its caller when a load fails:
// the reason, the line and the column, for small files of each kind of fault,
// and that the results and load errors stay as they were.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VEKComponentModel.h"
#include "VEKExportInterfaces.h"
#include "VEKIsolatedRun.h"
#include "VEKLoadDiagnostic.h"
#include "VEKOrbXMLDataFileGeneration.h"
#include "VEKPexXMLFactory.h"
#include "VEKPexXMLLoader.h"
#include "VEKTestFiles.h"
#include "VEKUnicodeString.h"
#include "VEKXmlServer.h"

namespace {

// What one load reported, in the same form for each of the four entries. The diagnostic is a copy,
// so it can be read after the loader or server that made it is gone.
struct Outcome {
  bool ok = false;
  VEKLoadDiagnostic diagnostic;
};

// Uses a loader of its own for each call and deletes it afterwards, because a loader that has
// failed once goes on failing. The load error is checked here as well, against the number that the
// reason calls for: 0 when read, 1 for the wrong version, 2 otherwise.
Outcome ViaLoadFile(const std::string& path) {
  Outcome o;
  VEKPexXMLLoader* loader = VEKPexXMLLoader::GetXMLLoaderInstance();
  o.ok = loader->LoadFile(VEKUnicodeString(path.c_str()));
  o.diagnostic = loader->GetLoadDiagnostic();
  // The load error keeps its meaning: 2 for every refusal but the version's.
  int expected = o.ok ? 0 : (o.diagnostic.reason == VEKLoadUnsupportedVersion ? 1 : 2);
  EXPECT_EQ(loader->GetLoadError(), expected);
  delete loader;
  return o;
}

Outcome ViaLoadXmlFile(const std::string& path) {
  Outcome o;
  VEKXmlServer* server = VEKXmlServer::GetCurrentServer();
  // Held in a variable so that the buffer behind the pointer outlives the call that reads it.
  std::u16string units = VEKUtf8ToUtf16(path);
  HRESULT r = server->LoadXmlFile(reinterpret_cast<const unsigned short*>(units.c_str()));
  EXPECT_TRUE(r == S_OK || r == E_FAIL);
  o.ok = r == S_OK;
  // Taken before Release, after which the server must not be used.
  o.diagnostic = server->GetLoadDiagnostic();
  server->Release();
  return o;
}

Outcome ViaLoadDocument(const std::string& path) {
  Outcome o;
  VEKOrbXMLDataFileGeneration generator;
  HRESULT r = generator.LoadDocument(path.c_str());
  EXPECT_TRUE(r == S_OK || r == E_FAIL);
  o.ok = r == S_OK;
  o.diagnostic = generator.GetLoadDiagnostic();
  return o;
}

// Reaches the export component through the dictionary instead of a header class: type name, then
// creator for the interface, then the object. If any of these steps yields null, the test is
// marked as failed and an outcome with ok false is returned, so nothing is called through a null
// pointer.
Outcome ViaOpenTechObjectDocument(const std::string& path) {
  Outcome o;
  const VEKMetaClass* meta = VEKDictionary::FindComponentByTypeName("OrbXMLFactory");
  VEKTieCreator make = meta ? VEKDictionary::FindCreator(meta, IID_VEKIExportTechObject) : nullptr;
  auto* tech = make ? static_cast<VEKIExportTechObject*>(make(nullptr, nullptr)) : nullptr;
  if (!tech) {
    ADD_FAILURE() << "no export component";
    return o;
  }
  HRESULT r = tech->OpenTechObjectDocument(VEKUnicodeString(path.c_str()));
  EXPECT_TRUE(r == S_OK || r == E_FAIL);
  o.ok = r == S_OK;
  EXPECT_TRUE(VEKGetTechObjectOpenDiagnostic(tech, &o.diagnostic));
  tech->Release();
  return o;
}

// One way into the module. The name does double duty: it becomes part of the test name and is the
// key looked up in a case's otherwise map, so renaming an entry means changing those keys too.
struct EntryUnderTest {
  const char* name;
  const char* version;  // the E-BOM version the entry reads
  std::function<Outcome(const std::string&)> load;
};

const std::vector<EntryUnderTest>& Entries() {
  static const std::vector<EntryUnderTest> entries = {
      {"LoadFile", "0.2", ViaLoadFile},
      {"LoadXmlFile", "0.2", ViaLoadXmlFile},
      {"LoadDocument", "0.1", ViaLoadDocument},
      {"OpenTechObjectDocument", "0.2", ViaOpenTechObjectDocument},
  };
  return entries;
}

const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// A small file that every entry reads, of the given version.
std::string Good(const std::string& version) {
  return kHead + "<E-BOM Version=\"" + version +
         "\">\n<Document FilePath=\"/p/a.VEKPart\"/>\n<Exposition><Structure><Root Identifier=\"R\" "
         "Name=\"r\"/></Structure></Exposition>\n</E-BOM>\n";
}

std::string Utf16LE(const std::string& utf8) {
  // Starts with the byte order mark FF FE, then writes each unit low byte first, so "A" (0x0041)
  // becomes 41 00. Text joined to an earlier result must drop these first two bytes.
  std::string bytes = "\xFF\xFE";
  for (char16_t u : VEKUtf8ToUtf16(utf8)) {
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  return bytes;
}

// One kind of input and the answer expected for it. Line and column count from 1; a line of 0
// means that the place is not compared, not that it must be 0. An entry named in otherwise is held
// to that reason instead, and its place is not compared either.
struct DiagnosticCase {
  const char* name;
  // The file's bytes for an entry of this version; the path cases make it.
  std::function<std::string(const std::string& version)> content;
  VEKLoadReason reason;  // VEKLoadReasonNone: read
  unsigned long long line, column;
  std::map<std::string, VEKLoadReason> otherwise;  // entries that answer differently
};

// Numbers the names from a0, because a repeated attribute name would itself make the XML
// malformed. For n = 2 the result is <Document a0="v" a1="v"/>.
std::string ManyAttributes(size_t n) {
  std::string s = "<Document";
  for (size_t i = 0; i < n; ++i) s += " a" + std::to_string(i) + "=\"v\"";
  return s + "/>\n";
}

const std::vector<DiagnosticCase>& Cases() {
  static const std::vector<DiagnosticCase> cases = {
      {"Good", Good, VEKLoadReasonNone, 0, 0, {}},
      {"Missing", nullptr, VEKLoadCannotOpen, 0, 0, {}},
      {"Directory", nullptr, VEKLoadNotRegularFile, 0, 0, {}},
      {"NamedPipe", nullptr, VEKLoadNotRegularFile, 0, 0, {}},
      {"HttpUri", nullptr, VEKLoadUnsupportedScheme, 0, 0, {}},
      {"FileUriOfOtherHost", nullptr, VEKLoadUnsupportedScheme, 0, 0, {}},
      {"FileUri", nullptr, VEKLoadReasonNone, 0, 0, {}},
      {"FileUriOfLocalhost", nullptr, VEKLoadReasonNone, 0, 0, {}},
      {"Malformed",
       [](const std::string& v) { return kHead + "<E-BOM Version=\"" + v + "\">\n<Document></E-BOM>\n"; },
       VEKLoadNotWellFormed, 3, 13, {}},
      {"Empty", [](const std::string&) { return std::string(); }, VEKLoadNotWellFormed, 0, 0, {}},
      {"OtherRoot", [](const std::string&) { return kHead + "<Catalogue Version=\"0.2\"/>\n"; }, VEKLoadNotEbom, 0, 0,
       {{"LoadFile", VEKLoadReasonNone}}},
      {"OtherVersion",
       [](const std::string& v) { return Good(v == "0.1" ? "0.2" : "0.1"); }, VEKLoadUnsupportedVersion, 0, 0,
       {{"OpenTechObjectDocument", VEKLoadReasonNone}}},
      {"NoStructure", [](const std::string& v) { return kHead + "<E-BOM Version=\"" + v + "\"/>\n"; },
       VEKLoadReasonNone, 0, 0, {{"LoadXmlFile", VEKLoadNoProductStructure}}},
      {"Doctype",
       [](const std::string& v) { return kHead + "<!DOCTYPE E-BOM>\n<E-BOM Version=\"" + v + "\"/>\n"; },
       VEKLoadDoctypeRefused, 2, 1, {}},
      {"DoctypeInCommentIsNone",
       [](const std::string& v) { return kHead + "<!-- <!DOCTYPE E-BOM> -->\n" + Good(v).substr(kHead.size()); },
       VEKLoadReasonNone, 0, 0, {}},
      {"LeadByteF5",
       [](const std::string& v) {
         // F5 can never start a UTF-8 sequence, even with three continuation bytes after it. Two
         // blanks, <Document, a blank, FilePath=" and the b fill columns 1 to 23, which puts the
         // bad byte at 24.
         return kHead + "<E-BOM Version=\"" + v + "\">\n  <Document FilePath=\"b\xF5\x80\x80\x80t\"/>\n</E-BOM>\n";
       },
       VEKLoadInvalidUtf8, 3, 24, {}},
      {"BytesAfterRoot", [](const std::string& v) { return Good(v) + "\xFF\xFE"; }, VEKLoadInvalidUtf8, 6, 1, {}},
      {"NulAfterRoot", [](const std::string& v) { return Good(v) + std::string(1, '\0'); }, VEKLoadInvalidUtf8, 6,
       1, {}},
      {"OverlongSlash",
       [](const std::string& v) { return kHead + "<E-BOM Version=\"" + v + "\">\xC0\xAF</E-BOM>\n"; },
       VEKLoadInvalidUtf8, 2, 22, {}},
      {"EncodedSurrogate",
       [](const std::string& v) { return kHead + "<E-BOM Version=\"" + v + "\">\xED\xA0\x80</E-BOM>\n"; },
       VEKLoadInvalidUtf8, 2, 22, {}},
      {"CutSequenceAtEnd", [](const std::string& v) { return Good(v) + "\xE2\x82"; }, VEKLoadInvalidUtf8, 6, 1, {}},
      // The parser's error on line 3 comes before the bad byte on line 4.
      {"MalformedBeforeBadByte",
       [](const std::string& v) { return kHead + "<E-BOM Version=\"" + v + "\">\n<a></b>\n\xFF\n</E-BOM>\n"; },
       VEKLoadNotWellFormed, 3, 6, {}},
      {"TooManyAttributes",
       [](const std::string& v) {
         // One attribute over the bound. The expected column adds 9 for <Document, then 7, 8 and 9
         // characters for each attribute with a one-, two- or three-digit number, then 6 for "
         // a1000" and 1 to step past it: 8906. That sum fits a bound of 1000 and has to change
         // with it.
         return kHead + "<E-BOM Version=\"" + v + "\">\n" + ManyAttributes(VEKMaxAttributesPerElement + 1) +
                "</E-BOM>\n";
       },
       VEKLoadTooManyAttributes, 3, 9 + 7 * 10 + 8 * 90 + 9 * 900 + 6 + 1, {}},
      {"AttributesUpToTheBound",
       [](const std::string& v) {
         // Puts an element with exactly the permitted number of attributes before the usual
         // content, whose tail from <Document onwards also closes the root.
         return kHead + "<E-BOM Version=\"" + v + "\">\n" + ManyAttributes(VEKMaxAttributesPerElement) +
                Good(v).substr(Good(v).find("<Document"));
       },
       VEKLoadReasonNone, 0, 0, {}},
      {"Json", [](const std::string&) { return std::string("\n  {\"product\": {}}\n"); }, VEKLoadJsonProduct, 1, 1,
       {}},
      {"Latin1Declared",
       [](const std::string& v) {
         // Only the declared encoding changes; the bytes stay plain ASCII, so the refusal comes
         // from the declaration alone.
         std::string s = Good(v);
         s.replace(s.find("UTF-8"), 5, "ISO-8859-1");
         return s;
       },
       VEKLoadUnsupportedEncoding, 1, 1, {}},
      {"Utf16WithByteOrderMark",
       [](const std::string& v) {
         std::string s = Good(v);
         s.replace(s.find("UTF-8"), 5, "UTF-16");
         return Utf16LE(s);
       },
       VEKLoadReasonNone, 0, 0, {}},
      {"Utf16UnpairedSurrogate",
       [](const std::string& v) {
         std::string s = Utf16LE(kHead.substr(0, kHead.find("UTF-8")) + "UTF-16\"?>\n<E-BOM Version=\"" + v + "\">");
         // D800, a high surrogate, followed by "a" where a low surrogate would have to stand. The
         // explicit lengths keep the zero bytes, at which a plain C string would end.
         s += std::string("\x00\xD8", 2) + std::string("a\0", 2);
         return s + Utf16LE("</E-BOM>\n").substr(2);
       },
       VEKLoadInvalidUtf16, 2, 22, {}},
  };
  return cases;
}

// The parameter is a pair of indexes, first into Entries() and then into Cases().
class Diagnostics : public ::testing::TestWithParam<std::tuple<size_t, size_t>> {};

TEST_P(Diagnostics, NameTheReasonAndThePlace) {
  const EntryUnderTest& entry = Entries()[std::get<0>(GetParam())];
  const DiagnosticCase& c = Cases()[std::get<1>(GetParam())];
  VEKScratchDir dir;
  std::string file = dir / "in put.xml";
  std::string path = file;
  const std::string name = c.name;
  if (name == "Directory") {
    ASSERT_EQ(::mkdir(file.c_str(), 0755), 0);
  } else if (name == "NamedPipe") {
    // Nothing opens the pipe for writing, so a loader that opened it for reading in blocking mode
    // would hang here instead of returning a refusal.
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
  } else if (name != "Missing") {
    // Also runs for the URI cases, which have no content of their own and get a good file. A
    // refusal there is thus due to the path and not to a missing file.
    VEKWriteWholeFile(file, c.content ? c.content(entry.version) : Good(entry.version));
  }
  if (name == "HttpUri") path = "http://127.0.0.1:9/in.xml";
  if (name == "FileUriOfOtherHost") path = "file://elsewhere" + file;
  std::string encoded = file;
  // The blank in the file name is there to show that %20 is decoded. Only the first blank in the
  // whole path is replaced, so the scratch directory's own path must not contain one.
  encoded.replace(encoded.find(' '), 1, "%20");
  if (name == "FileUri") path = "file://" + encoded;
  if (name == "FileUriOfLocalhost") path = "file://localhost" + encoded;

  Outcome o = entry.load(path);
  VEKLoadReason expected = c.reason;
  auto other = c.otherwise.find(entry.name);
  if (other != c.otherwise.end()) expected = other->second;
  SCOPED_TRACE(o.diagnostic.Describe());
  EXPECT_EQ(o.ok, expected == VEKLoadReasonNone);
  EXPECT_EQ(o.diagnostic.reason, expected) << VEKLoadDiagnostic::ReasonText(o.diagnostic.reason);
  // An entry that answers with a different reason has no place listed for it, so the case's line
  // and column apply only when the reason is the case's own.
  if (expected == c.reason && c.line != 0) {
    EXPECT_EQ(o.diagnostic.line, c.line);
    EXPECT_EQ(o.diagnostic.column, c.column);
  }
  if (expected != VEKLoadReasonNone) {
    EXPECT_NE(o.diagnostic.Describe().find(VEKLoadDiagnostic::ReasonText(expected)), std::string::npos);
  }
}

// GoogleTest accepts only letters, digits and underscores here and needs each name to be unique,
// which binds the names in both tables. An example is LoadFile_Malformed.
std::string DiagnosticName(const ::testing::TestParamInfo<std::tuple<size_t, size_t>>& info) {
  return std::string(Entries()[std::get<0>(info.param)].name) + "_" + Cases()[std::get<1>(info.param)].name;
}

// Pairs each entry with each case. The ranges come from the table sizes, so a new row in either
// table is run without a change here.
INSTANTIATE_TEST_SUITE_P(EveryEntry, Diagnostics,
                         ::testing::Combine(::testing::Range<size_t>(0, Entries().size()),
                                            ::testing::Range<size_t>(0, Cases().size())),
                         DiagnosticName);

// The root facts come with every load, and a refused file says what it held.
TEST(Diagnostics, TellWhatTheRootWas) {
  VEKScratchDir dir;
  std::string file = dir / "old.xml";
  VEKWriteWholeFile(file, kHead + "<E-BOM Version=\"0.1\"/>\n");
  Outcome o = ViaLoadFile(file);
  EXPECT_FALSE(o.ok);
  EXPECT_TRUE(o.diagnostic.rootSeen);
  EXPECT_EQ(o.diagnostic.rootElement, "E-BOM");
  EXPECT_TRUE(o.diagnostic.hasVersion);
  EXPECT_EQ(o.diagnostic.version, "0.1");
  // Compares the whole text, so a change in the wording of Describe has to be made here too.
  EXPECT_EQ(o.diagnostic.Describe(), "unsupported version (Version \"0.1\"; this loader reads \"0.2\")");
}

// A second load on the same loader keeps the first failure, like the load
// error.
TEST(Diagnostics, FirstFailureOfALoaderStays) {
  VEKScratchDir dir;
  VEKWriteWholeFile(dir / "bad.xml", kHead + "<E-BOM Version=\"0.2\"><a></b></E-BOM>\n");
  VEKWriteWholeFile(dir / "good.xml", Good("0.2"));
  VEKPexXMLLoader* loader = VEKPexXMLLoader::GetXMLLoaderInstance();
  EXPECT_FALSE(loader->LoadFile(VEKUnicodeString((dir / "bad.xml").c_str())));
  EXPECT_FALSE(loader->LoadFile(VEKUnicodeString((dir / "good.xml").c_str())));
  EXPECT_EQ(loader->GetLoadDiagnostic().reason, VEKLoadNotWellFormed);
  EXPECT_EQ(loader->GetLoadDiagnostic().line, 2u);
  delete loader;
}

}  // namespace
