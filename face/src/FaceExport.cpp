// Export: the value tree turned into the toolkit's ProductDescription,
// checked by the product checks and played to the export component by the
// toolkit's driver, so that the face and `ebom export` write the same file for
// the same product.
#include "FaceErrors.h"
#include "ebomkit/ExportDriver.h"
#include "ebomkit/ProductReader.h"
#include "ebomkit/ProductValues.h"

namespace ebom {
namespace {

// The name messages give the product.
constexpr const char* kProductName = "product";

}  // namespace

Error Export(const Product& product, const std::string& path, const ExportOptions& options) noexcept {
  return Guarded(Errc::export_refused, "export refused", [&]() -> Error {
    ebomkit::ProductDescription description = ebomkit::ProductValues::ToDescription(product, kProductName);
    ebomkit::ProductReader::CheckTree(description, kProductName);
    ebomkit::ExportDriver::Options driverOptions;
    driverOptions.output = path;
    if (!options.techFile.empty()) driverOptions.techFile = options.techFile;
    driverOptions.appendTech = options.appendTech;
    try {
      ebomkit::ExportDriver::Run(description, driverOptions, kProductName);
    } catch (const ebomkit::ToolError& e) {
      // The driver names the output when the save itself failed.
      const std::string what = e.what();
      if (what.rfind(path + ": cannot write", 0) == 0) return MakeError(Errc::cannot_write, "cannot write", what);
      throw;
    }
    return Error();
  });
}

}  // namespace ebom
