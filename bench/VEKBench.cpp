// Benchmarks of the module's heavy roads and of the tool's reading commands
// on generated assemblies, with three floors for the same file: a bare
// Xerces-C SAX parse with its standard scanner (the one every ratio is taken
// to), the same with the well-formedness scanner that the module's readers
// use (BareParseWF), and pugixml's parse. Beside them
// the tool's commands (show, inspect, bom; Snapshot: the tool's load of one
// file, the module's loader and the plain copy of its model; SnapshotRead:
// the same snapshot read straight from the parse, as diff, where-used and
// report read it; FaceLoad: the
// C++ face's ebom::Load, that copy turned into the value tree; Diff: two files
// read and compared; Validate: `ebom validate`'s check) and the input
// checks of the reading entries alone; `ebom export` of the same product from
// its product file (JSON) and that file's read alone (ProductRead); and the
// peers of the reading roads, the instance tree built by an expat SAX
// program and by a pugixml one (ExpatTree, PugiTree). Prints the usual benchmark lines on standard error and then one
// table: time per instance, each case's ratio to the bare parse warm
// (repeated in this process) and cold (each run in a fresh process, what a
// one-shot user sees), and peak memory, then the targets met or missed.
//
//   ebom_bench [--sizes=10000,100000] [--million] [--cold-runs=3]
//              [--breadth=10] [--repeated=0.05] [--dir=DIR] [benchmark flags]
//
// --million adds the 1,000,000-instance size (about 580 MB of file and a few
// minutes). The assemblies are those of ebom_generate (see
// VEKAssemblyGenerator.h): --breadth children per assembly, --repeated the
// share of part instances that reuse an identifier, a tenth as many parts as
// instances.
//
// Cold figures and peak memory come from children: this program with --child
// runs one case once in a fresh process and reports the seconds the case took
// and how far its high-water mark of resident memory (VmHWM) rose above its
// resident size just before the case. The cold time is the median of
// --cold-runs children.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <pugixml.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/Parser.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "VEKAssemblyGenerator.h"
#include "VEKPeerReaders.h"
#include "VEKCheckedInput.h"
#include "VEKPexXMLLoader.h"
#include "VEKUnicodeString.h"
#include "VEKXMLParser.h"
#include "VEKXmlServer.h"
#include "ebom/ebom.hpp"
#include "ebomkit/BillOfMaterials.h"
#include "ebomkit/EbomValidator.h"
#include "ebomkit/ExportCommand.h"
#include "ebomkit/ModelDiff.h"
#include "ebomkit/ModelInspect.h"
#include "ebomkit/ModelSnapshot.h"
#include "ebomkit/ProductReader.h"
#include "ebomkit/ProductTree.h"
#include "ebomkit/ProductWriter.h"
#include "ebomkit/ReportPage.h"
#include "ebomkit/TreeShow.h"

extern char** environ;

namespace {

std::string g_dir;
std::string g_self;
std::vector<int> g_sizes;
int g_coldRuns = 3;
int g_breadth = 10;
double g_repeated = 0.05;

std::string AssemblyFile(int n) { return g_dir + "/assembly-" + std::to_string(n) + ".xml"; }
std::string ExportFile(int n) { return g_dir + "/export-" + std::to_string(n) + ".xml"; }
std::string ChangedFile(int n) { return g_dir + "/changed-" + std::to_string(n) + ".xml"; }
// The same product as a product file for `ebom export`, and what that writes.
std::string ProductFile(int n) { return g_dir + "/product-" + std::to_string(n) + ".json"; }
std::string ProductExportFile(int n) { return g_dir + "/product-export-" + std::to_string(n) + ".xml"; }

// Inserts text after every step-th occurrence of mark.
std::string InsertAfterEvery(const std::string& text, const std::string& mark, size_t step, const std::string& insert) {
  std::string out;
  out.reserve(text.size() + text.size() / 100);
  size_t from = 0;
  size_t count = 0;
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + mark.size())) {
    if (++count % step != 0) continue;
    out.append(text, from, at + mark.size() - from);
    out += insert;
    from = at + mark.size();
  }
  out.append(text, from, std::string::npos);
  return out;
}

