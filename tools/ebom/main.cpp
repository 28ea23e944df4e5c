// ebom: the E-BOM module's command-line tool. It plays the CAD host for
// `export` and reads files back through the module for the other commands.
// Output goes to standard output, messages to standard error; the exit status
// is 0 on success, 1 when the work failed and 2 for a usage error.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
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
