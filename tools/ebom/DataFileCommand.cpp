#include "DataFileCommand.h"

#include <utility>

#include "EbomFileCheck.h"
#include "ToolError.h"
#include "VEKOrbXMLDataFileGeneration.h"

namespace ebomtool {
namespace {

// The property names the generator accepts; the generator decides, this list
// only tells the user what to write instead.
constexpr const char* kAcceptedNames =
    "OriginalVolume, OriginalArea, QMXFilePath, Gx, Gy, Gz, TranslationTime, OriginalType, COGx, COGy, COGz";

std::vector<std::pair<std::string, std::string>> SplitSettings(const std::vector<std::string>& settings) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const std::string& s : settings) {
    size_t equals = s.find('=');
    if (equals == std::string::npos || equals == 0) {
      throw ToolError("--set \"" + s + "\": expected NAME=VALUE", kExitUsage);
    }
    pairs.emplace_back(s.substr(0, equals), s.substr(equals + 1));
  }
  return pairs;
}

}  // namespace

void DataFileCommand::Run(const std::string& file, const std::string& document,
                          const std::vector<std::string>& settings, bool append) {
  auto pairs = SplitSettings(settings);
  VEKOrbXMLDataFileGeneration generator;
  if (append) {
    EbomFileCheck::CheckHead(file, "0.1");
    if (FAILED(generator.LoadDocument(file.c_str()))) throw ToolError(file + ": cannot load the data file");
  } else if (FAILED(generator.CreateDocument())) {
    throw ToolError("cannot create a data file document");
  }
  if (FAILED(generator.AddDocument(document.c_str()))) {
    throw ToolError(file + ": cannot add the Document \"" + document + "\"");
  }
  for (const auto& [name, value] : pairs) {
    if (FAILED(generator.AddAttribute(name.c_str(), value.c_str()))) {
      throw ToolError(file + ": property \"" + name + "\" is not accepted; the accepted names are " + kAcceptedNames);
    }
  }
  if (FAILED(generator.SaveDocument(file.c_str()))) throw ToolError(file + ": cannot write the data file");
}

}  // namespace ebomtool