// The second file of the diff case: the assembly with every 20th instance
// moved along x (a "1" before its T1 value) and every 50th renamed.
bool WriteChangedCopy(int n) {
  std::ifstream in(AssemblyFile(n), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) return false;
  text = InsertAfterEvery(text, "<T1>", 20, "1");
  text = InsertAfterEvery(text, "<Child Identifier = \"", 50, "R");
  std::ofstream out(ChangedFile(n), std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

long long FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

VEKAssemblyShape ShapeOf(int n) {
  VEKAssemblyShape shape;
  shape.instances = n;
  shape.breadth = g_breadth;
  shape.repeatedShare = g_repeated;
  return shape;
}

// --- the operations, shared by the timed loops and the peak children ---

bool DoExport(int n, std::string* failure) {
  return VEKExportAssembly(ShapeOf(n), ExportFile(n), failure) == S_OK;
}

bool DoLoadFile(int n) {
  VEKPexXMLLoader* loader = VEKPexXMLLoader::GetXMLLoaderInstance();
  if (!loader) return false;
  bool ok = loader->LoadFile(VEKUnicodeString(AssemblyFile(n).c_str()));
  delete loader;
  return ok;
}

bool DoLoadXmlFile(int n) {
  VEKXmlServer* server = VEKXmlServer::GetCurrentServer();
  if (!server) return false;
  std::u16string path = VEKUtf8ToUtf16(AssemblyFile(n));
  HRESULT r = server->LoadXmlFile(reinterpret_cast<const unsigned short*>(path.c_str()));
  server->Release();
  return r == S_OK;
}

// The floor every ratio is taken to: Xerces-C's SAX parser with its
// standard scanner, in the host's safe settings, with handlers that do
// nothing. With wellFormedOnly, the host's safe SAX parser as it is made,
// with Xerces-C's well-formedness scanner: what the loader's own parse costs.
bool DoBareParse(int n, bool wellFormedOnly) {
  xercesc::Parser* parser = nullptr;
  VEKXMLParser::CreateSAXParser(parser, 0);
  if (!parser) return false;
  if (!wellFormedOnly) static_cast<xercesc::SAXParser*>(parser)->useScanner(xercesc::XMLUni::fgIGXMLScanner);
  xercesc::HandlerBase handlers;
  parser->setDocumentHandler(&handlers);
  parser->setErrorHandler(&handlers);
  bool ok = true;
  try {
    parser->parse(AssemblyFile(n).c_str());
  } catch (...) {
    ok = false;
  }
  delete parser;
  return ok;
}

// The byte checks every reading entry runs as the parser reads (UTF-8,
// NUL, DOCTYPE, attributes per element), alone over the same file: their
// share of a load.
bool DoInputChecks(int n) {
  VEKLoadDiagnostic diagnostic;
  int fd = VEKOpenInput(VEKUtf8ToUtf16(AssemblyFile(n)), VEKRegularFilesOnly, diagnostic);
  if (fd < 0) return false;
  VEKInputScanner scanner;
  std::vector<unsigned char> buffer(64 * 1024);
  ssize_t got;
  while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) scanner.Feed(buffer.data(), static_cast<size_t>(got));
  scanner.Finish();
  ::close(fd);
  return got == 0 && !scanner.Faulted();
}

// `ebom export` from the product file: read, checked, played to the export
// component and saved, as the command runs it.
bool DoProductExport(int n) {
  std::ostringstream out;
  try {
    ebomkit::ExportCommand::Run(ProductFile(n), ProductExportFile(n), "", false, out);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// The product file's read alone, its checks included.
bool DoProductRead(int n) {
  try {
    ebomkit::ProductDescription product = ebomkit::ProductReader::ReadFile(ProductFile(n));
    return !product.references.empty();
  } catch (const std::exception&) {
    return false;
  }
}

// The peers of the reading roads: the instance tree built by a plain expat
// SAX program and by a pugixml one.
bool DoPeerTree(int n, bool expat) {
  VEKPeerTree tree;
  bool ok = expat ? VEKReadTreeWithExpat(AssemblyFile(n), tree) : VEKReadTreeWithPugixml(AssemblyFile(n), tree);
  return ok && static_cast<int>(tree.instances.size()) == n;
}

// The second anchor: pugixml's in-memory parse of the same file.
bool DoPugiParse(int n) {
  pugi::xml_document document;
  return static_cast<bool>(document.load_file(AssemblyFile(n).c_str()));
}

// A command of the ebom tool, its output going to /dev/null through a file
// stream as a redirected standard output would take it.
template <class Command>
bool DoTool(Command command) {
  std::ofstream out("/dev/null");
  try {
    command(out);
  } catch (const std::exception&) {
    return false;
  }
  out.flush();
  return static_cast<bool>(out);
}

bool DoShow(int n, const char* format) {
  return DoTool([&](std::ostream& out) { ebomkit::TreeShow::Run(AssemblyFile(n), format, out); });
}

bool DoInspect(int n) {
  return DoTool([&](std::ostream& out) { ebomkit::ModelInspect::Run(AssemblyFile(n), false, out); });
}

bool DoBom(int n) {
  return DoTool(
      [&](std::ostream& out) { ebomkit::BillOfMaterials::Run(AssemblyFile(n), ebomkit::BomKind::kSummary, "csv", out); });
}

// `ebom to-product --nearest` without the save: the file read into its
// product and the product written as JSON. The generated files from 1000
// instances on hold constraints among their documents, which the product
// lists as not carried; the work is the same.
bool DoToProduct(int n) {
  return DoTool([&](std::ostream& out) {
    ebomkit::ProductWriter::WriteJson(ebomkit::ProductWriter::Read(AssemblyFile(n)).product, out);
  });
}

// The tool's load of one file: the module's loader and the plain copy of the
// model that diff compares.
bool DoSnapshot(int n) {
  try {
    ebomkit::ModelSnapshot s = ebomkit::ModelSnapshot::Load(AssemblyFile(n));
    return s.root.has_value();
  } catch (const std::exception&) {
    return false;
  }
}

// The read of one file that diff, where-used and report take: the same
// snapshot straight from the parse, without the loader's model.
bool DoSnapshotRead(int n) {
  try {
    ebomkit::ModelSnapshot s = ebomkit::ModelSnapshot::Read(AssemblyFile(n));
    return s.root.has_value();
  } catch (const std::exception&) {
    return false;
  }
}

// The C++ face's ebom::Load: the toolkit's model copy turned into the value tree.
bool DoFaceLoad(int n) {
  ebom::LoadResult loaded = ebom::Load(AssemblyFile(n));
  return loaded.ok() && loaded.product.root.has_value();
}

// `ebom diff` without the printing: both files loaded and compared. The
// table gives it per input file (half of the whole).
bool DoDiff(int n) {
  try {
    ebomkit::ModelSnapshot a = ebomkit::ModelSnapshot::Read(AssemblyFile(n));
    ebomkit::ModelSnapshot b = ebomkit::ModelSnapshot::Read(ChangedFile(n));
    ebomkit::ProductTree oldTree(a, AssemblyFile(n));
    ebomkit::ProductTree newTree(b, ChangedFile(n));
    oldTree.CheckExpansion(AssemblyFile(n));
    newTree.CheckExpansion(ChangedFile(n));
    return !ebomkit::DiffModels(oldTree, newTree, ebomkit::DiffOptions{}).empty();
  } catch (const std::exception&) {
    return false;
  }
}

// `ebom validate`'s check: schema, the module's rules and the layout in one
// pass. A file the export wrote must pass without a finding.
bool DoValidate(int n) {
  ebomkit::ValidationReport report = ebomkit::EbomValidator::ValidateFile(AssemblyFile(n));
  return report.findings.empty();
}

// `ebom report`: the file loaded, validated and written as its page. The
// page's size is kept for the line after the table.
std::map<int, long long> g_pageBytes;
bool DoReport(int n) {
  const std::string page = g_dir + "/page-" + std::to_string(n) + ".html";
  try {
    std::ofstream out("/dev/null");
    ebomkit::ReportPage::Run(AssemblyFile(n), page, "summary", "bench", out);
  } catch (const std::exception&) {
    return false;
  }
  struct stat st{};
  if (::stat(page.c_str(), &st) != 0) return false;
  g_pageBytes[n] = static_cast<long long>(st.st_size);
  return true;
}

// What durability costs a save: the bytes of the export file written to a
// new file and renamed over the target, once plainly and once flushed as the
// module's saves do it (the file before the rename, the directory after).
bool WriteCopy(int n, bool flushed) {
  static std::map<int, std::string> texts;
  std::string& text = texts[n];
  if (text.empty()) {
    std::ifstream in(AssemblyFile(n), std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::string target = g_dir + "/copy-" + std::to_string(n) + ".xml";
  const std::string temp = target + ".new";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = !text.empty() && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (flushed) ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (ok && flushed) {
    int dir = ::open(g_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = dir >= 0 && ::fsync(dir) == 0;
    if (dir >= 0) ::close(dir);
  }
  return ok;
}

// Every case in the order of the table; the tool's commands carry the name
// they have on the command line.
const char* const kCases[] = {"Export",    "ebom export", "ProductRead", "LoadFile",     "LoadXmlFile", "ebom show",
                              "ebom show --format json", "ebom inspect", "ebom bom", "ebom to-product",
                              "Snapshot",  "SnapshotRead", "FaceLoad",     "Diff",        "Validate",    "ebom report",
                              "InputChecks", "BareParse",  "BareParseWF", "PugiParse",   "ExpatTree",   "PugiTree",  "WritePlain",
                              "WriteFlushed"};

bool DoCase(const std::string& name, int n) {
  if (name == "InputChecks") return DoInputChecks(n);
  if (name == "Export") return DoExport(n, nullptr);
  if (name == "LoadFile") return DoLoadFile(n);
  if (name == "LoadXmlFile") return DoLoadXmlFile(n);
  if (name == "ebom show") return DoShow(n, "text");
  if (name == "ebom show --format json") return DoShow(n, "json");
  if (name == "ebom inspect") return DoInspect(n);
  if (name == "ebom bom") return DoBom(n);
  if (name == "ebom to-product") return DoToProduct(n);
  if (name == "Snapshot") return DoSnapshot(n);
  if (name == "SnapshotRead") return DoSnapshotRead(n);
  if (name == "FaceLoad") return DoFaceLoad(n);
  if (name == "Diff") return DoDiff(n);
  if (name == "Validate") return DoValidate(n);
  if (name == "ebom report") return DoReport(n);
  if (name == "BareParse") return DoBareParse(n, false);
  if (name == "BareParseWF") return DoBareParse(n, true);
  if (name == "PugiParse") return DoPugiParse(n);
  if (name == "ebom export") return DoProductExport(n);
  if (name == "ProductRead") return DoProductRead(n);
  if (name == "ExpatTree") return DoPeerTree(n, true);
  if (name == "PugiTree") return DoPeerTree(n, false);
  if (name == "WritePlain") return WriteCopy(n, false);
  if (name == "WriteFlushed") return WriteCopy(n, true);
  return false;
}

// --- cold runs and peak memory in fresh children ---

long long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  size_t len = std::strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, len, key) == 0) return std::atoll(line.c_str() + len);
  return -1;
}

// Child side: prints the seconds the case took and the rise of the
// high-water mark in bytes, or "-1 -1".
int CaseChild(const std::string& name, int n) {
  VEKXMLParser::Initialize();
  long long before = StatusKb("VmRSS:");
  auto start = std::chrono::steady_clock::now();
  bool ok = DoCase(name, n);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  long long peak = StatusKb("VmHWM:");
  if (ok && before >= 0 && peak >= 0)
    std::printf("%.9f %lld\n", seconds, (peak - before) * 1024);
  else
    std::printf("-1 -1\n");
  return ok ? 0 : 1;
}

struct ChildFigures {
  double seconds = -1;
  double peakBytes = -1;
};

ChildFigures RunChild(const std::string& name, int n) {
  ChildFigures figures;
  int fds[2];
  if (::pipe(fds) != 0) return figures;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<std::string> args = {g_self, "--child", name, std::to_string(n), "--dir=" + g_dir,
                                   "--breadth=" + std::to_string(g_breadth),
                                   "--repeated=" + std::to_string(g_repeated)};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, g_self.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string out;
  char buf[64];
  ssize_t got;
  while (rc == 0 && (got = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(got));
  ::close(fds[0]);
  int status = 0;
  if (rc != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return figures;
  std::sscanf(out.c_str(), "%lf %lf", &figures.seconds, &figures.peakBytes);
  return figures;
}

// The median cold time of g_coldRuns children and the peak of the first.
ChildFigures MeasureCold(const std::string& name, int n) {
  ChildFigures result;
  std::vector<double> times;
  for (int i = 0; i < std::max(1, g_coldRuns); ++i) {
    ChildFigures f = RunChild(name, n);
    if (f.seconds < 0) return ChildFigures();
    if (i == 0) result.peakBytes = f.peakBytes;
    times.push_back(f.seconds);
  }
  std::sort(times.begin(), times.end());
  result.seconds = times[times.size() / 2];
  return result;
}

// --- benchmark cases ---

void RunCase(benchmark::State& state, const std::string& name, int n) {
  long long bytes = FileSize(AssemblyFile(n));
  if (bytes <= 0) {
    state.SkipWithError("no generated assembly file");
    return;
  }
  std::string failure;
  for (auto _ : state) {
    bool ok = name == "Export" ? DoExport(n, &failure) : DoCase(name, n);
    if (!ok) {
      state.SkipWithError((name + " failed " + failure).c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["file_bytes"] = static_cast<double>(bytes);
  // The children are run once per case, not per repetition.
  static std::map<std::string, ChildFigures> cold;
  std::string key = name + "/" + std::to_string(n);
  if (!cold.count(key)) cold[key] = MeasureCold(name, n);
  state.counters["peak_bytes"] = cold[key].peakBytes;
  state.counters["cold_seconds"] = cold[key].seconds;
}

// Keeps every run for the table printed after the usual output; with
// repetitions the table takes each case's fastest, the one least disturbed by
// whatever else the machine was doing.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration) runs_.push_back(r);
    ConsoleReporter::ReportRuns(runs);
  }
  const std::vector<Run>& Runs() const { return runs_; }

 private:
  std::vector<Run> runs_;
};

struct Figures {
  bool ok = false;
  double seconds = 0;      // per iteration, warm
  double coldSeconds = -1;  // one run in a fresh process
  double fileBytes = 0;
  double peakBytes = -1;
};

double Seconds(const benchmark::BenchmarkReporter::Run& r) {
  double t = r.GetAdjustedRealTime();
  switch (r.time_unit) {
    case benchmark::kNanosecond: return t * 1e-9;
    case benchmark::kMicrosecond: return t * 1e-6;
    case benchmark::kMillisecond: return t * 1e-3;
    default: return t;
  }
}

double Counter(const benchmark::BenchmarkReporter::Run& r, const char* name) {
  auto it = r.counters.find(name);
  return it == r.counters.end() ? -1 : it->second.value;
}

using FigureTable = std::map<std::string, std::map<int, Figures>>;

FigureTable Collect(const std::vector<benchmark::BenchmarkReporter::Run>& runs) {
  FigureTable f;
  for (const auto& r : runs) {
    std::string full = r.benchmark_name();
    size_t slash = full.find('/');
    if (slash == std::string::npos) continue;
    Figures& x = f[full.substr(0, slash)][std::atoi(full.c_str() + slash + 1)];
    if (r.error_occurred || (x.ok && Seconds(r) >= x.seconds)) continue;
    x.ok = true;
    x.seconds = Seconds(r);
    x.fileBytes = Counter(r, "file_bytes");
    x.peakBytes = Counter(r, "peak_bytes");
    x.coldSeconds = Counter(r, "cold_seconds");
    if (full.compare(0, slash, "Diff") == 0) {
      // Per input file: the times are halved; the peak holds both models.
      x.seconds /= 2;
      if (x.coldSeconds > 0) x.coldSeconds /= 2;
    }
  }
  return f;
}

std::string Grouped(long long n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

void PrintTable(const FigureTable& table) {
  FigureTable f = table;
  std::printf("\n| case | instances | file MB | µs/instance | × bare warm | × bare cold | peak MB | peak / file |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|\n");
  for (int n : g_sizes) {
    const Figures& bare = f["BareParse"][n];
    for (const char* c : kCases) {
      const Figures& x = f[c][n];
      if (!x.ok) {
        std::printf("| %s | %s | (failed or not run) | | | | | |\n", c, Grouped(n).c_str());
        continue;
      }
      double cold = x.coldSeconds > 0 && bare.coldSeconds > 0 ? x.coldSeconds / bare.coldSeconds : -1;
      std::printf("| %s | %s | %.1f | %.2f | %.2f | ", c, Grouped(n).c_str(), x.fileBytes / 1e6,
                  x.seconds / n * 1e6, bare.ok ? x.seconds / bare.seconds : 0.0);
      if (cold > 0)
        std::printf("%.2f", cold);
      else
        std::printf("—");
      if (x.peakBytes >= 0)
        std::printf(" | %.1f | %.2f |\n", x.peakBytes / 1e6, x.peakBytes / x.fileBytes);
      else
        std::printf(" | — | — |\n");
    }
  }

  // The report page is one file to mail around: its size beside the file's.
  for (int n : g_sizes) {
    auto page = g_pageBytes.find(n);
    const Figures& x = f["ebom report"][n];
    if (page == g_pageBytes.end() || !x.ok || x.fileBytes <= 0) continue;
    std::printf("\nreport page at %s instances: %.1f MB, %.3f of the file", Grouped(n).c_str(), page->second / 1e6,
                static_cast<double>(page->second) / x.fileBytes);
  }
  std::printf("\n");

  std::printf("\ntargets\n");
  auto verdict = [](bool measured, double v, double limit, const std::string& what) {
    if (!measured)
      std::printf("  %-58s not measured\n", what.c_str());
    else
      std::printf("  %-58s %8.2f  (<= %.1f) %s\n", what.c_str(), v, limit, v <= limit ? "met" : "MISSED");
  };
  // Ratio limits to the bare parse, warm and cold, from 100,000 instances on.
  struct Limit {
    const char* name;
    double time;
    double peak;  // peak / file; 0 when not a target
  };
  const Limit limits[] = {{"Export", 1.3, 2},
                          {"LoadFile", 1.5, 2},
                          {"LoadXmlFile", 2, 2},
                          {"ebom show", 2.5, 0},
                          {"ebom show --format json", 2.5, 0},
                          {"ebom inspect", 2.5, 0},
                          {"ebom bom", 2.5, 0},
                          {"Diff", 2.5, 0},
                          {"Validate", 3, 0}};
  for (int n : g_sizes) {
    if (n < 100000) continue;
    const Figures& bare = f["BareParse"][n];
    std::string at = " at " + Grouped(n);
    for (const Limit& l : limits) {
      const Figures& x = f[l.name][n];
      std::string name = l.name;
      verdict(x.ok && bare.ok, x.seconds / bare.seconds, l.time, name + " / bare parse, warm" + at);
      verdict(x.ok && x.coldSeconds > 0 && bare.coldSeconds > 0, x.coldSeconds / bare.coldSeconds,
              l.time, name + " / bare parse, cold" + at);
      if (l.peak > 0)
        verdict(x.ok && x.peakBytes >= 0, x.peakBytes / x.fileBytes, l.peak,
                name + " peak memory / file size" + at);
    }
    // validate against the load it includes; diff (per input file) against
    // loading one file.
    const Figures& load = f["LoadFile"][n];
    const Figures& v = f["Validate"][n];
    const Figures& d = f["Diff"][n];
    verdict(v.ok && load.ok, v.seconds / load.seconds, 2, "Validate / LoadFile" + at);
    verdict(d.ok && load.ok, d.seconds / load.seconds, 3, "Diff / LoadFile of both files" + at);
    verdict(d.ok && load.ok && d.coldSeconds > 0 && load.coldSeconds > 0, d.coldSeconds / load.coldSeconds,
            3, "Diff / LoadFile of both files, cold" + at);
    // diff holds the snapshots of both files: its peak against the larger.
    const double larger = static_cast<double>(std::max(FileSize(AssemblyFile(n)), FileSize(ChangedFile(n))));
    verdict(d.ok && d.peakBytes >= 0 && larger > 0, d.peakBytes / larger, 2, "Diff peak memory / larger file" + at);
    // report (load, check and page) against show --format json of the file.
    const Figures& rep = f["ebom report"][n];
    const Figures& json = f["ebom show --format json"][n];
    verdict(rep.ok && json.ok, rep.seconds / json.seconds, 1.5, "ebom report / show --format json, warm" + at);
    verdict(rep.ok && json.ok && rep.coldSeconds > 0 && json.coldSeconds > 0, rep.coldSeconds / json.coldSeconds,
            1.5, "ebom report / show --format json, cold" + at);
    // `ebom export` against the module's own export of the same product,
    // its peak against the file it writes.
    const Figures& e = f["Export"][n];
    const Figures& pe = f["ebom export"][n];
    verdict(pe.ok && e.ok, pe.seconds / e.seconds, 1.3, "ebom export / Export, warm" + at);
    verdict(pe.ok && e.ok && pe.coldSeconds > 0 && e.coldSeconds > 0, pe.coldSeconds / e.coldSeconds, 1.3,
            "ebom export / Export, cold" + at);
    verdict(pe.ok && pe.peakBytes >= 0, pe.peakBytes / pe.fileBytes, 2, "ebom export peak memory / file written" + at);
    const Figures& pr = f["ProductRead"][n];
    if (pr.ok && e.ok)
      std::printf("  %-58s %8.2f  (cold %.2f; product file %.1f MB)\n", ("ProductRead / Export, warm" + at).c_str(),
                  pr.seconds / e.seconds, pr.coldSeconds > 0 && e.coldSeconds > 0 ? pr.coldSeconds / e.coldSeconds : 0.0,
                  static_cast<double>(FileSize(ProductFile(n))) / 1e6);
    // The reading roads against the peers' instance trees; no target.
    for (const char* peer : {"ExpatTree", "PugiTree"}) {
      const Figures& p = f[peer][n];
      for (const char* road : {"LoadFile", "FaceLoad"}) {
        const Figures& r = f[road][n];
        if (!p.ok || !r.ok) continue;
        std::printf("  %-58s %8.2f  (cold %.2f, peak %.2f)\n",
                    (std::string(road) + " / " + peer + ", warm" + at).c_str(), r.seconds / p.seconds,
                    r.coldSeconds > 0 && p.coldSeconds > 0 ? r.coldSeconds / p.coldSeconds : 0.0,
                    p.peakBytes > 0 ? r.peakBytes / p.peakBytes : 0.0);
      }
    }
    // The loader against its own parser's bare parse; no target.
    const Figures& wf = f["BareParseWF"][n];
    if (load.ok && wf.ok && bare.ok)
      std::printf("  %-58s %8.2f  (cold %.2f; that parse is %.2f of the bare parse)\n",
                  ("LoadFile / well-formedness parse, warm" + at).c_str(), load.seconds / wf.seconds,
                  load.coldSeconds > 0 && wf.coldSeconds > 0 ? load.coldSeconds / wf.coldSeconds : 0.0,
                  wf.seconds / bare.seconds);
    // What the save's flushes add to an export of this size; no target, the
    // disk decides.
    const Figures& plain = f["WritePlain"][n];
    const Figures& flushed = f["WriteFlushed"][n];
    if (e.ok && plain.ok && flushed.ok)
      std::printf("  %-58s %8.2f  (flushed write %.1f ms, plain %.1f ms, export %.1f ms)\n",
                  ("save flushes / Export" + at).c_str(), (flushed.seconds - plain.seconds) / e.seconds,
                  flushed.seconds * 1e3, plain.seconds * 1e3, e.seconds * 1e3);
  }
  // Cost per instance may grow by 1.2 times from the smallest size to the
  // largest, for every case.
  if (g_sizes.size() >= 2) {
    int small = g_sizes.front(), large = g_sizes.back();
    for (const Limit& l : limits) {
      const Figures& a = f[l.name][small];
      const Figures& b = f[l.name][large];
      verdict(a.ok && b.ok, b.seconds / large / (a.seconds / small), 1.2,
              std::string(l.name) + " per instance, " + Grouped(large) + " vs " + Grouped(small));
    }
  }
}

std::vector<int> ParseSizes(const std::string& list) {
  std::vector<int> sizes;
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ','))
    if (std::atoi(item.c_str()) > 0) sizes.push_back(std::atoi(item.c_str()));
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  char self[4096];
  ssize_t len = ::readlink("/proc/self/exe", self, sizeof self - 1);
  g_self = len > 0 ? std::string(self, static_cast<size_t>(len)) : argv[0];
  g_sizes = {10000, 100000};
  bool million = false;
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--sizes=", 8) == 0)
      g_sizes = ParseSizes(argv[i] + 8);
    else if (std::strcmp(argv[i], "--million") == 0)
      million = true;
    else if (std::strncmp(argv[i], "--cold-runs=", 12) == 0)
      g_coldRuns = std::atoi(argv[i] + 12);
    else if (std::strncmp(argv[i], "--breadth=", 10) == 0)
      g_breadth = std::atoi(argv[i] + 10);
    else if (std::strncmp(argv[i], "--repeated=", 11) == 0)
      g_repeated = std::atof(argv[i] + 11);
    else if (std::strncmp(argv[i], "--dir=", 6) == 0)
      g_dir = argv[i] + 6;
    else
      rest.push_back(argv[i]);
  }
  if (argc >= 4 && std::strcmp(argv[1], "--child") == 0) {
    if (g_dir.empty()) return 2;
    return CaseChild(argv[2], std::atoi(argv[3]));
  }
  if (million && std::find(g_sizes.begin(), g_sizes.end(), 1000000) == g_sizes.end())
    g_sizes.push_back(1000000);
  std::sort(g_sizes.begin(), g_sizes.end());
  if (g_dir.empty()) {
    char tmpl[] = "/tmp/ebom-bench-XXXXXX";
    if (!::mkdtemp(tmpl)) return 2;
    g_dir = tmpl;
  }
  if (VEKXMLParser::Initialize() != S_OK) return 2;

  // The files every reading case reads: one export of each size, untimed.
  for (int n : g_sizes) {
    std::string failure;
    HRESULT r = VEKExportAssembly(ShapeOf(n), AssemblyFile(n), &failure);
    if (r != S_OK)
      std::fprintf(stderr, "generating %d instances failed: %s (0x%08x)\n", n, failure.c_str(),
                   static_cast<unsigned>(r));
    else if (!WriteChangedCopy(n))
      std::fprintf(stderr, "writing the changed copy of %d instances failed\n", n);
    if (!VEKWriteAssemblyProduct(ShapeOf(n), ProductFile(n)))
      std::fprintf(stderr, "writing the product file of %d instances failed\n", n);
  }

  for (int n : g_sizes) {
    for (const char* c : kCases) {
      std::string name = std::string(c) + "/" + std::to_string(n);
      std::string caseName = c;
      benchmark::RegisterBenchmark(name.c_str(), [caseName, n](benchmark::State& s) {
        RunCase(s, caseName, n);
      })->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(n >= 100000 ? 1.0 : 0.5);
    }
  }
  int restc = static_cast<int>(rest.size());
  rest.push_back(nullptr);
  benchmark::Initialize(&restc, rest.data());
  TableReporter reporter;
  reporter.SetOutputStream(&std::cerr);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintTable(Collect(reporter.Runs()));
  benchmark::Shutdown();
  return 0;
}
