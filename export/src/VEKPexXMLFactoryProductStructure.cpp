// The VEKIExportProductStructure operations of the export component: the
// numeric locale switch, path resolution, generated instance identifiers, and
// the document step (document-links builder) before the structure step
// (product-structure builder).
#include <memory>
#include <string>

#include "VEKDOMHelpers.h"
#include "VEKDocumentLinksBuilder.h"
#include "VEKExportHelpers.h"
#include "VEKFileServices.h"
#include "VEKNumericLocale.h"
#include "VEKPexXMLFactory.h"
#include "VEKProductStructureBuilder.h"

namespace {

// Resolves and normalises path into out. False when it cannot be resolved.
bool Resolve(const VEKUnicodeString& path, std::unique_ptr<VEKUnicodeString>& out) {
  // Success is judged by the pointer alone: out takes over the string that came back, frees the
  // one it held before, and owns the result from here on.
  VEKUnicodeString* resolved = nullptr;
  VEKGetRealPath(path, &resolved, 0);
  out.reset(resolved);
  NormalizePathSeparators(out.get());
  return out != nullptr;
}

}  // namespace

void VEKPexXMLFactory::SetSourceOfResolvedPath(const VEKUnicodeString& realPath) {
  // What SetDocumentSource(realPath) does, without resolving the path once
  // more: a resolved path has no "." or ".." left, so resolving it again
  // keeps its file name, which is all the key is made of.
  if (VEKArgumentsFit(realPath) && documentLinkBuilder) documentLinkBuilder->SetSourceKeyOf(realPath);
}

// The flag pairs one leave with one enter. A second call finds it cleared and does nothing, so
// this can be called again without leaving a locale that was not entered here.
void VEKPexXMLFactory::RestoreNumericLocale() {
  if (!numericLocaleEntered) return;
  VEKLeaveNumericLocale();
  numericLocaleEntered = false;
}

HRESULT VEKPexXMLFactory::BeginProductStructure(int& /*mode*/) {
  // Numbers are written with a decimal point whatever the locale; the switch
  // keeps what code called during the export sees. The host's "English"
  // locale does not exist on this platform; "C" is its equivalent.
  if (!numericLocaleEntered) numericLocaleEntered = VEKEnterNumericLocale();
  if (!productStructureBuilder) return E_FAIL;
  return productStructureBuilder->Start();
}

HRESULT VEKPexXMLFactory::EndProductStructure() {
  // Restored before the builder check, so that an export without a structure builder still gives
  // the host its locale back.
  RestoreNumericLocale();
  if (!productStructureBuilder) return E_FAIL;
  return productStructureBuilder->Finish();
}

HRESULT VEKPexXMLFactory::AddProductAttribute(const VEKUnicodeString& name,
                                              const VEKUnicodeString& value,
                                              const VEKUnicodeString& type) {
  if (!VEKArgumentsFit(name, value, type)) return E_FAIL;
  if (name.IsEmpty() || value.IsEmpty() || !productStructureBuilder) return E_FAIL;
  return productStructureBuilder->AddProductAttribute(name, value, type);
}

// Adds the attributes pairwise, counted from 1, to the builder's current reference. Lists of
// unequal length are refused before the first is added. After that a bad entry spoils the result
// but not its neighbours: with three names of which the second is empty, entries 1 and 3 are still
// passed on and E_FAIL is returned. Two empty lists give S_OK.
HRESULT VEKPexXMLFactory::AddProductAttributes(const VEKListValVEKUnicodeString& names,
                                               const VEKListValVEKUnicodeString& values,
                                               const VEKListValVEKUnicodeString* types) {
  if (!VEKArgumentsFit(names, values, types)) return E_FAIL;
  if (!productStructureBuilder) return E_FAIL;
  const int n = names.Size();
  if (values.Size() != n || (types && types->Size() != n)) return E_FAIL;
  HRESULT result = S_OK;
  for (int i = 1; i <= n; ++i) {
    // Without a types list the type is passed as an empty string.
    VEKUnicodeString type = types ? (*types)[i] : VEKUnicodeString();
    if (names[i].IsEmpty() || values[i].IsEmpty() ||
        FAILED(productStructureBuilder->AddProductAttribute(names[i], values[i], type))) {
      result = E_FAIL;  // the other entries are still tried
    }
  }
  return result;
}

HRESULT VEKPexXMLFactory::AddInstanceAttribute(const VEKUnicodeString&, const VEKUnicodeString&) {
  return E_NOTIMPL;
}

