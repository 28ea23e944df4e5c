/*
 * Builds a DOM tree of AppObject entries by appending to a remembered position. AddAppObject and
 * AddPtdLink move that position (currentAppObject, currentPtdLink), and the small Add methods pass
 * one of the two to a shared append helper that refuses a null parent, so an AppObject has to
 * exist before its links and a link before its contents. EnsureTechObjects finds or makes the
 * container on the first AddAppObject and fills the identifier index that duplicates are checked
 * against. Opening a document swaps the whole tree and drops these remembered elements with it;
 * saving writes whichever tree is held at that moment.
 */
#include "VEKTechObjectBuilder.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMNodeList.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

#include "VEKCheckedInput.h"
#include "VEKExportHelpers.h"
#include "VEKFileServices.h"
#include "VEKPexXMLFactory.h"
#include "VEKXMLParser.h"
#include "VEKXmlWriter.h"

using namespace xercesc;

namespace {

// Used both to write new elements and to index loaded ones, so a duplicate is found whichever way
// the first one came in.
const XMLCh kIdentifier[] = u"Identifier";
const XMLCh kAppObject[] = u"AppObject";
// Serves as the Application of a constraint's AppObject and of the Data in both of its links.
const char kCoorSysApplication[] = "VEKTarnexCoorSys";

// Root attributes of a new technological-object document.
const char kTechNamespace[] = "http://www.corvane.com/Schema/G7R4/E-BOM";
// Bound to the xsi prefix on the root; without that declaration xsi:schemaLocation would use an
// undeclared prefix.
const char kTechSchemaInstance[] = "http://www.w3.org/1999/XMLSchema-instance";
// A schemaLocation value is a pair separated by white space: a namespace, then where its schema is
// found. The first half has to stay equal to kTechNamespace or the schema would not apply to the
// root.
const char kTechSchemaLocation[] =
    "http://www.corvane.com/Schema/G7R4/E-BOM C:\\Corvane\\Schema\\EBOM.xsd";

// The document of the E-BOM file at path, or null with the diagnostic
// filled when it cannot be read or parsed cleanly or its root is not
// "E-BOM". Nothing is thrown.
VEKDOMDocumentHandle ParseEBOMFile(const VEKUnicodeString& path, VEKLoadDiagnostic& diagnostic) {
  try {
    VEKCheckedInput input(diagnostic);
    if (!input.Open(path.Units())) return nullptr;
    // The handle takes the document before the root is checked, so the refusals below need no
    // clean-up of their own.
    VEKDOMDocumentHandle parsed = VEKAdoptDocument(input.ParseDocument());
    if (!parsed) return nullptr;
    // The qualified tag name is compared exactly: "e-bom" or a prefixed "x:E-BOM" is refused.
    if (!parsed->getDocumentElement() ||
        !XMLString::equals(parsed->getDocumentElement()->getTagName(), u"E-BOM")) {
      diagnostic.Fail(VEKLoadNotEbom, "the root element is \"" + diagnostic.rootElement + "\"");
      return nullptr;
    }
    return parsed;
  } catch (const OutOfMemoryException&) {
  } catch (const XMLException&) {
  } catch (const DOMException&) {
  } catch (const std::bad_alloc&) {
  }
  // Reached only through the empty handlers above, because every path inside the try block
  // returns.
  diagnostic.Fail(VEKLoadOutOfMemory, "");
  return nullptr;
}

}  // namespace

// rootElement_ must belong to document_, since new elements are created by the one and appended
// below the other. A null root is tolerated: EnsureTechObjects then does nothing and AddAppObject
// returns E_FAIL.
VEKTechObjectBuilder::VEKTechObjectBuilder(VEKDOMDocumentHandle document_, DOMElement* rootElement_)
    : document(std::move(document_)), rootElement(rootElement_) {}

VEKTechObjectBuilder::~VEKTechObjectBuilder() = default;

// Drops every pointer into the current tree together. Clearing techObjects also makes the next
// EnsureTechObjects search and index again, and the map has to be empty by then because emplace
// would keep a stale entry under the same identifier.
void VEKTechObjectBuilder::ForgetElements() {
  techObjects = nullptr;
  currentAppObject = nullptr;
  currentPtdLink = nullptr;
  appObjectsById.clear();
}

