#include "ebomkit/DataFileCommand.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

#include "VEKOrbXMLDataFileGeneration.h"
#include "ebomkit/NearestWords.h"
#include "ebomkit/OutputFiles.h"
#include "ebomkit/ReadingInput.h"
#include "ebomkit/ToolError.h"
#include "reading/DataFileView.h"

namespace ebomkit {
namespace {

// The property names the generator accepts. The generator decides; this list
// only tells the user why a setting was refused and what to write instead.
constexpr std::array<const char*, 11> kAcceptedNames = {"OriginalVolume", "OriginalArea", "QMXFilePath", "Gx",
                                                        "Gy", "Gz", "TranslationTime", "OriginalType",
                                                        "COGx", "COGy", "COGz"};

bool IsAccepted(const std::string& name) {
  return std::find(kAcceptedNames.begin(), kAcceptedNames.end(), name) != kAcceptedNames.end();
}

// Why the setting of name is refused, with the name meant when it is likely
// a typo ("cogx": COGx) and the accepted names.
std::string RefusalReason(const std::string& name) {
  if (IsAccepted(name)) return "the value of property \"" + name + "\" is refused (a character XML cannot hold)";
  const std::vector<std::string> names(kAcceptedNames.begin(), kAcceptedNames.end());
  const std::vector<std::string> nearest = NearestWords(name, names, 1);
  std::string list;
  for (const char* accepted : kAcceptedNames) list += std::string(list.empty() ? "" : ", ") + accepted;
  return "property \"" + name + "\" is not accepted" +
         (nearest.empty() ? std::string() : "; did you mean " + nearest[0] + "?") + "; the accepted names are " +
         list;
}

// The properties that hold a measure: a volume, an area, a centre of gravity.
constexpr std::array<const char*, 8> kNumericNames = {"OriginalVolume", "OriginalArea", "Gx", "Gy", "Gz",
                                                      "COGx", "COGy", "COGz"};

// A decimal number as C writes one ("12.5", "-3", "1e-3"): no spaces, no
// "inf" or "nan", nothing after it, and a finite value.
bool IsNumber(const std::string& text) {
  if (text.empty()) return false;
  char first = text[0];
  if (!(std::isdigit(static_cast<unsigned char>(first)) || first == '-' || first == '+' || first == '.')) {
    return false;
  }
  for (char c : text) {
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E')) {
      return false;
    }
  }
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(value);
}

std::vector<std::pair<std::string, std::string>> SplitSettings(const std::vector<std::string>& settings) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::set<std::string> names;
  for (const std::string& s : settings) {
    size_t equals = s.find('=');
    if (equals == std::string::npos || equals == 0) {
      throw ToolError("--set \"" + s + "\": expected NAME=VALUE", kExitUsage);
    }
    std::string name = s.substr(0, equals);
    std::string value = s.substr(equals + 1);
    // The generator would keep the last of two values without a word.
    if (!names.insert(name).second) {
      throw ToolError("--set " + name + " is given twice; give each property once", kExitUsage);
    }
    // Refused before anything is read or written: the command line is wrong.
    if (!IsAccepted(name)) throw ToolError(RefusalReason(name), kExitUsage);
    for (const char* numeric : kNumericNames) {
      if (name == numeric && !IsNumber(value)) {
        throw ToolError("--set \"" + s + "\": " + name + " takes a number (such as 12.5); \"" + value +
                            "\" is not a number",
                        kExitUsage);
      }
    }
    pairs.emplace_back(std::move(name), std::move(value));
  }
  return pairs;
}

}  // namespace

void DataFileCommand::Run(const std::string& output, const std::string& document,
                          const std::vector<std::string>& settings, bool append, bool force, std::ostream& out) {
  OutputTarget target(output);
  const std::string& file = target.Path();
  // An existing data file may hold many entries: replaced only when asked.
  struct stat existing {};
  if (!append && !force && output != "-" && ::stat(output.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    throw ToolError(output + " exists; give --append to add the entry to it or --force to replace it", kExitUsage);
  }
  if (document.empty()) throw ToolError("--document must not be empty: it is the file path of the entry", kExitUsage);
  auto pairs = SplitSettings(settings);
  RequireUtf8Name(file, "data file");
  VEKOrbXMLDataFileGeneration generator;
  if (append) {
    // Opened once, without waiting: the generator loads the opened file
    // through its descriptor, and the check below reads it again from there,
    // whatever the name stands for meanwhile.
    ReadingInput input(file, VEKRegularFilesOnly);
    const std::string opened = "/dev/fd/" + std::to_string(input.Descriptor());
    if (FAILED(generator.LoadDocument(opened.c_str()))) {
      ThrowLoadFailure(file, generator.GetLoadDiagnostic(), "0.1");
    }
    // A second entry for one path would give one file two sets of properties.
    for (const DataFileEntry& entry : DataFileView::ReadDescriptor(input.Descriptor(), file).documents) {
      if (entry.filePath == document) {
        throw ToolError(file + " already holds a Document entry for \"" + document + "\"; nothing was written");
      }
    }
  } else if (FAILED(generator.CreateDocument())) {
    throw ToolError("cannot create a data file document");
  }
  if (FAILED(generator.AddDocument(document.c_str()))) {
    throw ToolError(file + ": the generator refused the Document path \"" + document + "\"", kExitUsage);
  }
  for (const auto& [name, value] : pairs) {
    if (FAILED(generator.AddAttribute(name.c_str(), value.c_str()))) {
      throw ToolError(file + ": " + RefusalReason(name), kExitUsage);
    }
  }
  if (FAILED(generator.SaveDocument(file.c_str()))) {
    throw ToolError(file + ": cannot write the data file: " + SaveFailureReason(file, generator.GetSaveFailure()));
  }
  target.Deliver(out);
}

}  // namespace ebomkit
