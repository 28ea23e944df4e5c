// The VEKIExportDocumentLinks operations of the export component: they
// resolve and normalise file paths and hand them to the document-links
// builder.
#include <memory>

#include "VEKDOMHelpers.h"
#include "VEKDocumentLinksBuilder.h"
#include "VEKExportHelpers.h"
#include "VEKFilePathUtils.h"
#include "VEKFileServices.h"
#include "VEKPexXMLFactory.h"

namespace {

// The resolved, separator-normalised form of path; null when it cannot be
// resolved.
std::unique_ptr<VEKUnicodeString> RealPath(const VEKUnicodeString& path) {
  VEKUnicodeString* resolved = nullptr;
  // An empty path ends as null like an unresolvable one, so callers need a single test for both.
  if (path.IsEmpty()) return nullptr;
  VEKGetRealPath(path, &resolved, 0);
  // Owned before anything else runs, so the string is freed even if normalising throws.
  std::unique_ptr<VEKUnicodeString> owned(resolved);
  NormalizePathSeparators(owned.get());
  return owned;
}

// The type word of a document: the given type when it is one of the three
// words, else the operation's default.
const char* TypeWord(const VEKUnicodeString* type, const char* defaultWord) {
  static const char* const kWords[] = {"Assembly", "Part", "Unknown"};
  // An unlisted word is not an error: type "Module" with default "Part" gives "Part", while
  // "Unknown" is listed and stays "Unknown". The words are string literals, so the returned
  // pointer outlives the call.
  if (type) {
    for (const char* word : kWords) {
      if (*type == VEKUnicodeString(word)) return word;
    }
  }
  return defaultWord;
}

}  // namespace

void VEKPexXMLFactory::EmptyPendingLinkKey() {
  // The string object is kept for the next key, so a null and an empty pendingLinkKey both mean
  // that no key is waiting.
  if (pendingLinkKey) pendingLinkKey->Resize(0);
}

// Neither this nor EndLinkExport opens or closes anything; the result only tells whether the
// document-links builder exists.
HRESULT VEKPexXMLFactory::BeginLinkExport() { return documentLinkBuilder ? S_OK : E_FAIL; }

HRESULT VEKPexXMLFactory::EndLinkExport() { return documentLinkBuilder ? S_OK : E_FAIL; }

// Common path of AddAssemblyDocument and AddPartDocument: resolve the path, record the root id,
// insert the document, then give it a source key. The key comes last because it applies to the
// builder's current document.
HRESULT VEKPexXMLFactory::AddLinkedDocument(bool assembly, const VEKUnicodeString& filePath,
                                            int* alreadyPresent, const VEKUnicodeString* identifier,
                                            const VEKUnicodeString* name,
                                            const VEKUnicodeString* type) {
  if (!VEKArgumentsFit(filePath, identifier, name, type)) return E_FAIL;
  if (filePath.IsEmpty() || !documentLinkBuilder) return E_FAIL;
  std::unique_ptr<VEKUnicodeString> realPath = RealPath(filePath);
  if (!realPath) return E_FAIL;
  // The first document added can thereby become the one under which Save places the product
  // structure; later calls leave the id as it is.
  if (FAILED(SetRootDocumentId(filePath))) return E_FAIL;
  // The flag supplies only the default word. An assembly passed with type "Part" still goes
  // through InsertAssemblyDocument, but with the word "Part".
  const char* word = TypeWord(type, assembly ? "Assembly" : "Part");
  HRESULT r = assembly ? documentLinkBuilder->InsertAssemblyDocument(*realPath, alreadyPresent,
                                                                     identifier, name, word)
                       : documentLinkBuilder->InsertPartDocument(*realPath, alreadyPresent,
                                                                 identifier, name, word);
  if (SUCCEEDED(r)) {
    // A key left by SetDocumentSource takes precedence, as it may carry qualifiers that cannot be
    // derived from the path.
    if (pendingLinkKey && !pendingLinkKey->IsEmpty()) {
      r = documentLinkBuilder->SetSourceUuid(*pendingLinkKey);
    } else {
      r = documentLinkBuilder->SetSourceKeyOf(*realPath);
    }
  }
  // Dropped even when the insertion failed, so the key cannot end up on a later document. The
  // early returns above leave it pending.
  EmptyPendingLinkKey();
  return r;
}