// Works on the locals opened and root until nothing can fail any more, and only then touches the
// members; that is what lets a failed call leave the earlier document and position usable.
HRESULT VEKTechObjectBuilder::OpenTechObjectDocument(const VEKUnicodeString& path) {
  openDiagnostic.Clear();
  // Comes before both branches because Xerces has to be initialised before it creates or parses a
  // document.
  VEKXMLParser::Initialize();
  VEKDOMDocumentHandle opened;
  DOMElement* root = nullptr;
  if (path.IsEmpty()) {
    opened = VEKCreateDocument();
    if (!opened) return E_FAIL;
    root = opened->createElement(u"E-BOM");
    VEKSetAttribute(root, u"Version", VEKUnicodeString("0.2"));
    VEKSetAttribute(root, u"xmlns", VEKUnicodeString(kTechNamespace));
    VEKSetAttribute(root, u"xmlns:xsi", VEKUnicodeString(kTechSchemaInstance));
    VEKSetAttribute(root, u"xsi:schemaLocation", VEKUnicodeString(kTechSchemaLocation));
    // An element made by createElement is outside the tree until it is appended; only now is it
    // the document element.
    opened->appendChild(root);
  } else {
    opened = ParseEBOMFile(path, openDiagnostic);
    if (!opened) return E_FAIL;
    root = opened->getDocumentElement();
  }
  // The remembered elements belong to the previous document: none of them
  // may become the parent of an element of the new one.
  ForgetElements();
  // Releases this builder's hold on the previous document. Moving the handle does not move the
  // nodes, so root still points into the new tree.
  document = std::move(opened);
  rootElement = root;
  return S_OK;
}

HRESULT VEKTechObjectBuilder::SaveTechObjectDocument(const VEKUnicodeString& path) {
  if (path.IsEmpty() || !document) return E_FAIL;
  // Success is judged by this pointer alone: it starts null, and a null after the call means the
  // path could not be resolved.
  VEKUnicodeString* realPath = nullptr;
  VEKGetRealPath(path, &realPath, 0);
  if (!realPath) return E_FAIL;
  // The resolved string is a heap object that this method has to delete, on a failed write too.
  std::unique_ptr<VEKUnicodeString> owned(realPath);
  return WriteDocumentToFile(*owned, document.get());
}

// Runs its search once per document: a non-null techObjects ends later calls at the first line.
// From then on AddAppObject keeps the index up to date itself.
void VEKTechObjectBuilder::EnsureTechObjects() {
  if (techObjects || !rootElement) return;
  DOMNodeList* found = rootElement->getElementsByTagName(u"TechObjects");
  // Takes the first TechObjects at any depth below the root. AppObjects below a second one are not
  // indexed, so their identifiers do not count as duplicates.
  techObjects = found ? found->item(0) : nullptr;
  if (!techObjects) {
    techObjects = rootElement->appendChild(document->createElement(u"TechObjects"));
    return;
  }
  // Index the AppObjects of a loaded file in document order, at any depth.
  DOMNode* node = techObjects->getFirstChild();
  // Depth-first walk without recursion. With TechObjects holding A and B, and A holding P, it
  // visits A, goes down to P, climbs back to A, steps to B, climbs to TechObjects and ends.
  while (node) {
    if (VEKIsElementNamed(node, kAppObject)) {
      auto* element = static_cast<DOMElement*>(node);
      // emplace ignores a key that is already there, so the first of several equal identifiers
      // wins. An AppObject without the attribute is indexed under the empty string, which is what
      // getAttribute returns for it.
      appObjectsById.emplace(element->getAttribute(kIdentifier), element);
    }
    if (node->getFirstChild()) {
      node = node->getFirstChild();
      continue;
    }
    while (node && node != techObjects && !node->getNextSibling()) node = node->getParentNode();
    // Stopping at techObjects keeps the walk from running on into the siblings of the container.
    node = (node && node != techObjects) ? node->getNextSibling() : nullptr;
  }
}

// Only reads the index and never builds it: after a file is opened, its AppObjects are found once
// the first AddAppObject has called EnsureTechObjects.
DOMElement* VEKTechObjectBuilder::FindAppObject(const VEKUnicodeString& identifier) const {
  if (!techObjects) return nullptr;
  auto it = appObjectsById.find(identifier.Units());
  return it == appObjectsById.end() ? nullptr : it->second;
}

