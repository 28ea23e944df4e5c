// What we write, we read back: the writing fuzz targets hand every file they
// managed to write to every reader that ships for it and abort, naming the
// reader, when one of them refuses it or finds an error. An abort is what
// libFuzzer keeps as a finding; the message goes to standard error.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "VEKComponentModel.h"
#include "VEKExportInterfaces.h"
#include "VEKOrbXMLDataFileGeneration.h"
#include "VEKPexXMLFactory.h"
#include "VEKPexXMLLoader.h"
#include "VEKTestFiles.h"
#include "VEKUnicodeString.h"
#include "VEKXmlServer.h"
#include "ebomkit/EbomValidator.h"

namespace vekreadback {

[[noreturn]] inline void Refused(const std::string& path, const char* reader, const std::string& why) {
  std::fprintf(stderr, "written file %s refused by %s: %s\n", path.c_str(), reader, why.c_str());
  std::abort();
}

inline bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Errors that say what the caller's own calls put in the file, and so are
// true of it rather than faults of the writer.
struct Tolerated {
  // A product structure without a Root: the export was driven without a
  // product (LoadFile found no root), or a host began a product structure
  // and added nothing to it.
  bool emptyStructure = false;
  // A host named a source document that it never added: the component
  // writes the link all the same, with the type taken from the extension,
  // and the reader adds the document it names. `ebom export` refuses such a
  // product, so its files never hold one.
  bool sourceNeverAdded = false;
};

inline void NoValidatorError(const std::string& path, Tolerated tolerated = {}) {
  const ebomkit::ValidationReport report = ebomkit::EbomValidator::ValidateFile(path);
  if (report.errors == 0) return;
  std::string why;
  size_t listed = 0;
  for (const ebomkit::Finding& f : report.findings) {
    if (f.severity != ebomkit::Severity::kError) continue;
    if (tolerated.emptyStructure && f.id == ebomkit::FindingCode::kStructureWithoutRoot) continue;
    if (tolerated.sourceNeverAdded && f.id == ebomkit::FindingCode::kDocumentLinkUnresolved &&
        f.message.find(" in IssuedFrom of ") != std::string::npos) {
      continue;
    }
    ++listed;
    why += f.code + " at " + std::to_string(f.line) + ":" + std::to_string(f.column) + " " + f.message + "; ";
  }
  if (listed > 0 || report.findings.size() >= ebomkit::kMaxListedFindings) Refused(path, "the validator", why);
}

// An E-BOM file of Version "0.2" that an export wrote (the export file or a
// file of technological objects): LoadFile, LoadXmlFile and the validator
// all take it. When the export was driven without a product, LoadXmlFile
// and the validator may say that the file holds none, and only then.
// hostDriven: the component was driven by arbitrary host calls rather than
// by `ebom export`'s checked product.
inline void ExportFile(const std::string& path, bool hostDriven = false) {
  if (!Exists(path)) return;
  VEKPexXMLLoader* loader = VEKPexXMLLoader::GetXMLLoaderInstance();
  if (!loader) return;  // no memory: nothing to learn
  const bool loaded = loader->LoadFile(VEKUnicodeString(path.c_str()));
  const std::string loadWhy = loader->GetLoadDiagnostic().Describe();
  const bool hasRoot = loaded && loader->GetRoot() != nullptr;
  delete loader;
  if (!loaded) Refused(path, "LoadFile", loadWhy);

  VEKXmlServer* server = VEKXmlServer::GetCurrentServer();
  if (server) {
    const std::u16string wide = VEKUtf8ToUtf16(path);
    const HRESULT r = server->LoadXmlFile(reinterpret_cast<const unsigned short*>(wide.c_str()));
    const VEKLoadDiagnostic d = server->GetLoadDiagnostic();
    server->Release();
    const bool noStructure = d.reason == VEKLoadNoProductStructure && !hasRoot;
    if (FAILED(r) && !noStructure) Refused(path, "LoadXmlFile", d.Describe());
  }
  Tolerated tolerated;
  tolerated.emptyStructure = !hasRoot || hostDriven;
  tolerated.sourceNeverAdded = hostDriven;
  NoValidatorError(path, tolerated);
}

// A file of technological objects: also opened again by a new export
// component, as a host continues such a file.
inline void TechObjectFile(const std::string& path, bool hostDriven = false) {
  if (!Exists(path)) return;
  ExportFile(path, hostDriven);
  const VEKMetaClass* meta = VEKDictionary::FindComponentByTypeName("OrbXMLFactory");
  VEKTieCreator create = meta ? VEKDictionary::FindCreator(meta, IID_VEKIExportTechObject) : nullptr;
  VEKBaseUnknown* component = create ? create(nullptr, nullptr) : nullptr;
  if (!component) return;
  void* p = nullptr;
  if (SUCCEEDED(component->QueryInterface(IID_VEKIExportTechObject, &p)) && p) {
    auto* tech = static_cast<VEKIExportTechObject*>(p);
    const HRESULT r = tech->OpenTechObjectDocument(VEKUnicodeString(path.c_str()));
    tech->Release();
    if (FAILED(r)) {
      component->Release();
      Refused(path, "OpenTechObjectDocument", "result " + std::to_string(r));
    }
  }
  component->Release();
}

// A data file (Version "0.1"): the generator loads it again and saves the
// same bytes, and the validator finds no error unless the caller says that
// what went in had errors of its own (a loaded file is saved as it was
// read). The module's LoadFile and LoadXmlFile read Version "0.2" only and
// refuse a data file by design.
inline void DataFile(const std::string& path, const std::string& againPath, bool expectValid = true) {
  if (!Exists(path)) return;
  {
    VEKOrbXMLDataFileGeneration again;
    if (FAILED(again.LoadDocument(path.c_str()))) {
      Refused(path, "LoadDocument", again.GetLoadDiagnostic().Describe());
    }
    if (SUCCEEDED(again.SaveDocument(againPath.c_str())) && VEKReadWholeFile(againPath) != VEKReadWholeFile(path)) {
      Refused(path, "LoadDocument and SaveDocument", "saved again, the bytes differ");
    }
  }
  if (expectValid) NoValidatorError(path);
}

}  // namespace vekreadback
