// `ebom diff OLD NEW [--bom] [--format text|json|csv] [--tolerance T]
// [--angle-tolerance A] [--brief]`, and `ebom diff --bom -r OLD_DIR NEW_DIR
// [-j N]` for every pair of files at the same place below two directories;
// exits 0 when the files are the same, 1 when they differ, 2 on trouble, as
// diff(1) does.
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Command.h"
#include "UsageCheck.h"
#include "ebomkit/BillOfMaterials.h"
#include "ebomkit/FileBatch.h"
#include "ebomkit/ModelDiff.h"
#include "ebomkit/ToolError.h"

namespace ebomkit {
namespace {

// The pairs of files at the same place below two directories (a file on one
// side only is paired with none), by their path below them, sorted.
void PairDirectories(const std::string& oldDir, const std::string& newDir,
                     std::vector<std::pair<std::string, std::string>>& pairs, std::vector<std::string>& names) {
  namespace fs = std::filesystem;
  auto below = [](const std::string& dir) {
    std::set<std::string> relative;
    for (const std::string& f : FileBatch::CollectInputs({dir}, true, "")) {
      relative.insert(fs::path(f).lexically_relative(dir).generic_string());
    }
    return relative;
  };
  const std::set<std::string> olds = below(oldDir), news = below(newDir);
  std::set<std::string> all = olds;
  all.insert(news.begin(), news.end());
  for (const std::string& r : all) {
    pairs.emplace_back(olds.count(r) ? (fs::path(oldDir) / r).string() : std::string(),
                       news.count(r) ? (fs::path(newDir) / r).string() : std::string());
    names.push_back(r);
  }
}

}  // namespace

void AddDiffCommand(CLI::App& app, CommandTable& commands) {
  struct Arguments {
    std::string oldFile;
    std::string newFile;
    bool bom = false;
    std::string format;  // text; with --bom text on a terminal, csv otherwise
    DiffOptions options;
    bool brief = false;
    bool recursive = false;
    unsigned jobs = 0;
  };
  auto a = std::make_shared<Arguments>();
  CLI::App* cmd = app.add_subcommand(
      "diff", "Compare two E-BOM files: exit 0 when they are the same, 1 when they differ, 2 on trouble.");
  cmd->add_option("OLD", a->oldFile, "E-BOM file before the change")->required();
  cmd->add_option("NEW", a->newFile, "E-BOM file after the change")->required();
  cmd->add_flag("--bom", a->bom, "compare the parts lists: old and new quantity and the delta per reference");
  cmd->add_option("--format", a->format,
                  "text (the default) or json; with --bom text (an aligned table; the default on a terminal), "
                  "csv (the default otherwise) or json")
      ->check(OneOf({"text", "json", "csv"}));
  cmd->add_option("--tolerance", a->options.tolerance,
                  "largest translation that is no move, in the file's length unit")
      ->check(NumberAtLeastZero())
      ->capture_default_str();
  cmd->add_option("--angle-tolerance", a->options.angleTolerance, "largest rotation that is no move, in degrees")
      ->check(NumberAtLeastZero())
      ->capture_default_str();
  cmd->add_flag("--brief,-q", a->brief, "print only whether the files differ, one line when they do");
  cmd->add_flag("-r,--recursive", a->recursive,
                "with --bom and two directories: compare every pair of files at the same place below them");
  cmd->add_option("-j,--jobs", a->jobs, "pairs of files compared at once (default: one per core)")
      ->check(CLI::Range(1u, 4096u));
  auto run = [a] {
    if (a->format == "csv" && !a->bom) throw ToolError("diff: --format csv needs --bom", kExitUsage);
    if (a->format.empty()) a->format = a->bom ? TableFormatForOutput() : "text";
    if (a->oldFile == "-" && a->newFile == "-") {
      throw ToolError("diff: standard input can be read once; give - for OLD or NEW, not both", kExitUsage);
    }
    std::error_code ec;
    const bool dirs = std::filesystem::is_directory(a->oldFile, ec) && std::filesystem::is_directory(a->newFile, ec);
    if (dirs) {
      if (!a->bom || !a->recursive) {
        throw ToolError("diff: two directories are compared with --bom --recursive, pair by pair", kExitUsage);
      }
      std::vector<std::pair<std::string, std::string>> pairs;
      std::vector<std::string> names;
      PairDirectories(a->oldFile, a->newFile, pairs, names);
      int status = BillOfMaterials::CompareMany(pairs, names, a->format, a->jobs, std::cout, std::cerr);
      if (status != kExitOk) throw ToolError::Silent(status);
      return;
    }
    ModelDiff::Output output = a->format == "json"  ? ModelDiff::Output::kJson
                               : a->format == "csv" ? ModelDiff::Output::kCsv
                                                    : ModelDiff::Output::kText;
    int status = ModelDiff::Run(a->oldFile, a->newFile, a->options, a->bom, output, a->brief, std::cout);
    if (a->brief && status != kExitOk) {
      std::cout << (a->oldFile == "-" ? "standard input" : a->oldFile) << " and "
                << (a->newFile == "-" ? "standard input" : a->newFile) << " differ\n";
    }
    // 1 when the files differ: the changes are printed, nothing more to say.
    if (status != kExitOk) throw ToolError::Silent(status);
  };
  commands.push_back({cmd, run});
}

}  // namespace ebomkit
