// Benchmarks of the module's three heavy roads on generated assemblies, with a
// bare SAX parse of the same file as the floor, all in one run, of `ebom
// validate`'s check, and of the tool's `diff` of two such files (Snapshot: the
// tool's load of one file, the module's loader and the copy of its model;
// FaceLoad: the C++ face's ebom::Load, that copy turned into the value tree;
// Diff: both files loaded and compared). Prints the usual benchmark lines and
// then one table: time per instance, MB/s of the file, peak memory, the time
// in a fresh process (cold), and each case's ratio to the bare parse.
//
//   ebom_bench [--sizes=1000,10000,100000] [--breadth=10] [--repeated=0.05]
//              [--dir=DIR] [benchmark flags]
//
// The assemblies are those of ebom_generate (see VEKAssemblyGenerator.h):
// --breadth children per assembly, --repeated the share of part instances
// that reuse an identifier, a tenth as many parts as instances.
//
// Peak memory is measured honestly per case: each case runs once more in a
// fresh child process (this program with --peak), which reports how far its
// high-water mark of resident memory (VmHWM) rose above its resident size just
// before the operation, and how long that first, cold run took.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/Parser.hpp>

#include "EbomValidator.h"
#include "ModelDiff.h"
#include "ModelSnapshot.h"
#include "ProductTree.h"
#include "VEKAssemblyGenerator.h"
#include "VEKCheckedInput.h"
#include "VEKPexXMLLoader.h"
#include "VEKUnicodeString.h"
#include "VEKXMLParser.h"
#include "VEKXmlServer.h"
#include "ebom/ebom.hpp"

extern char** environ;

namespace {

std::string g_dir;
std::string g_self;
std::vector<int> g_sizes;
int g_breadth = 10;
double g_repeated = 0.05;

std::string AssemblyFile(int n) { return g_dir + "/assembly-" + std::to_string(n) + ".xml"; }
std::string ExportFile(int n) { return g_dir + "/export-" + std::to_string(n) + ".xml"; }
std::string ChangedFile(int n) { return g_dir + "/changed-" + std::to_string(n) + ".xml"; }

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

// The floor: the same safe SAX parser the loader gets, with handlers that do
// nothing.
bool DoBareParse(int n) {
  xercesc::Parser* parser = nullptr;
  VEKXMLParser::CreateSAXParser(parser, 0);
  if (!parser) return false;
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

// The tool's load of one file: the module's loader and the plain copy of the
// model that diff compares.
bool DoSnapshot(int n) {
  try {
    ebomtool::ModelSnapshot s = ebomtool::ModelSnapshot::Load(AssemblyFile(n));
    return s.root.has_value();
  } catch (const std::exception&) {
    return false;
  }
}

// The C++ face's ebom::Load: the tool's model copy turned into the value tree.
bool DoFaceLoad(int n) {
  ebom::LoadResult loaded = ebom::Load(AssemblyFile(n));
  return loaded.ok() && loaded.product.root.has_value();
}

// `ebom diff` without the printing: both files loaded and compared.
bool DoDiff(int n) {
  try {
    ebomtool::ModelSnapshot a = ebomtool::ModelSnapshot::Load(AssemblyFile(n));
    ebomtool::ModelSnapshot b = ebomtool::ModelSnapshot::Load(ChangedFile(n));
    ebomtool::ProductTree oldTree(a, AssemblyFile(n));
    ebomtool::ProductTree newTree(b, ChangedFile(n));
    oldTree.CheckExpansion(AssemblyFile(n));
    newTree.CheckExpansion(ChangedFile(n));
    return !ebomtool::DiffModels(oldTree, newTree, ebomtool::DiffOptions{}).empty();
  } catch (const std::exception&) {
    return false;
  }
}

// `ebom validate`'s check: schema, the module's rules and the layout in one
// pass. A file the export wrote must pass without a finding.
bool DoValidate(int n) {
  ebomtool::ValidationReport report = ebomtool::EbomValidator::ValidateFile(AssemblyFile(n));
  return report.findings.empty();
}

bool DoCase(const std::string& name, int n) {
  if (name == "InputChecks") return DoInputChecks(n);
  if (name == "Export") return DoExport(n, nullptr);
  if (name == "LoadFile") return DoLoadFile(n);
  if (name == "LoadXmlFile") return DoLoadXmlFile(n);
  if (name == "BareParse") return DoBareParse(n);
  if (name == "Snapshot") return DoSnapshot(n);
  if (name == "FaceLoad") return DoFaceLoad(n);
  if (name == "Diff") return DoDiff(n);
  if (name == "Validate") return DoValidate(n);
  return false;
}

// --- peak memory in a fresh child ---

long long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  size_t len = std::strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, len, key) == 0) return std::atoll(line.c_str() + len);
  return -1;
}

