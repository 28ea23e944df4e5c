// WriteDataFile: the entries played to the data file generator.
#include "FaceErrors.h"
#include "VEKOrbXMLDataFileGeneration.h"

namespace ebom {

// Collects all entries in one generator and saves last, so a refused entry returns before
// SaveDocument is reached. An empty list still saves: a new file without entries, or the loaded
// one again.
Error WriteDataFile(const std::string& path, const std::vector<DataFileDocument>& documents, bool append) noexcept {
  return Guarded(Errc::failed, "failed", [&]() -> Error {
    VEKOrbXMLDataFileGeneration generator;
    if (append) {
      if (FAILED(generator.LoadDocument(path.c_str()))) {
        // The diagnostic is a reference obtained from the generator, so the Error is built while
        // the generator is still alive.
        const VEKLoadDiagnostic& d = generator.GetLoadDiagnostic();
        return LoadError(d, path + ": " + d.Describe());
      }
    } else if (FAILED(generator.CreateDocument())) {
      return MakeError(Errc::out_of_memory, "out of memory", "out of memory");
    }
    for (size_t i = 0; i < documents.size(); ++i) {
      const DataFileDocument& entry = documents[i];
      // Positions count from 0, so the second entry is reported as "document 1".
      std::string where = path + ": document " + std::to_string(i);
      if (FAILED(generator.AddDocument(entry.filePath.c_str()))) {
        return MakeError(Errc::data_file_refused, "data file entry refused",
                         where + ": the file path \"" + entry.filePath + "\" is refused (a character XML cannot hold)");
      }
      for (const auto& [name, value] : entry.properties) {
        // AddAttribute is not told which document it belongs to, so the properties must follow the
        // AddDocument call of their own entry, before the next one.
        if (FAILED(generator.AddAttribute(name.c_str(), value.c_str()))) {
          return MakeError(Errc::data_file_refused, "data file entry refused",
                           where + ": the property \"" + name +
                               "\" is refused (not one of OriginalVolume, OriginalArea, QMXFilePath, Gx, Gy, Gz, "
                               "TranslationTime, OriginalType, COGx, COGy, COGz, or a value XML cannot hold)");
        }
      }
    }
    if (FAILED(generator.SaveDocument(path.c_str()))) {
      return MakeError(Errc::cannot_write, "cannot write", path + ": cannot write the data file");
    }
    return Error();
  });
}

}  // namespace ebom
