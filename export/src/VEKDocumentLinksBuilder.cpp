#include "VEKDocumentLinksBuilder.h"

#include <xercesc/dom/DOMDocument.hpp>

#include "VEKExportHelpers.h"
#include "VEKFilePathUtils.h"

using namespace xercesc;

// The handle is moved into the member, so the body has to use document and not the emptied
// parameter.
VEKDocumentLinksBuilder::VEKDocumentLinksBuilder(VEKDOMDocumentHandle document_,
                                                 DOMElement* rootElement_)
    : document(std::move(document_)), rootElement(rootElement_) {
  VEKAttachHeldContent(document.get(), &heldDocLinks);
}

// The document is shared and may outlive this builder, so heldDocLinks is detached here, while it
// still exists; members are destroyed only after this body.
VEKDocumentLinksBuilder::~VEKDocumentLinksBuilder() {
  VEKDetachHeldContent(document.get(), &heldDocLinks);
}

void VEKDocumentLinksBuilder::DeriveDocumentFields(const VEKUnicodeString& filePath,
                                                   VEKUnicodeString& outIdentifier,
                                                   VEKUnicodeString& outName,
                                                   VEKUnicodeString& outType) {
  outIdentifier = VEKUnicodeString();
  outName = VEKUnicodeString();
  outType = VEKUnicodeString();
  if (filePath.IsEmpty()) return;
  outIdentifier = filePath;
  const VEKPathParts parts = VEKSplitPathParts(filePath.Units());
  outName = VEKUnicodeString(std::u16string(parts.stem));
  outType = VEKUnicodeString(std::u16string(parts.extension));
}

// Only a null pointer counts as absent: an empty string that is passed in replaces the derived
// value. The path is not taken apart when all three arguments are given.
VEKDocumentLinksBuilder::Fields VEKDocumentLinksBuilder::ResolveFields(
    const VEKUnicodeString& filePath, const VEKUnicodeString* identifier,
    const VEKUnicodeString* name, const char* type) const {
  Fields f;
  if (!identifier || !name || !type) DeriveDocumentFields(filePath, f.identifier, f.name, f.type);
  if (identifier) f.identifier = *identifier;
  if (name) f.name = *name;
  if (type) f.type = VEKUnicodeString(type);
  return f;
}

VEKDocumentLinksBuilder::KnownDocument* VEKDocumentLinksBuilder::FindKnown(
    const VEKUnicodeString& identifier) {
  if (identifier.IsEmpty()) return nullptr;
  return documentsById.Find(identifier.Units());
}

VEKDocumentLinksBuilder::KnownDocument* VEKDocumentLinksBuilder::KnownOfNew(
    DOMElement* doc, const VEKUnicodeString& identifier) {
  // Entries are keyed by the identifier as the file has it, up to its first
  // NUL, and the first document of an identifier stays: so whenever the new
  // document has an entry, it is the one returned.
  const std::u16string_view key = VEKAttributeUnitsOf(identifier);
  if (key.empty() || documentsById.Find(key)) return nullptr;
  const std::u16string_view kept = identifiers.Keep(key);
  return &documentsById.Insert(kept, KnownDocument{doc, kept, false, {}, false, false, {}});
}

int VEKDocumentLinksBuilder::FindDocument(const VEKUnicodeString& identifier,
                                          DOMElement** outElement) {
  KnownDocument* known = FindKnown(identifier);
  if (!known) return 0;
  if (outElement) *outElement = known->element;
  return 1;
}

int VEKDocumentLinksBuilder::HasDocLinkTo(const VEKUnicodeString& identifier, DOMElement* element) {
  if (!element) return 0;
  return docLinks.Find(LinkKey{element, identifier.Units()}) ? 1 : 0;
}

void VEKDocumentLinksBuilder::NoteDocLink(DOMElement* parent, const VEKUnicodeString& id) {
  if (docLinks.Find(LinkKey{parent, id.Units()})) return;
  docLinks.Insert(LinkKey{parent, docLinkIds.Keep(id.Units())}, true);
}

DOMElement* VEKDocumentLinksBuilder::CreateDocumentElement(const VEKUnicodeString& filePath,
                                                           const Fields& f) {
  // Its attributes are held in heldDocLinks and written from there.
  DOMElement* doc = document->createElement(u"Document");
  heldDocLinks.HoldDocument(doc, filePath, f.identifier, f.name, f.type);
  return doc;
}

