// from-step and to-step on a generated assembly beside Open CASCADE's own
// read and write of the same STEP file, the floor each is measured against:
//   floor read   STEPCAFControl_Reader: ReadFile and Transfer into an XDE document
//   from-step    the whole command: read, walk, part files, export, save
//   floor write  STEPCAFControl_Writer: Transfer and Write of that document
//   to-step      the whole command: load the E-BOM file, build the document,
//                read the part's geometry, write, save
//   report       the report page of from-step's product, without shapes
//   report-shapes the same page with the part's mesh (read, meshed, held
//                once), against report as its floor; the pages' sizes too
// The assembly: "Grid" of rows, each row an assembly of its own holding its
// cells, every cell the same box part (its representation a BREP file), each
// placement turned and moved: the STEP file holds every occurrence. Warm: the median of --runs runs in this process. Cold: the median of
// --cold-runs fresh processes (this program with --child=CASE), each timing
// its case alone, with the peak resident size of the first.
// --cases=NAME,... measures only those cases and their floors (the report
// cases read from.xml, which a from-step run left in DIR).
//   ebom_step_bench [--instances=10000] [--runs=5] [--cold-runs=3] [--dir=DIR] [--cases=to-step,...]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepTools.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Controller.hxx>
#include <TDocStd_Document.hxx>
#include <XCAFApp_Application.hxx>

#include "ebomexchange/Exchange.h"
#include "ebomexchange/ReportMeshes.h"
#include "ebomkit/ExportDriver.h"
#include "ebomkit/ProductDescription.h"
#include "ebomkit/ProductReader.h"
#include "ebomkit/ReportPage.h"

extern char** environ;

namespace {

std::string g_self;
std::string g_dir = "ebom-step-bench";
int g_instances = 10000;
int g_runs = 5;
int g_coldRuns = 3;
std::string g_cases;  // empty: all

std::string File(const std::string& name) { return g_dir + "/" + name; }

void Quiet() {
  Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
  STEPControl_Controller::Init();
  Interface_Static::SetCVal("xstep.cascade.unit", "MM");
  Interface_Static::SetCVal("write.step.unit", "MM");
  Interface_Static::SetCVal("write.step.schema", "AP214IS");
}

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "ebom_step_bench: %s\n", why.c_str());
  std::exit(1);
}

// The product: rows of cells below "Grid", about g_instances instances.
void MakeInputs() {
  std::filesystem::create_directories(g_dir);
  if (!BRepTools::Write(BRepPrimAPI_MakeBox(8, 8, 3).Shape(), File("cell.brep").c_str())) Fail("cannot write the cell");
  int rows = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(g_instances))));
  int perRow = std::max(1, g_instances / rows);
  ebomkit::ProductDescription p;
  ebomkit::Reference& cell = p.references["Cell"];
  cell.name = "Cell";
  cell.kind = ebomkit::InstanceKind::Part;
  cell.representations.push_back({std::filesystem::absolute(File("cell.brep")).string(), {}, {}, "/cell"});
  ebomkit::Reference& grid = p.references["Grid"];
  grid.name = "Grid";
  grid.kind = ebomkit::InstanceKind::Assembly;
  // Each row a reference of its own, so that the STEP file holds every
  // occurrence rather than one row placed many times.
  for (int r = 0; r < rows; ++r) {
    std::string name = "Row " + std::to_string(r + 1);
    ebomkit::Reference& row = p.references[name];
    row.name = name;
    row.kind = ebomkit::InstanceKind::Assembly;
    for (int i = 0; i < perRow; ++i) {
      double a = 0.1 * i, c = std::cos(a), s = std::sin(a);
      ebomkit::Instance inst;
      inst.reference = "Cell";
      inst.name = "Cell " + std::to_string(i + 1);
      inst.position = ebom::Position{c, s, 0, -s, c, 0, 0, 0, 1, 10.0 * i, 0, 0};
      row.instances.push_back(inst);
    }
    ebomkit::Instance inst;
    inst.reference = name;
    inst.name = name;
    inst.position = ebom::Position{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 10.0 * r, 0};
    p.references["Grid"].instances.push_back(inst);
  }
  p.product.reference = "Grid";
  p.product.name = "Grid";
  ebomkit::ProductReader::CheckTree(p, "generated");
  ebomkit::ExportDriver::Options options;
  options.output = File("grid.xml");
  ebomkit::ExportDriver::Run(p, options, "generated");
  ebomexchange::ToStepOptions step;
  step.input = File("grid.xml");
  step.output = File("grid.stp");
  ebomexchange::Outcome o = ebomexchange::ToStep(step);
  if (!o.ok) Fail(o.error);
  std::printf("assembly: %d rows of %d cells, %ld instances; grid.stp %.1f MB, grid.xml %.1f MB\n", rows, perRow,
              static_cast<long>(rows) * perRow + rows + 1, std::filesystem::file_size(File("grid.stp")) / 1e6,
              std::filesystem::file_size(File("grid.xml")) / 1e6);
}

Handle(TDocStd_Document) ReadDocument() {
  Handle(TDocStd_Document) doc;
  XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", doc);
  STEPCAFControl_Reader reader;
  reader.SetColorMode(true);
  reader.SetNameMode(true);
  reader.SetLayerMode(true);
  if (reader.ReadFile(File("grid.stp").c_str()) != IFSelect_RetDone || !reader.Transfer(doc)) Fail("cannot read grid.stp");
  return doc;
}

double Seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One run of a case: the seconds of its work alone.
double RunCase(const std::string& name) {
  if (name == "floor-read") {
    Handle(TDocStd_Document) doc;
    double s = Seconds([&] { doc = ReadDocument(); });
    XCAFApp_Application::GetApplication()->Close(doc);
    return s;
  }
  if (name == "from-step") {
    return Seconds([] {
      ebomexchange::FromStepOptions o;
      o.input = File("grid.stp");
      o.output = File("from.xml");
      ebomexchange::Outcome r = ebomexchange::FromStep(o);
      if (!r.ok) Fail(r.error);
    });
  }
  if (name == "floor-write") {
    Handle(TDocStd_Document) doc = ReadDocument();
    double s = Seconds([&] {
      STEPCAFControl_Writer writer;
      writer.SetNameMode(true);
      writer.SetColorMode(true);
      writer.SetLayerMode(true);
      if (!writer.Transfer(doc, STEPControl_AsIs) || writer.Write(File("floor.stp").c_str()) != IFSelect_RetDone) {
        Fail("cannot write floor.stp");
      }
    });
    XCAFApp_Application::GetApplication()->Close(doc);
    return s;
  }
  if (name == "to-step") {
    return Seconds([] {
      ebomexchange::ToStepOptions o;
      o.input = File("grid.xml");
      o.output = File("to.stp");
      ebomexchange::Outcome r = ebomexchange::ToStep(o);
      if (!r.ok) Fail(r.error);
    });
  }
  if (name == "report" || name == "report-shapes") {
    const bool shapes = name == "report-shapes";
    return Seconds([shapes, &name] {
      ebomexchange::PartMeshes meshes{ebomexchange::FileLookup()};
      ebomkit::ReportPage::Run(File("from.xml"), File(name + ".html"), "summary", "bench", std::cout,
                               shapes ? &meshes : nullptr);
    });
  }
  Fail("unknown case " + name);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Figures {
  double warm = 0;
  double cold = 0;
  double peakMb = 0;
};

// A fresh process for one run of the case; its time and peak resident size.
std::pair<double, double> Child(const std::string& name) {
  int fds[2];
  if (pipe(fds) != 0) Fail("pipe");
  std::vector<std::string> args = {g_self, "--child=" + name, "--dir=" + g_dir};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid;
  if (posix_spawn(&pid, g_self.c_str(), &actions, nullptr, argv.data(), environ) != 0) Fail("cannot start a child");
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  char text[64] = {};
  ssize_t n = read(fds[0], text, sizeof text - 1);
  close(fds[0]);
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("the child of " + name + " failed");
  return {std::strtod(text, nullptr), usage.ru_maxrss / 1024.0};
}

Figures Measure(const std::string& name) {
  Figures f;
  std::vector<double> warm;
  RunCase(name);  // once to warm the caches and Open CASCADE's tables
  for (int i = 0; i < std::max(1, g_runs); ++i) warm.push_back(RunCase(name));
  f.warm = Median(warm);
  std::vector<double> cold;
  for (int i = 0; i < std::max(1, g_coldRuns); ++i) {
    auto [seconds, peak] = Child(name);
    cold.push_back(seconds);
    if (i == 0) f.peakMb = peak;
  }
  f.cold = Median(cold);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  g_self = std::filesystem::canonical("/proc/self/exe").string();
  std::string child;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* prefix) { return a.rfind(prefix, 0) == 0 ? a.substr(std::strlen(prefix)) : std::string(); };
    if (!value("--instances=").empty()) g_instances = std::atoi(value("--instances=").c_str());
    else if (!value("--runs=").empty()) g_runs = std::atoi(value("--runs=").c_str());
    else if (!value("--cold-runs=").empty()) g_coldRuns = std::atoi(value("--cold-runs=").c_str());
    else if (!value("--dir=").empty()) g_dir = value("--dir=");
    else if (!value("--child=").empty()) child = value("--child=");
    else if (!value("--cases=").empty()) g_cases = "," + value("--cases=") + ",";
    else Fail("unknown argument " + a);
  }
  Quiet();
  if (!child.empty()) {
    std::printf("%.9f\n", RunCase(child));
    return 0;
  }
  MakeInputs();
  static const char* const names[] = {"floor-read", "from-step", "floor-write", "to-step", "report", "report-shapes"};
  constexpr int count = sizeof names / sizeof names[0];
  Figures f[count];
  bool measured[count] = {};
  auto wanted = [](int i) {
    // A case is measured with its floor, the one before it.
    return g_cases.empty() || g_cases.find("," + std::string(names[i]) + ",") != std::string::npos ||
           (i % 2 == 0 && g_cases.find("," + std::string(names[i + 1]) + ",") != std::string::npos);
  };
  for (int i = 0; i < count; ++i) {
    if (!wanted(i)) continue;
    f[i] = Measure(names[i]);
    measured[i] = true;
  }
  std::printf("\n| case | warm s | cold s | peak MB | × floor warm | × floor cold | × floor peak |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (int i = 0; i < count; ++i) {
    if (!measured[i] || !measured[i - i % 2]) continue;
    const Figures& floor = f[i - i % 2];
    std::printf("| %s | %.3f | %.3f | %.0f | %.2f | %.2f | %.2f |\n", names[i], f[i].warm, f[i].cold, f[i].peakMb,
                f[i].warm / floor.warm, f[i].cold / floor.cold, f[i].peakMb / floor.peakMb);
  }
  if (!measured[4] || !measured[5]) return 0;
  const double plain = std::filesystem::file_size(File("report.html")) / 1e3;
  const double shaped = std::filesystem::file_size(File("report-shapes.html")) / 1e3;
  std::printf("\npages: %.1f kB without shapes, %.1f kB with them (%.3f×)\n", plain, shaped, shaped / plain);
  return 0;
}