HRESULT VEKTechObjectBuilder::AddAppObject(const VEKUnicodeString& identifier,
                                           const VEKUnicodeString& name,
                                           const VEKUnicodeString& application,
                                           const VEKUnicodeString* sourceId,
                                           const VEKUnicodeString* alias) {
  EnsureTechObjects();
  if (!techObjects) return E_FAIL;
  // Checked before anything is created, so a refused identifier leaves both the tree and the
  // current AppObject as they were.
  if (FindAppObject(identifier)) return E_FAIL;
  DOMElement* appObject = document->createElement(kAppObject);
  VEKSetAttribute(appObject, kIdentifier, identifier);
  VEKSetAttribute(appObject, u"Name", name);
  VEKSetAttribute(appObject, u"Application", application);
  // A null pointer leaves the optional attribute out of the element.
  if (sourceId) VEKSetAttribute(appObject, u"SourceId", *sourceId);
  if (alias) VEKSetAttribute(appObject, u"Alias", *alias);
  techObjects->appendChild(appObject);
  currentAppObject = appObject;
  // Needed here because the container is not scanned again; without it a second call with this
  // identifier would be accepted.
  appObjectsById.emplace(identifier.Units(), appObject);
  AppendData(appObject, VEKPexXMLFactory::GetTarnexVersionName(),
             VEKPexXMLFactory::GetTarnexVersion());
  return S_OK;
}

// Later link contents go to this link until the next AddPtdLink, so a link has to be filled before
// another is begun.
HRESULT VEKTechObjectBuilder::AddPtdLink(const VEKUnicodeString& name,
                                         const VEKUnicodeString* timeStamp,
                                         const VEKUnicodeString* syncTimeStamp) {
  if (!currentAppObject) return E_FAIL;
  DOMElement* link = document->createElement(u"PtdLink");
  VEKSetAttribute(link, u"Name", name);
  if (timeStamp) VEKSetAttribute(link, u"TimeStamp", *timeStamp);
  if (syncTimeStamp) VEKSetAttribute(link, u"SyncTS", *syncTimeStamp);
  currentAppObject->appendChild(link);
  currentPtdLink = link;
  return S_OK;
}

// Shared by Owner, DocLink and PointedObject, which differ in tag and parent only. The parent must
// come from the current document, as DOM refuses to append a node across documents.
HRESULT VEKTechObjectBuilder::AppendReferenceElement(DOMElement* parent, const XMLCh* tag,
                                                     const VEKUnicodeString& id,
                                                     const VEKUnicodeString* sourceId,
                                                     const VEKUnicodeString* relativeId,
                                                     const VEKUnicodeString* type) {
  if (!parent) return E_FAIL;
  DOMElement* element = document->createElement(tag);
  VEKSetAttribute(element, u"Id", id);
  if (sourceId) VEKSetAttribute(element, u"SourceId", *sourceId);
  if (relativeId) VEKSetAttribute(element, u"RelativeId", *relativeId);
  if (type) VEKSetAttribute(element, u"Type", *type);
  parent->appendChild(element);
  return S_OK;
}

HRESULT VEKTechObjectBuilder::AppendAttribute(DOMElement* parent, const VEKUnicodeString& name,
                                              const VEKUnicodeString& value,
                                              const VEKUnicodeString& type) {
  if (!parent) return E_FAIL;
  DOMElement* element = document->createElement(u"Attribute");
  VEKSetAttribute(element, u"Name", name);
  VEKSetAttribute(element, u"Value", value);
  VEKSetAttribute(element, u"Type", type);
  parent->appendChild(element);
  return S_OK;
}

// Also writes the version entry that AddAppObject puts in front of the caller's own content.
HRESULT VEKTechObjectBuilder::AppendData(DOMElement* parent, const VEKUnicodeString& application,
                                         const VEKUnicodeString& data) {
  if (!parent) return E_FAIL;
  DOMElement* element = document->createElement(u"Data");
  VEKSetAttribute(element, u"Application", application);
  VEKSetAttribute(element, u"Data", data);
  parent->appendChild(element);
  return S_OK;
}

