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

#include "BillOfMaterials.h"
#include "DataFileCommand.h"
#include "ExportDriver.h"
#include "ModelInspect.h"
#include "ProductReader.h"
#include "ToolError.h"
#include "TreeShow.h"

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

// Success only when everything printed reached standard output.
int Flushed() {
  std::cout.flush();
  if (!std::cout) throw ToolError("cannot write to standard output");
  return kExitOk;
}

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

  CLI::App* show = app.add_subcommand("show", "Print the client tree of an E-BOM file.");
  show->add_option("FILE", a.file, "E-BOM file")->required();
  show->add_option("--format", a.format, "text, json or dot")
      ->check(CLI::IsMember({"text", "json", "dot"}))
      ->capture_default_str();

  CLI::App* inspect = app.add_subcommand("inspect", "Print the whole loaded model of an E-BOM file.");
  inspect->add_option("FILE", a.file, "E-BOM file")->required();
  inspect->add_flag("--json", a.json, "print JSON");

  std::string bomFormat = "csv";
  CLI::App* bom = app.add_subcommand("bom", "Print the flat bill of materials of an E-BOM file.");
  bom->add_option("FILE", a.file, "E-BOM file")->required();
  bom->add_option("--format", bomFormat, "csv or json")
      ->check(CLI::IsMember({"csv", "json"}))
      ->capture_default_str();

  CLI::App* datafile =
      app.add_subcommand("datafile", "Create, or with --append extend, an E-BOM data file (Version 0.1).");
  datafile->add_option("OUT", a.file, "the data file to write")->required();
  datafile->add_option("--document", a.document, "file path of the new Document entry")->required();
  datafile->add_option("--set", a.settings, "a property of the entry, NAME=VALUE (repeatable)");
  datafile->add_flag("--append", a.append, "load OUT and add the entry to it");

  // A first word that is no option must name a command; say so plainly rather
  // than that a command is missing.
  if (argc > 1 && argv[1][0] != '-') {
    try {
      app.get_subcommand(argv[1]);
    } catch (const CLI::OptionNotFound&) {
      std::cerr << "ebom: unknown command \"" << argv[1] << "\"\nRun 'ebom --help' for usage.\n";
      return kExitUsage;
    }
  }
  try {
    app.parse(argc, argv);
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
  } else if (show->parsed()) {
    TreeShow::Run(a.file, a.format, std::cout);
  } else if (inspect->parsed()) {
    ModelInspect::Run(a.file, a.json, std::cout);
  } else if (bom->parsed()) {
    BillOfMaterials::Run(a.file, bomFormat, std::cout);
  } else if (datafile->parsed()) {
    DataFileCommand::Run(a.file, a.document, a.settings, a.append);
  }
  return Flushed();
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