HRESULT VEKPexXMLFactory::AddAssemblyDocument(const VEKUnicodeString& filePath, int* alreadyPresent,
                                              const VEKUnicodeString* identifier,
                                              const VEKUnicodeString* name,
                                              const VEKUnicodeString* type) {
  return AddLinkedDocument(true, filePath, alreadyPresent, identifier, name, type);
}

HRESULT VEKPexXMLFactory::AddPartDocument(const VEKUnicodeString& filePath, int* alreadyPresent,
                                          const VEKUnicodeString* identifier,
                                          const VEKUnicodeString* name,
                                          const VEKUnicodeString* type) {
  return AddLinkedDocument(false, filePath, alreadyPresent, identifier, name, type);
}

HRESULT VEKPexXMLFactory::EndAssemblyDocument() {
  if (!documentLinkBuilder) return E_FAIL;
  return documentLinkBuilder->LeaveAssembly();
}

HRESULT VEKPexXMLFactory::SetDocumentSource(const VEKUnicodeString& filePath,
                                            const VEKUnicodeString* firstQualifier,
                                            const VEKUnicodeString* secondQualifier) {
  if (!VEKArgumentsFit(filePath, firstQualifier, secondQualifier)) return E_FAIL;
  if (!documentLinkBuilder || filePath.IsEmpty()) return E_FAIL;
  std::unique_ptr<VEKUnicodeString> realPath = RealPath(filePath);
  if (!realPath) return E_FAIL;
  return SetResolvedDocumentSource(*realPath, firstQualifier, secondQualifier);
}

HRESULT VEKPexXMLFactory::SetResolvedDocumentSource(const VEKUnicodeString& realPath,
                                                    const VEKUnicodeString* firstQualifier,
                                                    const VEKUnicodeString* secondQualifier) {
  if (!documentLinkBuilder) return E_FAIL;
  // Allocated on first use and then reused; EmptyPendingLinkKey only empties it.
  if (!pendingLinkKey) {
    pendingLinkKey.reset(new (std::nothrow) VEKUnicodeString());
    if (!pendingLinkKey) return E_FAIL;
  }
  *pendingLinkKey = VEKDocumentLinksBuilder::SourceKeyOf(realPath);
  // Both qualifiers must be present, and the second is written before the first: key "K" with
  // first "A" and second "B" becomes "K;BA". If either is null or empty the key stays "K".
  if (firstQualifier && secondQualifier && !firstQualifier->IsEmpty() &&
      !secondQualifier->IsEmpty()) {
    *pendingLinkKey += VEKUnicodeString(";");
    *pendingLinkKey += *secondQualifier;
    *pendingLinkKey += *firstQualifier;
  }
  // Without a current document the key stays pending for the next assembly
  // or part document.
  if (SUCCEEDED(documentLinkBuilder->SetSourceUuid(*pendingLinkKey))) EmptyPendingLinkKey();
  // Success even when no document took the key, since keeping it for later is a normal outcome.
  return S_OK;
}

HRESULT VEKPexXMLFactory::AddIssuedDocument(const VEKUnicodeString& filePath, int* alreadyPresent,
                                            const VEKUnicodeString* issuedFromPath,
                                            const VEKUnicodeString* identifier,
                                            const VEKUnicodeString* name, void* /*reserved*/) {
  if (!VEKArgumentsFit(filePath, issuedFromPath, identifier, name)) return E_FAIL;
  if (filePath.IsEmpty() || !documentLinkBuilder) return E_FAIL;
  std::unique_ptr<VEKUnicodeString> realPath = RealPath(filePath);
  if (!realPath) return E_FAIL;
  std::unique_ptr<VEKUnicodeString> realSource;
  // The source is optional: an empty or unresolvable path gives null and the document is inserted
  // without one.
  if (issuedFromPath) realSource = RealPath(*issuedFromPath);
  HRESULT r = documentLinkBuilder->InsertDocument(*realPath, alreadyPresent, identifier, name,
                                                  "Unknown", realSource.get());
  if (SUCCEEDED(r)) {
    // Without qualifiers the key is made from the path alone and overwrites one that was still
    // pending. Emptying it afterwards keeps this document's key from reaching the next document. A
    // failed insertion skips both steps, so an earlier pending key survives.
    r = SetDocumentSource(filePath, nullptr, nullptr);
    EmptyPendingLinkKey();
  }
  return r;
}