HRESULT VEKPexXMLFactory::AddInstanceAttributes(const VEKListValVEKUnicodeString&,
                                                const VEKListValVEKUnicodeString&) {
  return E_NOTIMPL;
}

// Records the file as a document of kind "Unknown", then hangs a representation for the same
// resolved path on the builder's current reference. The two steps are not undone together: if the
// second fails, the document inserted by the first stays.
HRESULT VEKPexXMLFactory::AddRepresentationFile(const VEKUnicodeString& path,
                                                const VEKUnicodeString* issuedFromPath) {
  if (!VEKArgumentsFit(path, issuedFromPath)) return E_FAIL;
  if (!documentLinkBuilder || !productStructureBuilder || path.IsEmpty()) return E_FAIL;
  std::unique_ptr<VEKUnicodeString> realPath;
  if (!Resolve(path, realPath)) return E_FAIL;
  std::unique_ptr<VEKUnicodeString> realSource;
  // The source is optional here. One that is empty or cannot be resolved leaves realSource null
  // and the document is inserted without it, whereas AddInstance fails on a source it cannot
  // resolve.
  if (issuedFromPath && !issuedFromPath->IsEmpty()) Resolve(*issuedFromPath, realSource);
  int found = 0;
  HRESULT r = documentLinkBuilder->InsertDocument(*realPath, &found, nullptr, nullptr, "Unknown",
                                                  realSource.get());
  // The source key and the pending link key change only after a successful insert; a failed one
  // leaves both as they were and skips the structure step.
  if (SUCCEEDED(r)) {
    SetSourceOfResolvedPath(*realPath);
    EmptyPendingLinkKey();
    r = productStructureBuilder->AddRepresentation(*realPath);
  }
  return r;
}

HRESULT VEKPexXMLFactory::AddCoordinateSystem(const VEKUnicodeString& instanceId,
                                              const VEKUnicodeString& instanceName,
                                              const double* position) {
  if (!VEKArgumentsFit(instanceId, instanceName, VEKPositionArgument{position})) return E_FAIL;
  // The position is required here, although the builder would put the identity in place of a null
  // one.
  if (instanceId.IsEmpty() || instanceName.IsEmpty() || !position) return E_FAIL;
  if (!productStructureBuilder) return E_FAIL;
  return productStructureBuilder->AddCoordinateSystem(instanceId, instanceName, position);
}

// Common path of AddAssembly and AddPart. It settles paths, identifier, name and position first,
// then runs the document step and the structure step on those settled values. A path that cannot
// be resolved returns before the instance counter or either builder is touched.
HRESULT VEKPexXMLFactory::AddInstance(bool assembly, const VEKUnicodeString& referenceName,
                                      int* alreadyExported, const VEKUnicodeString* documentPath,
                                      const double* position,
                                      const VEKUnicodeString* issuedFromPath,
                                      const VEKUnicodeString* instanceId,
                                      const VEKUnicodeString* instanceName) {
  static const double kIdentity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  if (!VEKArgumentsFit(referenceName, documentPath, VEKPositionArgument{position}, issuedFromPath,
                       instanceId, instanceName)) {
    return E_FAIL;
  }
  if (referenceName.IsEmpty()) return E_FAIL;
  SetRootDocumentId(referenceName);  // once per component, before the path checks
  std::unique_ptr<VEKUnicodeString> realPath;
  // A null documentPath is accepted and means an instance without a document; one that is given
  // must resolve.
  if (documentPath && !Resolve(*documentPath, realPath)) return E_FAIL;
  std::unique_ptr<VEKUnicodeString> realSource;
  if (issuedFromPath && !Resolve(*issuedFromPath, realSource)) return E_FAIL;

  VEKUnicodeString generatedId;
  if (!instanceId || instanceId->IsEmpty()) {
    // One counter serves assemblies and parts of whatever reference. With the count at 4, an
    // unnamed "Bolt" becomes "Bolt.5" and the "Nut" after it "Nut.6". The number matters because
    // the builder takes a repeated identifier under the same parent for the same instance: two
    // unnamed bolts would otherwise end up as one Child.
    ++unnamedInstanceCount;
    generatedId = referenceName + VEKUnicodeString(".") +
                  VEKUnicodeString(std::to_string(unnamedInstanceCount).c_str());
  }
  // A reference, not a copy: it may refer to generatedId, which is therefore declared outside the
  // if and must outlive both steps below.
  const VEKUnicodeString& id = instanceId && !instanceId->IsEmpty() ? *instanceId : generatedId;
  // The fallback is the reference name without the number, so the instance "Bolt.5" is named
  // "Bolt".
  const VEKUnicodeString& name =
      instanceName && !instanceName->IsEmpty() ? *instanceName : referenceName;
  // The builder writes no Position for a part whose position is null; the default set here gives
  // such a Child one, with unit axes and no translation.
  if (!position) position = kIdentity;

  // This value survives when neither step runs: no structure builder, and no document or no link
  // builder to record it.
  HRESULT r = E_FAIL;
  const bool hasDocument = realPath && !realPath->IsEmpty();
  if (hasDocument && documentLinkBuilder) {
    const VEKUnicodeString* source =
        realSource && !realSource->IsEmpty() ? realSource.get() : nullptr;
    r = documentLinkBuilder->InsertDocument(*realPath, alreadyExported, nullptr, nullptr,
                                            assembly ? "Assembly" : "Part", source);
    if (SUCCEEDED(r)) {
      SetSourceOfResolvedPath(*realPath);
      EmptyPendingLinkKey();
    }
  }
  // Runs whatever the document step returned, and its result replaces that one in r. The document
  // step's result is returned only when there is no structure builder.
  if (productStructureBuilder) {
    const VEKUnicodeString* shapePath = hasDocument ? realPath.get() : nullptr;
    r = assembly ? productStructureBuilder->AddAssemblyInstance(id, name, position, referenceName,
                                                                alreadyExported, shapePath)
                 : productStructureBuilder->AddPartInstance(id, name, position, referenceName,
                                                            alreadyExported, shapePath);
  }
  return r;
}

