// Every reading entry of the module, and every reading command of the ebom
// tool, gets the same hostile files. Each must answer with its failure result
// (or, for a well-formed and safe file, may read it) within a watchdog's time
// and memory, without crashing, without an exception leaving the module,
// without leaking, without opening the local file an entity names and without
// connecting to the URL one names.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VEKComponentModel.h"
#include "VEKExportInterfaces.h"
#include "VEKIsolatedRun.h"
#include "VEKLoopbackListener.h"
#include "VEKOrbXMLDataFileGeneration.h"
#include "VEKPexXMLFactory.h"
#include "VEKPexXMLLoader.h"
#include "VEKTestFiles.h"
#include "VEKUnicodeString.h"
#include "VEKXmlServer.h"

namespace {

// Watchdogs against hangs and bombs, far above what any honest file of these
// sizes needs (sanitizer builds included): not speed or memory figures.
constexpr int kWatchdogSeconds = 120;
constexpr long kMemoryWatchdogKb = 1536L * 1024;
// The most a tool command may print about one of these files (a few MB at
// most): far more means the output grows without bound with the input.
constexpr long long kToolOutputCapBytes = 256LL << 20;
// The large files (a product nested a million levels deep) may take memory
// and output in proportion to their size: a few dozen times the file in
// memory (the entries that read the file into a DOM hold some 30 times a
// file of such short elements, the parser's stack of open elements alone
// some 400 bytes per level), some times the file in output (a line per
// level). Far more means a cost that grows faster than the file, such as a
// path per level that names every level above it. Sanitizer builds hold
// every allocation larger and longer.
#if defined(__SANITIZE_ADDRESS__)
#define EBOM_HOSTILE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EBOM_HOSTILE_ASAN 1
#endif
#endif
#ifdef EBOM_HOSTILE_ASAN
constexpr long kMemoryKbPerFileKb = 64;
#else
constexpr long kMemoryKbPerFileKb = 48;
#endif
constexpr long long kOutputPerFileByte = 8;

// A read of a small file ends in well under a second; one that waits for a
// pipe never does.
constexpr int kRaceWatchdogSeconds = 20;

constexpr const char* kSecretMarker = "SECRET-7f3a9c-must-never-be-read";

// Where the hostile files point: a local secret file and a local listening
// socket standing for a remote host.
struct Traps {
  std::string secretPath;
  int port = 0;
};

enum class Expect {
  Refused,  // the entry must report failure
  Either,   // well-formed and safe: the entry may read it or refuse it
};

// A minimal well-formed E-BOM file of the given version around body.
std::string Ebom(const char* version, const std::string& body, const std::string& prolog = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + prolog + "<E-BOM Version=\"" + version +
         "\">\n" + body + "</E-BOM>\n";
}

std::string Exposition(const std::string& inRoot) {
  return "<Document Type=\"Assembly\" Identifier=\"/p/top.VEKProduct\" Name=\"top\" "
         "FilePath=\"/p/top.VEKProduct\"/>\n"
         "<Exposition Version=\"0.2\"><Structure><Root Identifier=\"R\" Name=\"R\">" +
         inRoot + "</Root></Structure></Exposition>\n";
}

std::string ValidFile(const char* version) {
  std::string position = "<Position>";
  const char* names[] = {"V1", "V2", "V3", "V4", "V5", "V6", "V7", "V8", "V9", "T1", "T2", "T3"};
  for (const char* n : names) position += std::string("<") + n + ">0.5</" + n + ">";
  position += "</Position>";
  return Ebom(version,
              Exposition("<Child Identifier=\"C1\" Name=\"bolt\">" + position +
                         "<RefLink Id=\"P\"/></Child>") +
                  "<Document Type=\"Part\" Identifier=\"/p/bolt.VEKPart\" Name=\"bolt\" "
                  "FilePath=\"/p/bolt.VEKPart\"/>\n");
}

struct HostileCase {
  const char* name;
  Expect expect;
  // Writes the file at path (version: the E-BOM version the entry reads).
  // Null for the two path cases, which make the path themselves.
  std::function<std::string(const Traps&, const char* version)> content;
  // The second file of the entries that read two (diff); none: the file
  // itself again.
  std::function<std::string(const char* version)> other = nullptr;
  // Made once per test process and linked into each test's directory, and
  // allowed memory and output in proportion to its size.
  bool large = false;
};

std::string Nested(int levels) {
  std::string s;
  s.reserve(static_cast<size_t>(levels) * 50);
  for (int i = 0; i < levels; ++i) s += "<Child Identifier=\"N" + std::to_string(i) + "\" Name=\"n\">";
  for (int i = 0; i < levels; ++i) s += "</Child>";
  return s;
}

// Components shared by Identifier: each level holds the next level twice, so
// a file of linear size names a tree of 2^levels instances.
std::string SharedUnfolding(int levels) {
  std::string open, close;
  for (int i = 1; i <= levels; ++i) open += "<Child Identifier=\"S" + std::to_string(i) + "\" Name=\"s\">";
  for (int i = levels; i >= 1; --i) {
    close += "</Child>";
    close += "<Child Identifier=\"S" + std::to_string(i) + "\" Name=\"s\"/>";
  }
  return open + close;
}

// A product nested levels deep, a level per line: below the top product, an
// instance N<i> of the one reference "P" in each. In the renamed variant
// every tenth level has another identifier, so that diff finds a change all
// the way down.
std::string Chain(const char* version, int levels, bool renamed) {
  std::string s;
  s.reserve(static_cast<size_t>(levels) * 56 + 512);
  s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<E-BOM Version=\"";
  s += version;
  s += "\">\n<Document Type=\"Assembly\" Identifier=\"/p/top.VEKProduct\" Name=\"top\" "
       "FilePath=\"/p/top.VEKProduct\"/>\n<Exposition Version=\"0.2\"><Structure>\n<Root Identifier=\"R\" Name=\"R\">\n";
  for (int i = 0; i < levels; ++i) {
    s += renamed && i % 10 == 0 ? "<Child Identifier=\"M" : "<Child Identifier=\"N";
    s += std::to_string(i);
    s += "\" Name=\"n\"><RefLink Id=\"P\"/>\n";
  }
  for (int i = 0; i < levels; ++i) s += "</Child>";
  s += "</Root>\n<Reference Identifier=\"P\" Name=\"p\"/></Structure></Exposition>\n</E-BOM>\n";
  return s;
}

const std::vector<HostileCase>& Cases() {
  static const std::vector<HostileCase> cases = {
      {"ExternalEntityLocalFile", Expect::Refused,
       [](const Traps& t, const char* v) {
         return Ebom(v, Exposition("<Child Identifier=\"x\" Name=\"x\"><Position><V1>&leak;</V1>"
                                   "</Position></Child>"),
                     "<!DOCTYPE E-BOM [<!ENTITY leak SYSTEM \"file://" + t.secretPath + "\">]>\n");
       }},
      {"ExternalEntityUrl", Expect::Refused,
       [](const Traps& t, const char* v) {
         return Ebom(v, Exposition("<Child Identifier=\"x\" Name=\"x\">&remote;</Child>"),
                     "<!DOCTYPE E-BOM [<!ENTITY remote SYSTEM \"http://127.0.0.1:" +
                         std::to_string(t.port) + "/entity.xml\">]>\n");
       }},
      {"ExternalDtdUrl", Expect::Refused,
       [](const Traps& t, const char* v) {
         return Ebom(v, Exposition(""),
                     "<!DOCTYPE E-BOM SYSTEM \"http://127.0.0.1:" + std::to_string(t.port) +
                         "/E-BOM.dtd\">\n");
       }},
      {"SchemaLocationUrlAndFile", Expect::Either,
       [](const Traps& t, const char* v) {
         // Schema hints in the current instance namespace: a checker that
         // followed them would fetch the URL or open the local file.
         std::string text = Ebom(v, Exposition(""));
         std::string root = std::string("<E-BOM Version=\"") + v + "\"";
         text.replace(text.find(root), root.size(),
                      root + " xmlns=\"http://www.corvane.com/G7/Schema/E-BOM\" "
                             "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                             "xsi:schemaLocation=\"http://www.corvane.com/G7/Schema/E-BOM http://127.0.0.1:" +
                          std::to_string(t.port) + "/E-BOM.xsd\" xsi:noNamespaceSchemaLocation=\"" + t.secretPath +
                          "\"");
         return text;
       }},
      {"ParameterEntityLocalFile", Expect::Refused,
       [](const Traps& t, const char* v) {
         return Ebom(v, Exposition(""),
                     "<!DOCTYPE E-BOM [<!ENTITY % p SYSTEM \"" + t.secretPath + "\"> %p;]>\n");
       }},
      {"BillionLaughs", Expect::Refused,
       [](const Traps&, const char* v) {
         std::string dtd = "<!DOCTYPE E-BOM [<!ENTITY l0 \"lol\">";
         for (int i = 1; i <= 10; ++i) {
           dtd += "<!ENTITY l" + std::to_string(i) + " \"";
           for (int j = 0; j < 10; ++j) dtd += "&l" + std::to_string(i - 1) + ";";
           dtd += "\">";
         }
         dtd += "]>\n";
         return Ebom(v, Exposition("<Child Identifier=\"x\" Name=\"x\">&l10;</Child>"), dtd);
       }},
      {"QuadraticBlowup", Expect::Refused,
       [](const Traps&, const char* v) {
         std::string dtd = "<!DOCTYPE E-BOM [<!ENTITY big \"" + std::string(100000, 'a') + "\">]>\n";
         std::string refs;
         for (int i = 0; i < 20000; ++i) refs += "&big;";
         return Ebom(v, Exposition("<Child Identifier=\"x\" Name=\"x\">" + refs + "</Child>"), dtd);
       }},
      {"HundredThousandNestedChildren", Expect::Either,
       [](const Traps&, const char* v) { return Ebom(v, Exposition(Nested(100000))); }},
      {"TenMegabyteAttribute", Expect::Either,
       [](const Traps&, const char* v) {
         return Ebom(v, "<Document Type=\"Part\" Identifier=\"d\" Name=\"" + std::string(10 << 20, 'n') +
                            "\" FilePath=\"/p/a.VEKPart\"/>\n" +
                            Exposition("<Child Identifier=\"C\" Name=\"" + std::string(1 << 20, 'c') +
                                       "\"/>"));
       }},
      {"InvalidUtf8", Expect::Refused,
       [](const Traps&, const char* v) {
         return Ebom(v, Exposition("<Child Identifier=\"bad\xC3\x28\xFF\xFE\" Name=\"\x80\x80\"/>"));
       }},
      {"Utf8LeadByteF5", Expect::Refused,
       [](const Traps&, const char* v) {
         std::string s = ValidFile(v);
         s.replace(s.find("bolt"), 4, "b\xF5\x80\x80\x80t");
         return s;
       }},
      {"BytesAfterRoot", Expect::Refused, [](const Traps&, const char* v) { return ValidFile(v) + "\xFF\xFE"; }},
      {"NulAfterRoot", Expect::Refused,
       [](const Traps&, const char* v) { return ValidFile(v) + std::string(1, '\0'); }},
      {"OverlongUtf8", Expect::Refused,
       [](const Traps&, const char* v) {
         std::string s = ValidFile(v);
         s.replace(s.find("bolt"), 4, "\xC0\xAF\xE0\x80\xAF");
         return s;
       }},
      {"HundredThousandAttributesOnOneElement", Expect::Refused,
       [](const Traps&, const char* v) {
         std::string many = "<Document Identifier=\"m\"";
         for (int i = 0; i < 100000; ++i) many += " a" + std::to_string(i) + "=\"v\"";
         std::string s = ValidFile(v);
         return s.insert(s.find("<Exposition"), many + "/>\n");
       }},
      {"Utf16WithByteOrderMark", Expect::Either,
       [](const Traps&, const char* v) {
         std::string utf8 = ValidFile(v);
         size_t decl = utf8.find("UTF-8");
         utf8.replace(decl, 5, "UTF-16");
         std::u16string units = VEKUtf8ToUtf16(utf8);
         std::string bytes = "\xFF\xFE";
         for (char16_t u : units) {
           bytes.push_back(static_cast<char>(u & 0xFF));
           bytes.push_back(static_cast<char>(u >> 8));
         }
         return bytes;
       }},
      {"Truncated", Expect::Refused,
       [](const Traps&, const char* v) {
         std::string full = ValidFile(v);
         return full.substr(0, full.size() / 2);
       }},
      {"NulByte", Expect::Refused,
       [](const Traps&, const char* v) {
         std::string s = ValidFile(v);
         s.insert(s.find("<Exposition"), std::string("<Document Identifier=\"a\0b\"/>", 28));
         return s;
       }},
      {"BinaryGarbage", Expect::Refused,
       [](const Traps&, const char*) {
         std::mt19937 rng(7);
         std::string s(64 << 10, '\0');
         for (char& c : s) c = static_cast<char>(rng());
         return s;
       }},
      {"EmptyFile", Expect::Refused, [](const Traps&, const char*) { return std::string(); }},
      {"DirectoryAsPath", Expect::Refused, nullptr},
      {"NamedPipeAsPath", Expect::Refused, nullptr},
      {"PathDoesNotExist", Expect::Refused, nullptr},
      {"HttpUriAsPath", Expect::Refused, nullptr},
      {"FileUriOfAnotherHost", Expect::Refused, nullptr},
      {"ComponentIsItsOwnChild", Expect::Either,
       [](const Traps&, const char* v) {
         return Ebom(v, Exposition("<Child Identifier=\"R\" Name=\"again\"/><Child Identifier=\"A\" "
                                   "Name=\"a\"><Child Identifier=\"B\" Name=\"b\"><Child Identifier=\"A\" "
                                   "Name=\"a\"/></Child></Child>"));
       }},
      {"SharedComponentsUnfolding", Expect::Either,
       [](const Traps&, const char* v) { return Ebom(v, Exposition(SharedUnfolding(40))); }},
      // Every command, binding and the report in time and memory linear in
      // the levels: no path or item number that names every level above.
      {"HundredThousandLevels", Expect::Either, [](const Traps&, const char* v) { return Chain(v, 100000, false); },
       [](const char* v) { return Chain(v, 100000, true); }, true},
      {"MillionLevels", Expect::Either, [](const Traps&, const char* v) { return Chain(v, 1000000, false); },
       [](const char* v) { return Chain(v, 1000000, true); }, true},
  };
  return cases;
}

// --- the reading entries, each run in a child: 0 read, 1 refused ---

// Fails the child when the marker of the secret file shows in text.
int SecretFree(const std::string& text, int result) {
  return text.find(kSecretMarker) == std::string::npos ? result : 20;
}

int ViaLoadFile(const std::string& path, const std::string&) {
  VEKPexXMLLoader* loader = VEKPexXMLLoader::GetXMLLoaderInstance();
  if (!loader) return kIsolatedHarness;
  bool ok = loader->LoadFile(VEKUnicodeString(path.c_str()));
  delete loader;
  return ok ? 0 : 1;
}

int ViaLoadXmlFile(const std::string& path, const std::string&) {
  VEKXmlServer* server = VEKXmlServer::GetCurrentServer();
  if (!server) return kIsolatedHarness;
  std::u16string units = VEKUtf8ToUtf16(path);
  HRESULT r = server->LoadXmlFile(reinterpret_cast<const unsigned short*>(units.c_str()));
  VEKXmlComponent* root = nullptr;
  HRESULT hasRoot = server->GetRootComponent(root);
  server->Release();
  if (r == S_OK && (hasRoot != S_OK || !root)) return 21;  // success without a tree
  return r == S_OK ? 0 : 1;
}

int ViaOpenTechObjectDocument(const std::string& path, const std::string& scratch) {
  if (CORVANE_KBX2_INTERNAL_VEKORBXML() != 1) return kIsolatedHarness;
  const VEKMetaClass* meta = VEKDictionary::FindComponentByTypeName("OrbXMLFactory");
  VEKTieCreator make = meta ? VEKDictionary::FindCreator(meta, IID_VEKIExportTechObject) : nullptr;
  auto* tech = make ? static_cast<VEKIExportTechObject*>(make(nullptr, nullptr)) : nullptr;
  if (!tech) return kIsolatedHarness;
  HRESULT r = tech->OpenTechObjectDocument(VEKUnicodeString(path.c_str()));
  std::string saved;
  if (r == S_OK) {
    std::string out = scratch + "/tech-saved.xml";
    tech->SaveTechObjectDocument(VEKUnicodeString(out.c_str()));
    saved = VEKReadWholeFile(out);
  }
  tech->Release();
  return SecretFree(saved, r == S_OK ? 0 : 1);
}

int ViaLoadDocument(const std::string& path, const std::string& scratch) {
  VEKOrbXMLDataFileGeneration generator;
  HRESULT r = generator.LoadDocument(path.c_str());
  std::string saved;
  if (r == S_OK) {
    std::string out = scratch + "/data-saved.xml";
    generator.AddDocument("/p/extra.VEKPart");
    generator.SaveDocument(out.c_str());
    saved = VEKReadWholeFile(out);
  }
  return SecretFree(saved, r == S_OK ? 0 : 1);
}

struct Entry {
  const char* name;
  const char* version;  // the E-BOM version this entry reads
  std::function<int(const std::string& path, const std::string& scratch)> library;
  std::vector<std::string> toolArgs;  // the file's place is "FILE", a second file's "OTHER"
  const char* program = nullptr;      // run instead of the tool when given
  int refused = 1;                    // the exit status of a refusal (diff: 2; 1 means different)
};

#ifdef EBOM_PYTHON
// The Python module on both files: every function that walks the product.
// Exit 0 when it read them, 1 when the module refused (ebom.Error, the load's
// included), 30 for anything else that went wrong.
const char kPythonScript[] = R"(import sys, traceback
sys.path.insert(0, sys.argv[1])
import ebom
try:
    product = ebom.load(sys.argv[2])
    product.walk()
    for kind in ("summary", "indented"):
        ebom.bom(product, kind)
    ebom.where_used(product, "P")
    ebom.diff(product, ebom.load(sys.argv[3]))
except ebom.Error:
    sys.exit(1)
except BaseException:
    traceback.print_exc()
    sys.exit(30)
)";
#endif

