// Runs the built ebom tool as a user would and captures what it prints.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "VEKTestFiles.h"

struct ToolResult {
  int status = -1;  // exit status; -1 when the tool did not exit normally
  int signal = 0;   // the signal that ended the tool, when one did
  std::string out;
  std::string err;
};

// Runs the tool with args (no shell involved), standard input closed.
ToolResult RunTool(const std::vector<std::string>& args);
// The same with standard input a pipe that carries input, or with standard
// input the file stdinPath when input is empty and stdinPath is given.
ToolResult RunToolWithInput(const std::vector<std::string>& args, const std::string& input,
                            const std::string& stdinPath = "");
// The same, sending signal to the tool once ready() holds (asked every
// millisecond while the tool runs); the tool starts with the default action
// for the signals that end a program, whatever this process ignores.
ToolResult RunToolUntil(const std::vector<std::string>& args, const std::function<bool()>& ready, int signal);
// The same for another program of the build.
ToolResult RunProgram(const std::string& program, const std::vector<std::string>& args);
// Runs the tool with standard error on a terminal (a pseudo-terminal whose
// output is captured in err), as a user at a terminal sees it; with
// outputToo, standard output too (both then in err, line ends as "\r\n").
ToolResult RunToolAtTerminal(const std::vector<std::string>& args, bool outputToo = false);