// Child side: prints the rise of the high-water mark in bytes (or -1) and the
// seconds the operation took.
int PeakChild(const std::string& name, int n) {
  VEKXMLParser::Initialize();
  long long before = StatusKb("VmRSS:");
  auto start = std::chrono::steady_clock::now();
  bool ok = DoCase(name, n);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  long long peak = StatusKb("VmHWM:");
  std::printf("%lld %.9f\n", ok && before >= 0 && peak >= 0 ? (peak - before) * 1024 : -1, seconds);
  return ok ? 0 : 1;
}

struct ColdRun {
  double peakBytes = -1;
  double seconds = -1;
};

ColdRun MeasurePeak(const std::string& name, int n) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<std::string> args = {g_self, "--peak", name, std::to_string(n), "--dir=" + g_dir,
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
    return {};
  ColdRun cold;
  if (std::sscanf(out.c_str(), "%lf %lf", &cold.peakBytes, &cold.seconds) != 2) return {};
  return cold;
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
  // Peak memory does not vary between repetitions: measured once per case,
  // with the cold time of that first run in a fresh process.
  static std::map<std::string, ColdRun> peaks;
  std::string key = name + "/" + std::to_string(n);
  if (!peaks.count(key)) peaks[key] = MeasurePeak(name, n);
  state.counters["peak_bytes"] = peaks[key].peakBytes;
  state.counters["cold_seconds"] = peaks[key].seconds;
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
  double seconds = 0;  // per iteration
  double fileBytes = 0;
  double peakBytes = 0;
  double coldSeconds = -1;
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

void PrintTable(const std::vector<benchmark::BenchmarkReporter::Run>& runs) {
  const char* cases[] = {"Export",   "LoadFile", "LoadXmlFile", "InputChecks", "Validate",
                         "BareParse", "Snapshot", "FaceLoad",   "Diff"};
  std::map<std::string, std::map<int, Figures>> f;
  for (const auto& r : runs) {
    std::string full = r.benchmark_name();
    size_t slash = full.find('/');
    if (slash == std::string::npos) continue;
    Figures& x = f[full.substr(0, slash)][std::atoi(full.c_str() + slash + 1)];
    if (r.error_occurred || (x.ok && Seconds(r) >= x.seconds)) continue;
    x.ok = true;
    x.seconds = Seconds(r);
    auto fb = r.counters.find("file_bytes");
    auto pb = r.counters.find("peak_bytes");
    auto cs = r.counters.find("cold_seconds");
    x.fileBytes = fb == r.counters.end() ? 0 : fb->second.value;
    x.peakBytes = pb == r.counters.end() ? -1 : pb->second.value;
    x.coldSeconds = cs == r.counters.end() ? -1 : cs->second.value;
  }

  std::printf("\n%-12s %9s %9s %14s %8s %10s %10s %9s %9s %11s\n", "case", "instances", "file MB",
              "us/instance", "MB/s", "peak MB", "peak/file", "x bare", "cold ms", "cold x bare");
  for (int n : g_sizes) {
    const Figures& bare = f["BareParse"][n];
    for (const char* c : cases) {
      const Figures& x = f[c][n];
      if (!x.ok) {
        std::printf("%-12s %9d   (failed or not run)\n", c, n);
        continue;
      }
      double mb = x.fileBytes / 1e6;
      bool cold = x.coldSeconds >= 0 && bare.ok && bare.coldSeconds > 0;
      std::printf("%-12s %9d %9.2f %14.3f %8.1f %10.1f %10.2f %9.2f %9.1f %11.2f\n", c, n, mb,
                  x.seconds / n * 1e6, mb / x.seconds, x.peakBytes / 1e6, x.peakBytes / x.fileBytes,
                  bare.ok ? x.seconds / bare.seconds : 0.0, x.coldSeconds * 1e3,
                  cold ? x.coldSeconds / bare.coldSeconds : 0.0);
    }
  }

  std::printf("\ntargets\n");
  auto verdict = [](bool measured, double v, double limit, const std::string& what) {
    if (!measured)
      std::printf("  %-52s not measured\n", what.c_str());
    else
      std::printf("  %-52s %8.2f  (<= %.1f) %s\n", what.c_str(), v, limit, v <= limit ? "met" : "MISSED");
  };
  const Figures& e10 = f["Export"][10000];
  const Figures& e100 = f["Export"][100000];
  verdict(e10.ok && e100.ok, e100.seconds / 100000 / (e10.seconds / 10000), 1.5,
          "export per instance, 100,000 vs 10,000");
  for (int n : g_sizes) {
    const Figures& bare = f["BareParse"][n];
    std::string at = " at " + std::to_string(n);
    const Figures& e = f["Export"][n];
    const Figures& l = f["LoadFile"][n];
    const Figures& x = f["LoadXmlFile"][n];
    verdict(e.ok && bare.ok, e.seconds / bare.seconds, 8, "export / bare parse" + at);
    verdict(l.ok && bare.ok, l.seconds / bare.seconds, 3, "LoadFile / bare parse" + at);
    verdict(x.ok && bare.ok, x.seconds / bare.seconds, 4, "LoadXmlFile / bare parse" + at);
    const Figures& v = f["Validate"][n];
    verdict(v.ok && l.ok, v.seconds / l.seconds, 2, "validate / LoadFile" + at);
    verdict(v.ok && bare.ok, v.seconds / bare.seconds, 3, "validate / bare parse" + at);
    verdict(l.ok && l.peakBytes >= 0, l.peakBytes / l.fileBytes, 4, "LoadFile peak memory / file size" + at);
    verdict(e.ok && e.peakBytes >= 0, e.peakBytes / e.fileBytes, 20, "export peak memory / file size" + at);
    // diff loads two files of the same size: its cost against loading both.
    const Figures& d = f["Diff"][n];
    verdict(d.ok && l.ok, d.seconds / (2 * l.seconds), 3, "diff / LoadFile of both files" + at);
    verdict(d.ok && l.ok && d.coldSeconds > 0 && l.coldSeconds > 0, d.coldSeconds / (2 * l.coldSeconds), 3,
            "diff / LoadFile of both files, cold" + at);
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
  g_sizes = {1000, 10000, 100000};
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--sizes=", 8) == 0)
      g_sizes = ParseSizes(argv[i] + 8);
    else if (std::strncmp(argv[i], "--breadth=", 10) == 0)
      g_breadth = std::atoi(argv[i] + 10);
    else if (std::strncmp(argv[i], "--repeated=", 11) == 0)
      g_repeated = std::atof(argv[i] + 11);
    else if (std::strncmp(argv[i], "--dir=", 6) == 0)
      g_dir = argv[i] + 6;
    else
      rest.push_back(argv[i]);
  }
  if (argc >= 4 && std::strcmp(argv[1], "--peak") == 0) {
    if (g_dir.empty()) return 2;
    return PeakChild(argv[2], std::atoi(argv[3]));
  }
  if (g_dir.empty()) {
    char tmpl[] = "/tmp/ebom-bench-XXXXXX";
    if (!::mkdtemp(tmpl)) return 2;
    g_dir = tmpl;
  }
  if (VEKXMLParser::Initialize() != S_OK) return 2;

  // The files every load case reads: one export of each size, untimed.
  for (int n : g_sizes) {
    std::string failure;
    HRESULT r = VEKExportAssembly(ShapeOf(n), AssemblyFile(n), &failure);
    if (r != S_OK)
      std::fprintf(stderr, "generating %d instances failed: %s (0x%08x)\n", n, failure.c_str(),
                   static_cast<unsigned>(r));
    else if (!WriteChangedCopy(n))
      std::fprintf(stderr, "writing the changed copy of %d instances failed\n", n);
  }

  for (int n : g_sizes) {
    for (const char* c : {"Export", "LoadFile", "LoadXmlFile", "InputChecks", "Validate", "BareParse", "Snapshot",
                          "FaceLoad", "Diff"}) {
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
  PrintTable(reporter.Runs());
  benchmark::Shutdown();
  return 0;
}