const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = {
      {"LoadFile", "0.2", ViaLoadFile, {}},
      {"LoadXmlFile", "0.2", ViaLoadXmlFile, {}},
      {"OpenTechObjectDocument", "0.2", ViaOpenTechObjectDocument, {}},
      {"LoadDocument", "0.1", ViaLoadDocument, {}},
#ifdef EBOM_TOOL_PATH
      {"ToolShow", "0.2", nullptr, {"show", "FILE"}},
      {"ToolInspect", "0.2", nullptr, {"inspect", "FILE"}},
      {"ToolBom", "0.2", nullptr, {"bom", "FILE"}},
      {"ToolBomIndented", "0.2", nullptr, {"bom", "--kind", "indented", "FILE"}},
      {"ToolWhereUsed", "0.2", nullptr, {"where-used", "FILE", "P"}},
      {"ToolDiff", "0.2", nullptr, {"diff", "FILE", "OTHER"}, nullptr, 2},
      {"ToolReport", "0.2", nullptr, {"report", "FILE", "-o", "-"}},
      {"ToolDatafileAppend", "0.1", nullptr, {"datafile", "FILE", "--document", "/p/x.VEKPart", "--append"}},
      // The product file of an export is read as the reading commands read.
      {"ToolExport", "0.2", nullptr, {"export", "FILE", "-o", "-"}},
      {"ToolValidate", "0.2", nullptr, {"validate", "FILE"}},
      {"ToolValidateJson", "0.2", nullptr, {"validate", "--format", "json", "FILE"}},
      // Without Open CASCADE these refuse every file: not built in.
      {"ToolToStep", "0.2", nullptr, {"to-step", "FILE", "-o", "-"}},
      {"ToolToGltf", "0.2", nullptr, {"to-gltf", "FILE", "-o", "-"}},
      {"ToolToProduct", "0.2", nullptr, {"to-product", "FILE", "--nearest"}},
#endif
#ifdef EBOM_FACE_LOAD_PATH
      {"FaceLoad", "0.2", nullptr, {"FILE"}, EBOM_FACE_LOAD_PATH},
#endif
#ifdef EBOM_PYTHON
      {"PythonBindings", "0.2", nullptr, {"-c", kPythonScript, EBOM_PYTHON_DIR, "FILE", "OTHER"}, EBOM_PYTHON},
#endif
  };
  return entries;
}