HRESULT VEKDocumentLinksBuilder::InsertDocument(const VEKUnicodeString& filePath, int* outFound,
                                                const VEKUnicodeString* identifier,
                                                const VEKUnicodeString* name, const char* type,
                                                const VEKUnicodeString* issuedFromId) {
  if (filePath.IsEmpty()) return E_FAIL;
  KnownDocument* found = FindKnown(identifier ? *identifier : filePath);
  if (outFound) *outFound = found ? 1 : 0;
  if (found) {
    currentDocument = found->element;
    currentKnown = found;
    return S_OK;
  }
  // Name and type are derived from the path only for a new element.
  Fields f = ResolveFields(filePath, identifier, name, type);
  DOMElement* doc = CreateDocumentElement(filePath, f);
  if (issuedFromId) {
    DOMElement* issuedFrom = document->createElement(u"IssuedFrom");
    attributeTarget = issuedFrom;
    DOMElement* link = document->createElement(u"DocLink");
    VEKSetAttribute(link, u"Id", *issuedFromId);
    DOMElement* source = nullptr;
    VEKUnicodeString linkType;
    if (FindDocument(*issuedFromId, &source)) {
      linkType = heldDocLinks.TypeOf(source);
    } else {
      VEKUnicodeString unusedId;
      VEKUnicodeString unusedName;
      DeriveDocumentFields(*issuedFromId, unusedId, unusedName, linkType);
    }
    VEKSetAttribute(link, u"Type", linkType);
    issuedFrom->appendChild(link);
    doc->appendChild(issuedFrom);
    NoteDocLink(doc, *issuedFromId);
  }
  rootElement->appendChild(doc);
  currentDocument = doc;
  currentKnown = KnownOfNew(doc, f.identifier);
  return S_OK;
}

void VEKDocumentLinksBuilder::LinkFromCurrentParent(const VEKUnicodeString& type,
                                                    const VEKUnicodeString& identifier) {
  // Held in heldDocLinks and written from there.
  heldDocLinks.AddLink(*document, currentParent, type, identifier);
  NoteDocLink(currentParent, identifier);
}

HRESULT VEKDocumentLinksBuilder::InsertLinkedDocument(const VEKUnicodeString& filePath,
                                                      int* outFound,
                                                      const VEKUnicodeString* identifier,
                                                      const VEKUnicodeString* name,
                                                      const char* type, bool opens) {
  if (filePath.IsEmpty()) return E_FAIL;
  // The identifier is the given one or the path; name and type are derived
  // from the path only when an element or a link is made.
  const VEKUnicodeString& id = identifier ? *identifier : filePath;
  KnownDocument* known = FindKnown(id);
  DOMElement* doc = known ? known->element : nullptr;
  const int isFound = known ? 1 : 0;
  if (outFound) *outFound = isFound;
  if (!isFound) {
    Fields f = ResolveFields(filePath, identifier, name, type);
    doc = CreateDocumentElement(filePath, f);
    rootElement->appendChild(doc);
    known = KnownOfNew(doc, f.identifier);
    if (depth > 0 && currentParent && !HasDocLinkTo(f.identifier, currentParent)) {
      LinkFromCurrentParent(f.type, f.identifier);
    }
    if (opens) {
      currentParent = doc;
      openAssemblies.InsertAt(1, doc);
      ++depth;
    }
  } else if (depth > 0 && currentParent && !HasDocLinkTo(id, currentParent) &&
             !heldDocLinks.IdentifierEquals(currentParent, id)) {
    // An assembly already present is linked but not opened again. The link
    // names the identifier and the type that ResolveFields would give; of the
    // path only its type is needed, when none is given.
    const VEKUnicodeString linkType =
        type ? VEKUnicodeString(type)
             : VEKUnicodeString(std::u16string(VEKSplitPathParts(filePath.Units()).extension));
    LinkFromCurrentParent(linkType, id);
  }
  currentDocument = doc;
  currentKnown = known;
  return S_OK;
}

HRESULT VEKDocumentLinksBuilder::InsertAssemblyDocument(const VEKUnicodeString& filePath,
                                                        int* outFound,
                                                        const VEKUnicodeString* identifier,
                                                        const VEKUnicodeString* name,
                                                        const char* type) {
  return InsertLinkedDocument(filePath, outFound, identifier, name, type, true);
}

