// Checks the words of a command line against the commands and options the
// tool knows before they are parsed, so that a mistyped command or option is
// named alone, with the closest known one as a suggestion ("did you mean
// show?"), and so that the usage hint can name the command's own help.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "ebomkit/NearestWords.h"

namespace ebomkit {

// The check of an option whose value is one of choices, exactly as written:
// "--format: "jsn" is none of text, json, dot; did you mean json?".
CLI::Validator OneOf(const std::vector<std::string>& choices);

// The check of an option that takes a number of at least 0, written as C
// writes numbers (a point for the decimal separator): "--tolerance: "0,5"
// is not a number", "--tolerance: "-1" must be a number ≥ 0".
CLI::Validator NumberAtLeastZero();

// The format of a table whose --format was left out: "text" (aligned for
// reading) when standard output is a terminal, else "csv", for the scripts
// and files that read it, as the tool has always written it there.
std::string TableFormatForOutput();

// The command line with "ebom help" turned into the "--help" it stands for:
// "help COMMAND ..." becomes "COMMAND --help", a lone "help" "--help".
std::vector<std::string> WithHelpWord(int argc, char** argv);

// The subcommand of app named by the first word of the command line, or null
// (no command, or an option first).
CLI::App* NamedCommand(CLI::App& app, int argc, char** argv);

// Throws a usage ToolError for a first word that names no command, or an
// option that neither the named command nor app knows: "unknown command
// "shwo"; did you mean show?", "unknown option "--fromat" for show; did you
// mean --format?".
void CheckWords(CLI::App& app, int argc, char** argv);

// Throws a usage ToolError naming the first word that the parse left over:
// "unexpected argument "extra"".
void CheckNothingLeft(const CLI::App& command);

}  // namespace ebomkit