// The command line of an entry that runs a program: the tool unless the
// entry names its own, with the input's path in the place of "FILE" and the
// second input's in the place of "OTHER".
[[maybe_unused]] std::vector<std::string> ProgramArguments(const Entry& entry, const std::string& path, const std::string& other) {
#ifdef EBOM_TOOL_PATH
  const char* tool = EBOM_TOOL_PATH;
#else
  const char* tool = "";
#endif
  std::vector<std::string> argv = {entry.program ? entry.program : tool};
  for (const std::string& a : entry.toolArgs) argv.push_back(a == "FILE" ? path : (a == "OTHER" ? other : a));
  return argv;
}

// Puts a large case's file (its other one with other) at path: made once per
// test process in a directory of its own, removed when the process ends, and
// linked there (a save that replaces the link leaves the made file as it
// was).
void LinkLargeFile(const HostileCase& c, const Traps& traps, const char* version, bool other,
                   const std::string& path) {
  static VEKScratchDir made;
  static std::map<std::string, std::string> files;
  const std::string key = std::string(c.name) + "-" + version + (other ? "-other" : "");
  auto found = files.find(key);
  if (found == files.end()) {
    std::string file = made / (key + ".xml");
    VEKWriteWholeFile(file, other ? c.other(version) : c.content(traps, version));
    found = files.emplace(key, file).first;
  }
  if (::link(found->second.c_str(), path.c_str()) != 0) VEKWriteWholeFile(path, VEKReadWholeFile(found->second));
}