HRESULT VEKDocumentLinksBuilder::InsertPartDocument(const VEKUnicodeString& filePath, int* outFound,
                                                    const VEKUnicodeString* identifier,
                                                    const VEKUnicodeString* name,
                                                    const char* type) {
  return InsertLinkedDocument(filePath, outFound, identifier, name, type, false);
}

// With B open inside A, the first call takes depth from 2 to 1, removes B from the front of the
// list and makes A the parent again. The second reaches 0 and returns early, leaving A in the list
// and in currentParent; the depth tests in InsertLinkedDocument keep it from receiving links.
// Further calls stay at 0 and succeed.
HRESULT VEKDocumentLinksBuilder::LeaveAssembly() {
  --depth;
  if (depth < 1) {
    depth = 0;
    return S_OK;
  }
  if (openAssemblies.Size() == 0) return E_FAIL;
  openAssemblies.RemoveAt(1);
  currentParent = openAssemblies.ElementAt(1);
  return S_OK;
}

HRESULT VEKDocumentLinksBuilder::SetSourceUuid(const VEKUnicodeString& value) {
  if (value.IsEmpty() || !currentDocument) return E_FAIL;
  // Every instance of a document sets the same value again: setting a DOM
  // attribute replaces its text node, so an equal value is left as it is.
  // Only this operation sets the attribute, so what it set last is kept with
  // the document's entry, and compared without reading the attribute back
  // from the DOM (a costly node operation in Xerces-C).
  if (currentKnown && currentKnown->sourceUuidKnown && currentKnown->sourceUuid == value.Units())
    return S_OK;
  if (!heldDocLinks.SourceUuidEquals(currentDocument, value)) {
    heldDocLinks.SetSourceUuid(currentDocument, value);
    if (currentKnown) currentKnown->sourceUuidIsKey = false;
  }
  if (currentKnown) {
    currentKnown->sourceUuidKnown = true;
    currentKnown->sourceUuid = identifiers.Keep(value.Units());
  }
  return S_OK;
}

VEKUnicodeString VEKDocumentLinksBuilder::SourceKeyOf(const VEKUnicodeString& realPath) {
  const VEKPathParts parts = VEKSplitPathParts(realPath.Units());
  std::u16string key;
  key.reserve(parts.stem.size() + 1 + parts.extension.size());
  key.append(parts.stem).append(1, u'.').append(parts.extension);
  return VEKUnicodeString(std::move(key));
}

HRESULT VEKDocumentLinksBuilder::SetSourceKeyOf(const VEKUnicodeString& realPath) {
  // Every instance and link of a document asks again, and taking the name
  // apart costs more than comparing the path.
  if (!currentKnown || currentKnown->identifier != realPath.Units())
    return SetSourceUuid(SourceKeyOf(realPath));
  if (!currentKnown->hasKey) {
    currentKnown->key = identifiers.Keep(SourceKeyOf(realPath).Units());
    currentKnown->hasKey = true;
  }
  if (currentKnown->sourceUuidIsKey) return S_OK;
  HRESULT r = SetSourceUuid(VEKUnicodeString(std::u16string(currentKnown->key)));
  if (SUCCEEDED(r)) currentKnown->sourceUuidIsKey = true;
  return r;
}

// The 1 returned for a repeated name is a success code to SUCCEEDED, and the first value stays.
// Names are tracked per "IssuedFrom" element, so two documents can each carry the same attribute
// name.
HRESULT VEKDocumentLinksBuilder::AddDocumentAttribute(const VEKUnicodeString& name,
                                                      const VEKUnicodeString& value) {
  if (!attributeTarget || name.IsEmpty() || value.IsEmpty()) return E_FAIL;
  auto& names = attributeNames[attributeTarget];
  if (names.count(name.Units())) return 1;
  DOMElement* attribute = document->createElement(u"Attribute");
  VEKSetAttribute(attribute, u"Name", name);
  VEKSetAttribute(attribute, u"Value", value);
  VEKSetAttribute(attribute, u"Type", VEKUnicodeString("String"));
  attributeTarget->appendChild(attribute);
  // Recorded only once the element is in place, so an exception while building it does not leave
  // the name marked as present.
  names.insert(name.Units());
  return S_OK;
}
