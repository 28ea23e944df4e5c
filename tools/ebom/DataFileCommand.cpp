/*
 * Writes one Document entry with its properties into a data file, either a new one or, when
 * appending, one loaded first. The settings are split into pairs, the generator takes the path and
 * then each pair, and the result is saved to the same file name. Any step that fails ends the
 * command with a ToolError, so saving is reached only after every addition succeeded.
 */
#include "DataFileCommand.h"

#include <array>
#include <utility>

#include "ReadingInput.h"
#include "ToolError.h"
#include "VEKOrbXMLDataFileGeneration.h"

namespace ebomtool {
namespace {

// The property names the generator accepts. The generator decides; this list
// only tells the user why a setting was refused and what to write instead.
constexpr std::array<const char*, 11> kAcceptedNames = {"OriginalVolume", "OriginalArea", "QMXFilePath", "Gx",
                                                        "Gy", "Gz", "TranslationTime", "OriginalType",
                                                        "COGx", "COGy", "COGz"};

// Called after a refusal: if the name is on the list, the value must be at fault; otherwise the
// message lists the accepted names.
std::string RefusalReason(const std::string& name) {
  for (const char* accepted : kAcceptedNames) {
    if (name == accepted) return "the value of property \"" + name + "\" is refused (a character XML cannot hold)";
  }
  std::string list;
  for (const char* accepted : kAcceptedNames) list += std::string(list.empty() ? "" : ", ") + accepted;
  return "property \"" + name + "\" is not accepted; the accepted names are " + list;
}

std::vector<std::pair<std::string, std::string>> SplitSettings(const std::vector<std::string>& settings) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const std::string& s : settings) {
    // Only the first equals sign splits: "Gx=a=b" gives "Gx" and "a=b", and "Gx=" gives an empty
    // value, while "=1" is refused.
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
  // Split before the generator is used, so a malformed setting is reported as a usage error before
  // any file is loaded.
  auto pairs = SplitSettings(settings);
  VEKOrbXMLDataFileGeneration generator;
  if (append) {
    if (FAILED(generator.LoadDocument(file.c_str()))) ThrowLoadFailure(file, generator.GetLoadDiagnostic(), "0.1");
  } else if (FAILED(generator.CreateDocument())) {
    throw ToolError("cannot create a data file document");
  }
  if (FAILED(generator.AddDocument(document.c_str()))) {
    throw ToolError(file + ": the generator refused the Document path \"" + document + "\"");
  }
  for (const auto& [name, value] : pairs) {
    if (FAILED(generator.AddAttribute(name.c_str(), value.c_str()))) {
      throw ToolError(file + ": " + RefusalReason(name));
    }
  }
  if (FAILED(generator.SaveDocument(file.c_str()))) throw ToolError(file + ": cannot write the data file");
}

}  // namespace ebomtool