// --- the traps ---

class HostileInput : public ::testing::TestWithParam<std::tuple<size_t, size_t>> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.Path().empty());
    traps_.secretPath = dir_ / "secret.txt";
    VEKWriteWholeFile(traps_.secretPath, std::string(kSecretMarker) + "\n");
    watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch_, 0);
    ASSERT_GE(::inotify_add_watch(watch_, traps_.secretPath.c_str(), IN_OPEN | IN_ACCESS), 0);

    ASSERT_TRUE(listener_.Listening());
    traps_.port = listener_.Port();
  }
  void TearDown() override {
    if (watch_ >= 0) ::close(watch_);
  }

  bool SecretWasOpened() const {
    char buf[4096];
    return ::read(watch_, buf, sizeof buf) > 0;
  }
  bool SomebodyConnected() const { return listener_.SomebodyConnected(); }

  VEKScratchDir dir_;
  Traps traps_;
  int watch_ = -1;
  VEKLoopbackListener listener_;
};

TEST_P(HostileInput, FailsSafely) {
  const Entry& entry = Entries()[std::get<0>(GetParam())];
  const HostileCase& hostile = Cases()[std::get<1>(GetParam())];

  std::string path = dir_ / "input.xml";
  std::string other;  // the second file of the entries that read two
  if (std::string(hostile.name) == "DirectoryAsPath") {
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
  } else if (std::string(hostile.name) == "NamedPipeAsPath") {
    // Nobody writes to it: opening it for reading would wait for ever.
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  } else if (hostile.large) {
    LinkLargeFile(hostile, traps_, entry.version, false, path);
  } else if (hostile.content) {
    VEKWriteWholeFile(path, hostile.content(traps_, entry.version));
  }
  if (hostile.other) {
    other = dir_ / "other.xml";
    LinkLargeFile(hostile, traps_, entry.version, true, other);
  }
  // A URI for the file: nothing may be fetched from the listener.
  if (std::string(hostile.name) == "HttpUriAsPath") {
    VEKWriteWholeFile(path, ValidFile(entry.version));
    path = "http://127.0.0.1:" + std::to_string(traps_.port) + "/input.xml";
  } else if (std::string(hostile.name) == "FileUriOfAnotherHost") {
    VEKWriteWholeFile(path, ValidFile(entry.version));
    path = "file://127.0.0.1" + path;
  }
  if (other.empty()) other = path;
  struct stat before {};
  bool existed = ::stat(path.c_str(), &before) == 0;
  std::string bytesBefore = existed && S_ISREG(before.st_mode) ? VEKReadWholeFile(path) : "";
  long memoryKb = kMemoryWatchdogKb;
  long long outputCap = kToolOutputCapBytes;
  if (hostile.large) {
    memoryKb = std::max(memoryKb, kMemoryKbPerFileKb * static_cast<long>(before.st_size / 1024));
    outputCap = std::max(outputCap, kOutputPerFileByte * static_cast<long long>(before.st_size));
  }

  VEKIsolatedOutcome o;
  std::string output;
  if (entry.library) {
    std::string scratch = dir_.Path();
    o = VEKRunIsolated([&] { return entry.library(path, scratch); }, kWatchdogSeconds, memoryKb);
  } else {
#if defined(EBOM_TOOL_PATH) || defined(EBOM_FACE_LOAD_PATH) || defined(EBOM_PYTHON)
    std::vector<std::string> argv = ProgramArguments(entry, path, other);
    std::string outPath = dir_ / "tool-output.txt";
    o = VEKRunProgram(argv, outPath, outputCap, kWatchdogSeconds, memoryKb);
    output = VEKReadWholeFile(outPath);
    EXPECT_LT(static_cast<long long>(output.size()), outputCap) << "the output grows without bound with the input";
#endif
  }

  RecordProperty("outcome", o.Describe());
  SCOPED_TRACE(std::string(entry.name) + " on " + hostile.name + ": " + o.Describe() + "\n" +
               output.substr(0, 2000));
  ASSERT_TRUE(o.finished);
  ASSERT_FALSE(o.signaled);
  EXPECT_NE(o.code, kIsolatedException) << "an exception left the module";
  EXPECT_NE(o.code, kIsolatedLeak) << "memory leaked";
  EXPECT_NE(o.code, 86) << "a sanitizer finding in the tool";
  EXPECT_NE(o.code, 20) << "the secret file's content reached the output";
  EXPECT_NE(o.code, 21) << "success reported without a tree";
  if (hostile.expect == Expect::Refused) {
    EXPECT_EQ(o.code, entry.refused) << "the failure must be reported";
  } else {
    EXPECT_TRUE(o.code == 0 || o.code == 1 || o.code == entry.refused);
  }
  EXPECT_LT(o.maxRssKb, memoryKb);
  EXPECT_FALSE(SecretWasOpened()) << "the local file named by the input was opened";
  EXPECT_FALSE(SomebodyConnected()) << "a connection was made to the URL in the input";
  EXPECT_EQ(output.find(kSecretMarker), std::string::npos);
  if (o.code != 0 && existed && S_ISREG(before.st_mode)) {
    EXPECT_EQ(VEKReadWholeFile(path), bytesBefore) << "a failed command changed its input file";
  }
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<size_t, size_t>>& info) {
  return std::string(Entries()[std::get<0>(info.param)].name) + "_" +
         Cases()[std::get<1>(info.param)].name;
}

