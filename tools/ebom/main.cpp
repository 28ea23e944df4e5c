// ebom: the E-BOM module's command-line tool. It plays the CAD host for
// `export` and reads files back through the module for the other commands.
// Output goes to standard output, messages to standard error; the exit status
// is 0 on success, 1 when the work failed and 2 for a usage error.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include <CLI/CLI.hpp>

#include "Command.h"
#include "UsageCheck.h"
#include "ebomkit/OutputFiles.h"
#include "ebomkit/Progress.h"
#include "ebomkit/ToolError.h"

#ifndef EBOM_VERSION
#define EBOM_VERSION "unknown"
#endif

namespace {

using namespace ebomkit;

// Success only when everything printed reached standard output.
int Flushed() {
  std::cout.flush();
  if (!std::cout) throw ToolError("cannot write to standard output");
  return kExitOk;
}

#if defined(EBOM_EXCHANGE_PROGRAM) && !defined(EBOM_WITH_EXCHANGE)
// The commands that ebom-step runs: the tool built with the bridge to Open
// CASCADE, beside this one. The command is the first word that is no
// option ("help COMMAND" names it too); the program starts in this process's
// place with the same words, so that nothing else changes for the caller.
// Without it beside the tool, the commands run here and say what they lack.
void RunInExchangeProgram(int argc, char** argv) {
  static const char* const kCommands[] = {"from-step", "to-step", "to-gltf", "report"};
  std::string command;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (word.empty() || word[0] == '-') continue;
    if (word == "help" && command.empty()) {
      command = "help";
      continue;
    }
    command = word;
    break;
  }
  bool named = false;
  for (const char* c : kCommands) named = named || command == c;
  if (!named) return;
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return;
  const std::string program = (self.parent_path() / EBOM_EXCHANGE_PROGRAM).string();
  if (::access(program.c_str(), X_OK) != 0) return;
  std::fflush(nullptr);
  ::execv(program.c_str(), argv);  // returns only when it could not start
}
#endif

int Run(int originalArgc, char** originalArgv) {
  // "ebom help COMMAND" is "ebom COMMAND --help".
  std::vector<std::string> words = WithHelpWord(originalArgc, originalArgv);
  std::vector<char*> pointers;
  for (std::string& w : words) pointers.push_back(&w[0]);
  pointers.push_back(nullptr);
  const int argc = static_cast<int>(words.size());
  char** argv = pointers.data();

  CLI::App app("Moves product data in and out of E-BOM XML files through the E-BOM module.", "ebom");
  app.set_version_flag("--version", std::string("ebom ") + EBOM_VERSION);
  app.require_subcommand(1);
  // Given before or after the command: the commands fall through to these.
  bool progress = false;
  bool quiet = false;
  app.add_flag("--progress", progress,
               "show progress and summaries on standard error even when it is no terminal, wherever it stands");
  app.add_flag("--quiet", quiet, "show neither progress nor summaries, wherever it stands");

  CommandTable commands;
  AddExportCommand(app, commands);
  AddShowCommand(app, commands);
  AddInspectCommand(app, commands);
  AddBomCommand(app, commands);
  AddDatafileCommand(app, commands);
  AddReportCommand(app, commands);
  AddDiffCommand(app, commands);
  AddWhereUsedCommand(app, commands);
  AddValidateCommand(app, commands);
  AddFromStepCommand(app, commands);
  AddToStepCommand(app, commands);
  AddToGltfCommand(app, commands);
  AddToProductCommand(app, commands);

  // The hint of a usage error names the help of the command it concerns.
  CLI::App* named = NamedCommand(app, argc, argv);
  const std::string help = named ? "ebom " + named->get_name() + " --help" : "ebom --help";
  auto usage = [&](const std::string& message) {
    std::cerr << "ebom: " << message << "\nRun '" << help << "' for usage.\n";
    return kExitUsage;
  };
  // Words are left over for the check below, which names the first alone.
  app.allow_extras();
  for (CLI::App* sub : app.get_subcommands({})) {
    sub->allow_extras();
    sub->fallthrough();
  }
  try {
    CheckWords(app, argc, argv);
    app.parse(argc, argv);
    for (const Command& command : commands) {
      if (command.app->parsed()) CheckNothingLeft(*command.app);
    }
    CheckNothingLeft(app);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();  // the help of the command named, if any
    return Flushed();
  } catch (const CLI::CallForAllHelp&) {
    std::cout << app.help("", CLI::AppFormatMode::All);
    return Flushed();
  } catch (const CLI::CallForVersion& e) {
    std::cout << e.what() << "\n";
    return Flushed();
  } catch (const CLI::ParseError& e) {
    return usage(e.what());
  } catch (const ToolError& e) {
    return usage(e.what());
  }

  EnableProgress(progress, quiet);
  try {
    for (const Command& command : commands) {
      if (command.app->parsed()) command.run();
    }
  } catch (const ToolError& e) {
    if (!e.IsUsage()) throw;
    return usage(e.what());
  }
  return Flushed();
}

}  // namespace

int main(int argc, char** argv) {
#if defined(EBOM_EXCHANGE_PROGRAM) && !defined(EBOM_WITH_EXCHANGE)
  RunInExchangeProgram(argc, argv);
#endif
  RemoveTemporaryFilesOnSignals();
  try {
    return Run(argc, argv);
  } catch (const ToolError& e) {
    if (e.IsSilent()) {
      std::cout.flush();
      return std::cout ? e.Status() : kExitFailed;
    }
    std::cerr << "ebom: " << e.what() << "\n";
    return e.Status();
  } catch (const std::bad_alloc&) {
    std::cerr << "ebom: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "ebom: " << e.what() << "\n";
  }
  return kExitFailed;
}