HRESULT VEKPexXMLFactory::AddAssembly(const VEKUnicodeString& referenceName, int* alreadyExported,
                                      const VEKUnicodeString* documentPath, const double* position,
                                      const VEKUnicodeString* issuedFromPath,
                                      const VEKUnicodeString* instanceId,
                                      const VEKUnicodeString* instanceName) {
  return AddInstance(true, referenceName, alreadyExported, documentPath, position, issuedFromPath,
                     instanceId, instanceName);
}

HRESULT VEKPexXMLFactory::AddPart(const VEKUnicodeString& referenceName, int* alreadyExported,
                                  const VEKUnicodeString* documentPath, const double* position,
                                  const VEKUnicodeString* issuedFromPath,
                                  const VEKUnicodeString* instanceId,
                                  const VEKUnicodeString* instanceName) {
  return AddInstance(false, referenceName, alreadyExported, documentPath, position, issuedFromPath,
                     instanceId, instanceName);
}

HRESULT VEKPexXMLFactory::AddExternalReference(const VEKUnicodeString&) { return E_NOTIMPL; }

HRESULT VEKPexXMLFactory::AddDocumentAttributes(const VEKListValVEKUnicodeString& names,
                                                const VEKListValVEKUnicodeString& values) {
  if (!VEKArgumentsFit(names, values)) return E_FAIL;
  if (!documentLinkBuilder) return E_FAIL;
  const int n = names.Size();
  // Unlike AddProductAttributes, empty lists are an error here.
  if (values.Size() != n || n == 0) return E_FAIL;
  HRESULT result = S_OK;
  for (int i = 1; i <= n; ++i) {
    // A failed entry does not stop the loop; the remaining ones are still added and E_FAIL is
    // reported at the end.
    if (FAILED(documentLinkBuilder->AddDocumentAttribute(names[i], values[i]))) result = E_FAIL;
  }
  return result;
}

HRESULT VEKPexXMLFactory::Synchronize() { return S_OK; }

// Closes the assembly opened last. A repeated AddAssembly also descends, so it needs its own
// EndAssembly; AddPart does not descend and needs none. At the Root the builder returns E_FAIL, as
// there is no level above.
HRESULT VEKPexXMLFactory::EndAssembly() {
  if (!productStructureBuilder) return E_FAIL;
  return productStructureBuilder->EndChild();
}

HRESULT VEKPexXMLFactory::AddPublication(const VEKUnicodeString&) { return E_NOTIMPL; }
HRESULT VEKPexXMLFactory::EndPublication() { return E_NOTIMPL; }
HRESULT VEKPexXMLFactory::AddMaterial(const VEKUnicodeString&) { return E_NOTIMPL; }
