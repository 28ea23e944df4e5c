#include "UsageCheck.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "ebomkit/ToolError.h"

namespace ebomkit {

std::string TableFormatForOutput() { return ::isatty(STDOUT_FILENO) == 1 ? "text" : "csv"; }
namespace {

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

std::string Joined(const std::vector<std::string>& words, const char* separator) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : separator) + w;
  return text;
}

// The option of known most likely meant by name. A single letter ("-f") is
// too short for a typo to be told from another letter ("-h"), so it names
// the long option that begins with that letter; a long name the closest
// long one.
std::string OptionSuggestion(const std::string& name, const std::vector<std::string>& known) {
  std::vector<std::string> longNames;
  for (const std::string& k : known) {
    if (k.rfind("--", 0) == 0) longNames.push_back(k);
  }
  if (name.size() == 2 && name[0] == '-' && name[1] != '-') {
    for (const std::string& k : longNames) {
      if (k[2] == name[1]) return k;
    }
    return std::string();
  }
  return ClosestWord(name, longNames);
}

// "; -o is an option of export, report" when other commands than the one
// named know the option.
std::string OwnersOf(const CLI::App& app, const CLI::App* named, const std::string& word) {
  std::vector<std::string> owners;
  for (const CLI::App* sub : app.get_subcommands({})) {
    if (sub != named && FindOption(*sub, word)) owners.push_back(sub->get_name());
  }
  if (owners.empty()) return std::string();
  return "; " + word.substr(0, word.find('=')) + " is an option of " + Joined(owners, ", ");
}

}  // namespace

CLI::Validator OneOf(const std::vector<std::string>& choices) {
  const std::string list = Joined(choices, ", ");
  return CLI::Validator(
      [choices, list](std::string& value) -> std::string {
        if (std::find(choices.begin(), choices.end(), value) != choices.end()) return std::string();
        const std::vector<std::string> nearest = NearestWords(value, choices, 1);
        return "\"" + value + "\" is none of " + list + DidYouMean(nearest.empty() ? std::string() : nearest[0]);
      },
      "{" + Joined(choices, ",") + "}");
}

CLI::Validator NumberAtLeastZero() {
  return CLI::Validator(
      [](std::string& value) -> std::string {
        const char* begin = value.c_str();
        char* end = nullptr;
        const double number = std::strtod(begin, &end);
        if (value.empty() || std::isspace(static_cast<unsigned char>(value[0])) || end != begin + value.size() ||
            std::isnan(number)) {
          return "\"" + value + "\" is not a number";
        }
        if (number < 0) return "\"" + value + "\" must be a number ≥ 0";
        return std::string();
      },
      "NUMBER ≥ 0");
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

std::vector<std::string> WithHelpWord(int argc, char** argv) {
  std::vector<std::string> words(argv, argv + argc);
  const int at = CommandWord(argc, argv);
  if (at >= argc || words[at] != "help") return words;
  words.erase(words.begin() + at);
  const bool named = at < static_cast<int>(words.size()) && !words[at].empty() && words[at][0] != '-';
  words.insert(words.begin() + (named ? at + 1 : at), "--help");
  return words;
}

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
  const int commandAt = CommandWord(argc, argv);
  // Before the command stand the tool's own flags only; an option of a
  // command given there is named with the place it belongs.
  for (int i = 1; i < commandAt; ++i) {
    const std::string word = argv[i];
    if (FindOption(app, word)) continue;
    const std::string name = word.substr(0, word.find('='));
    CLI::App* later = nullptr;
    for (int j = i + 1; j < argc && !later; ++j) {
      for (CLI::App* sub : app.get_subcommands({})) {
        if (sub->check_name(argv[j])) later = sub;
      }
    }
    if (later && FindOption(*later, word)) {
      throw ToolError(name + " is an option of " + later->get_name() + ": give it after the command", kExitUsage);
    }
    std::vector<std::string> known = OptionNames(app);
    for (const CLI::App* sub : app.get_subcommands({})) {
      if (later && sub != later) continue;
      for (const std::string& n : OptionNames(*sub)) known.push_back(n);
    }
    throw ToolError("unknown option \"" + name + "\"" + DidYouMean(OptionSuggestion(name, known)), kExitUsage);
  }
  if (commandAt < argc && std::string(argv[commandAt]) != "--" && !command) {
    std::vector<std::string> names;
    for (CLI::App* sub : app.get_subcommands({})) names.push_back(sub->get_name());
    throw ToolError("unknown command \"" + std::string(argv[commandAt]) + "\"" +
                        DidYouMean(ClosestWord(argv[commandAt], names)),
                    kExitUsage);
  }
  if (!command) return;
  for (int i = commandAt + 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--") break;  // only arguments follow
    if (word.size() < 2 || word[0] != '-') continue;
    const CLI::Option* option = FindOption(*command, word);
    if (!option) option = FindOption(app, word);  // --help, --progress
    if (!option) {
      const std::string name = word.substr(0, word.find('='));
      std::vector<std::string> known = OptionNames(*command);
      for (const std::string& n : OptionNames(app)) known.push_back(n);
      const std::string suggestion = OptionSuggestion(name, known);
      throw ToolError("unknown option \"" + name + "\" for " + command->get_name() +
                          (suggestion.empty() ? OwnersOf(app, command, word) : DidYouMean(suggestion)),
                      kExitUsage);
    }
    // The value of an option that takes one may itself begin with "-".
    const bool attached = word.find('=') != std::string::npos || (word[1] != '-' && word.size() > 2);
    if (option->get_type_size_min() > 0 && !attached) ++i;
  }
}

void CheckNothingLeft(const CLI::App& command) {
  std::vector<std::string> left = command.remaining();
  // The parser keeps the "--" that ended the options among the words left.
  left.erase(std::remove(left.begin(), left.end(), "--"), left.end());
  if (!left.empty()) throw ToolError("unexpected argument \"" + left.front() + "\"", kExitUsage);
}

}  // namespace ebomkit
