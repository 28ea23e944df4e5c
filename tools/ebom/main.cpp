// ebom: the E-BOM module's command-line tool. It plays the CAD host for
// `export` and reads files back through the module for the other commands.
// Output goes to standard output, messages to standard error; the exit status
// is 0 on success, 1 when the work failed and 2 for a usage error.
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "ExportDriver.h"
#include "ProductReader.h"
#include "ToolError.h"

#ifndef EBOM_VERSION
#define EBOM_VERSION "unknown"
#endif

namespace {

using namespace ebomtool;

struct Arguments {
  std::string product;
  std::string output;
  std::string techFile;
  bool appendTech = false;
  std::string file;
  std::string format = "text";
  bool json = false;
  std::string document;
  std::vector<std::string> settings;
  bool append = false;
};

int Run(int argc, char** argv) {
  CLI::App app("Moves product data in and out of E-BOM XML files through the E-BOM module.", "ebom");
  app.set_version_flag("--version", std::string("ebom ") + EBOM_VERSION);
  app.require_subcommand(1);
  Arguments a;

  CLI::App* exportCommand =
      app.add_subcommand("export", "Play the CAD host: export a product described in JSON to an E-BOM file.");
  exportCommand->add_option("PRODUCT", a.product, "product file (JSON, see docs/product-format.md)")->required();
  exportCommand->add_option("-o,--output", a.output, "the E-BOM file to write")->required();
  exportCommand->add_option("--tech-file", a.techFile, "write the technological objects into this file instead");
  exportCommand->add_flag("--tech-append", a.appendTech, "load the --tech-file E-BOM file and add to it");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();  // the help of the command named, if any
    return kExitOk;
  } catch (const CLI::CallForAllHelp&) {
    std::cout << app.help("", CLI::AppFormatMode::All);
    return kExitOk;
  } catch (const CLI::CallForVersion& e) {
    std::cout << e.what() << "\n";
    return kExitOk;
  } catch (const CLI::ParseError& e) {
    std::cerr << "ebom: " << e.what() << "\nRun 'ebom --help' for usage.\n";
    return kExitUsage;
  }

  if (exportCommand->parsed()) {
    ExportDriver::Options options;
    options.output = a.output;
    if (!a.techFile.empty()) options.techFile = a.techFile;
    if (a.appendTech && !options.techFile) throw ToolError("--tech-append needs --tech-file", kExitUsage);
    options.appendTech = a.appendTech;
    ExportDriver::Run(ProductReader::ReadFile(a.product), options, a.product);
  }
  std::cout.flush();
  if (!std::cout) throw ToolError("cannot write to standard output");
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const ToolError& e) {
    std::cerr << "ebom: " << e.what() << "\n";
    if (e.Status() == kExitUsage) std::cerr << "Run 'ebom --help' for usage.\n";
    return e.Status();
  } catch (const std::bad_alloc&) {
    std::cerr << "ebom: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "ebom: " << e.what() << "\n";
  }
  return kExitFailed;
}
