#include "UsageCheck.h"

#include <algorithm>

#include "ebomkit/ToolError.h"

namespace ebomkit {
namespace {

// Edits that turn a into b: a letter inserted, removed, changed, or two
// neighbours swapped ("shwo" is one edit from "show").
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// Every name of the options of app that take part in parsing, as written on
// the command line ("--format", "-o").
std::vector<std::string> OptionNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* o : app.get_options()) {
    if (!o->nonpositional()) continue;
    for (const std::string& l : o->get_lnames()) names.push_back("--" + l);
    for (const std::string& s : o->get_snames()) names.push_back("-" + s);
  }
  return names;
}

// The option of app that word names ("--format", "--format=json", "-o",
// "-ofile"), or null.
const CLI::Option* FindOption(const CLI::App& app, const std::string& word) {
  std::string name = word;
  if (word.rfind("--", 0) == 0) {
    name = word.substr(0, word.find('='));
  } else {
    name = word.substr(0, 2);
  }
  for (const CLI::Option* o : app.get_options()) {
    if (o->nonpositional() && o->check_name(name)) return o;
  }
  return nullptr;
}

std::string DidYouMean(const std::string& suggestion) {
  return suggestion.empty() ? std::string() : "; did you mean " + suggestion + "?";
}

}  // namespace

std::string ClosestWord(const std::string& word, const std::vector<std::string>& candidates) {
  std::string best;
  size_t bestDistance = 0;
  for (const std::string& c : candidates) {
    size_t d = EditDistance(word, c);
    if (best.empty() || d < bestDistance) {
      best = c;
      bestDistance = d;
    }
  }
  size_t allowed = std::min<size_t>(2, std::max<size_t>(1, word.size() / 3));
  return !best.empty() && bestDistance <= allowed ? best : std::string();
}

namespace {

// Position of the first word that is no option of the tool's own (the
// tool's options are flags), or argc.
int CommandWord(int argc, char** argv) {
  int i = 1;
  while (i < argc && argv[i][0] == '-' && std::string(argv[i]) != "-" && std::string(argv[i]) != "--") ++i;
  return i;
}

}  // namespace

CLI::App* NamedCommand(CLI::App& app, int argc, char** argv) {
  int at = CommandWord(argc, argv);
  if (at >= argc) return nullptr;
  for (CLI::App* sub : app.get_subcommands({})) {
    if (sub->check_name(argv[at])) return sub;
  }
  return nullptr;
}

void CheckWords(CLI::App& app, int argc, char** argv) {
  CLI::App* command = NamedCommand(app, argc, argv);
  int commandAt = CommandWord(argc, argv);
  if (commandAt < argc && std::string(argv[commandAt]) != "--" && !command) {
    std::vector<std::string> names;
    for (CLI::App* sub : app.get_subcommands({})) names.push_back(sub->get_name());
    throw ToolError("unknown command \"" + std::string(argv[commandAt]) + "\"" +
                        DidYouMean(ClosestWord(argv[commandAt], names)),
                    kExitUsage);
  }
  for (int i = 1; i < argc; ++i) {
    if (i == commandAt) continue;
    const CLI::App& scope = command && i > commandAt ? *command : app;
    std::string word = argv[i];
    if (word == "--") break;  // only arguments follow
    if (word.size() < 2 || word[0] != '-') continue;
    const CLI::Option* option = FindOption(scope, word);
    if (!option && &scope != &app) option = FindOption(app, word);  // --help, --progress
    if (!option) {
      std::string name = word.substr(0, word.find('='));
      std::vector<std::string> known = OptionNames(scope);
      if (&scope != &app) {
        for (const std::string& n : OptionNames(app)) known.push_back(n);
      }
      throw ToolError("unknown option \"" + name + "\"" + (&scope != &app ? " for " + command->get_name() : std::string()) +
                          DidYouMean(ClosestWord(name, known)),
                      kExitUsage);
    }
    // The value of an option that takes one may itself begin with "-".
    bool attached = word.find('=') != std::string::npos || (word[1] != '-' && word.size() > 2);
    if (option->get_type_size_min() > 0 && !attached) ++i;
  }
}

void CheckNothingLeft(const CLI::App& command) {
  std::vector<std::string> left = command.remaining();
  if (!left.empty()) throw ToolError("unexpected argument \"" + left.front() + "\"", kExitUsage);
}

}  // namespace ebomkit