// The path swapped between a regular file and a named pipe that nobody
// writes, as fast as it goes, while an entry reads it again and again: every
// read ends (with the file read, or refused), none waits for the pipe.
class SwappedForPipe : public ::testing::TestWithParam<size_t> {};

TEST_P(SwappedForPipe, NeverHangs) {
  const Entry& entry = Entries()[GetParam()];
  VEKScratchDir dir;
  const std::string path = dir / "input.xml";
  const std::string good = ValidFile(entry.version);
  VEKWriteWholeFile(path, good);
  // The swapper is a process of its own: a thread's allocations would be
  // copied, half done, into every child that reads.
  const pid_t swapper = ::fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    for (int i = 0;; ++i) {
      std::string next = dir / ("next-" + std::to_string(i % 2));
      if (i % 2 == 0) {
        if (::mkfifo(next.c_str(), 0644) != 0) continue;
      } else {
        VEKWriteWholeFile(next, good);
      }
      ::rename(next.c_str(), path.c_str());
    }
  }
  int calls = 0;
  std::string failure;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  while (std::chrono::steady_clock::now() < end && failure.empty()) {
    VEKIsolatedOutcome o;
    if (entry.library) {
      o = VEKRunIsolated([&] { return entry.library(path, dir.Path()); }, kRaceWatchdogSeconds);
    } else {
#if defined(EBOM_TOOL_PATH) || defined(EBOM_FACE_LOAD_PATH) || defined(EBOM_PYTHON)
      std::vector<std::string> argv = ProgramArguments(entry, path, path);
      o = VEKRunProgram(argv, dir / "tool-output.txt", kToolOutputCapBytes, kRaceWatchdogSeconds);
#endif
    }
    ++calls;
    if (!o.finished || o.signaled || (o.code != 0 && o.code != 1 && o.code != entry.refused)) failure = o.Describe();
  }
  ::kill(swapper, SIGKILL);
  ::waitpid(swapper, nullptr, 0);
  EXPECT_EQ(failure, "") << "after " << calls << " reads";
  EXPECT_GT(calls, 0);
}

std::string EntryName(const ::testing::TestParamInfo<size_t>& info) { return Entries()[info.param].name; }

INSTANTIATE_TEST_SUITE_P(EveryEntry, SwappedForPipe, ::testing::Range<size_t>(0, Entries().size()), EntryName);

INSTANTIATE_TEST_SUITE_P(EveryEntry, HostileInput,
                         ::testing::Combine(::testing::Range<size_t>(0, Entries().size()),
                                            ::testing::Range<size_t>(0, Cases().size())),
                         CaseName);

}  // namespace
