// One command of the ebom tool: each command's file declares its options on
// its own subcommand and hands back what runs it, so that main() only
// parses the command line and dispatches to the command that was named.
#pragma once

#include <functional>
#include <vector>

#include <CLI/CLI.hpp>

namespace ebomkit {

struct Command {
  CLI::App* app = nullptr;
  // Runs the command after a successful parse; throws ToolError on failure.
  std::function<void()> run;
};

using CommandTable = std::vector<Command>;

// Each adds its subcommand to app and its entry to commands.
void AddExportCommand(CLI::App& app, CommandTable& commands);
void AddShowCommand(CLI::App& app, CommandTable& commands);
void AddInspectCommand(CLI::App& app, CommandTable& commands);
void AddBomCommand(CLI::App& app, CommandTable& commands);
void AddDatafileCommand(CLI::App& app, CommandTable& commands);
void AddReportCommand(CLI::App& app, CommandTable& commands);
void AddDiffCommand(CLI::App& app, CommandTable& commands);
void AddWhereUsedCommand(CLI::App& app, CommandTable& commands);
void AddValidateCommand(CLI::App& app, CommandTable& commands);
void AddFromStepCommand(CLI::App& app, CommandTable& commands);
void AddToStepCommand(CLI::App& app, CommandTable& commands);
void AddToGltfCommand(CLI::App& app, CommandTable& commands);
void AddToProductCommand(CLI::App& app, CommandTable& commands);

}  // namespace ebomkit