// A null currentAppObject, as before the first AddAppObject or just after a document is opened,
// comes back as E_FAIL from the helper.
HRESULT VEKTechObjectBuilder::AddOwner(const VEKUnicodeString& id, const VEKUnicodeString* sourceId,
                                       const VEKUnicodeString* relativeId,
                                       const VEKUnicodeString* type) {
  return AppendReferenceElement(currentAppObject, u"Owner", id, sourceId, relativeId, type);
}

HRESULT VEKTechObjectBuilder::AddAppObjectAttribute(const VEKUnicodeString& name,
                                                    const VEKUnicodeString& value,
                                                    const VEKUnicodeString& type) {
  return AppendAttribute(currentAppObject, name, value, type);
}

HRESULT VEKTechObjectBuilder::AddAppObjectData(const VEKUnicodeString& application,
                                               const VEKUnicodeString& data) {
  return AppendData(currentAppObject, application, data);
}

HRESULT VEKTechObjectBuilder::AddPtdLinkDocLink(const VEKUnicodeString& id,
                                                const VEKUnicodeString* sourceId,
                                                const VEKUnicodeString* relativeId,
                                                const VEKUnicodeString* type) {
  return AppendReferenceElement(currentPtdLink, u"DocLink", id, sourceId, relativeId, type);
}

HRESULT VEKTechObjectBuilder::AddPointedObject(const VEKUnicodeString& id,
                                               const VEKUnicodeString* sourceId,
                                               const VEKUnicodeString* relativeId,
                                               const VEKUnicodeString* type) {
  return AppendReferenceElement(currentPtdLink, u"PointedObject", id, sourceId, relativeId, type);
}

HRESULT VEKTechObjectBuilder::AddPtdLinkAttribute(const VEKUnicodeString& name,
                                                  const VEKUnicodeString& value,
                                                  const VEKUnicodeString& type) {
  return AppendAttribute(currentPtdLink, name, value, type);
}

HRESULT VEKTechObjectBuilder::AddPtdLinkData(const VEKUnicodeString& application,
                                             const VEKUnicodeString& data) {
  return AppendData(currentPtdLink, application, data);
}

// Builds on the public methods and so moves the shared position: afterwards the new AppObject is
// current and its second link is the current PtdLink.
HRESULT VEKTechObjectBuilder::AddCoordinateSystemConstraint(
    const VEKUnicodeString& id, const VEKUnicodeString& name, const VEKUnicodeString& firstLinkName,
    const VEKUnicodeString& firstLinkData, const VEKUnicodeString& secondLinkName,
    const VEKUnicodeString& secondLinkData, double offset, int firstOrientation,
    int secondOrientation) {
  const VEKUnicodeString application(kCoorSysApplication);
  // The one result that needs checking: once it succeeds, the parents used below are non-null and
  // the appends cannot return E_FAIL.
  if (FAILED(AddAppObject(id, name, application, nullptr, nullptr))) return E_FAIL;
  DOMElement* appObject = currentAppObject;
  AddPtdLink(firstLinkName, nullptr, nullptr);
  // Has to come before the second AddPtdLink, or this text would land in the second link.
  AddPtdLinkData(application, firstLinkData);
  AddPtdLink(secondLinkName, nullptr, nullptr);
  AddPtdLinkData(application, secondLinkData);
  const VEKUnicodeString integer("Integer");
  AppendAttribute(appObject, VEKUnicodeString("ConstraintVersion"), VEKUnicodeString("1"), integer);
  AppendAttribute(appObject, VEKUnicodeString("TypeOfConstraint"), VEKUnicodeString("Vek_Prd_csys"),
                  VEKUnicodeString("String"));
  // A data format: "." whatever the process's numeric locale.
  AppendAttribute(appObject, VEKUnicodeString("offset"), VEKText(VEKFormatFixed(offset, 6)),
                  VEKUnicodeString("Double"));
  // Written as plain decimal text with a sign when negative, so -1 becomes "-1".
  AppendAttribute(appObject, VEKUnicodeString("orient1"), VEKText(std::to_string(firstOrientation)),
                  integer);
  AppendAttribute(appObject, VEKUnicodeString("orient2"),
                  VEKText(std::to_string(secondOrientation)), integer);
  return S_OK;
}
