/*
 * Builds one export document in memory and writes it to disk on Save. The constructor creates the
 * document with its root element and then three builders that work on it; the tech-object
 * operations here check their arguments and forward to one of these builders. The product
 * structure stays outside the tree until Save attaches it, so Save belongs after the export calls.
 * The first text accepted by SetRootDocumentId decides which document element receives that
 * structure.
 */
#include "VEKPexXMLFactory.h"

#include <clocale>
#include <new>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include "VEKDOMHelpers.h"
#include "VEKDocumentLinksBuilder.h"
#include "VEKExportHelpers.h"
#include "VEKFileServices.h"
#include "VEKProductStructureBuilder.h"
#include "VEKTechObjectBuilder.h"
#include "VEKXMLParser.h"
#include "VEKXmlWriter.h"

using namespace xercesc;

namespace {

// Root attributes of the export document.
const char kEBOMNamespace[] = "http://www.corvane.com/G7/Schema/E-BOM";
const char kSchemaInstance[] = "http://www.w3.org/2000/10/XMLSchema-instance";
const char kSchemaLocation[] = "http://www.corvane.com/G7/Schema/E-BOM.xsd";

}  // namespace

const VEKIID CLSID_VEKPexXMLFactory = {"VEKPexXMLFactory"};

const VEKMetaClass* VEKPexXMLFactory::MetaObject() {
  // Retrieved on the first call and kept, so GetMetaObject, IsA and IsAKindOf all answer from the
  // same object.
  static const VEKMetaClass* meta = fct_RetrieveMetaObject(
      "VEKPexXMLFactory", TypeOfClass_Implementation, VEKBaseUnknown::MetaObject(), "OrbXMLFactory",
      "StarlitFormats", sizeof(VEKPexXMLFactory));
  return meta;
}

const VEKMetaClass* VEKPexXMLFactory::GetMetaObject() const { return MetaObject(); }
const char* VEKPexXMLFactory::IsA() const { return MetaObject()->IsA(); }
int VEKPexXMLFactory::IsAKindOf(const char* className) const {
  return MetaObject()->IsAKindOf(className) ? 1 : 0;
}

const VEKUnicodeString& VEKPexXMLFactory::GetTarnexVersionName() {
  static const VEKUnicodeString name("VEKTarnexVersion");
  return name;
}

const VEKUnicodeString& VEKPexXMLFactory::GetTarnexVersion() {
  static const VEKUnicodeString version("0.2");
  return version;
}

// The two fields change together: the element belongs to the document, so whoever resets document
// must also null rootElement, as the catch block of the constructor does.
struct VEKPexXMLFactory::DocumentFields {
  VEKDOMDocumentHandle document;
  DOMElement* rootElement = nullptr;  // belongs to document
};

// An early return still yields a constructed object, only with null builders. That is why the
// operations test their builder before they use it.
VEKPexXMLFactory::VEKPexXMLFactory() : dom(new (std::nothrow) DocumentFields) {
  // Stands outside the try block, so an exception here leaves the constructor and
  // CreateExportComponent turns it into a null component.
  VEKXMLParser::Initialize();
  if (!dom) return;  // no document: no builder either
  // References into dom, so the assignments below fill the component's own fields rather than
  // local copies.
  VEKDOMDocumentHandle& document = dom->document;
  DOMElement*& rootElement = dom->rootElement;
  try {
    document = VEKCreateDocument();
    if (!document) return;
    rootElement = document->createElement(u"E-BOM");
    VEKSetAttribute(rootElement, u"Version", VEKUnicodeString("0.2"));
    VEKSetAttribute(rootElement, u"xmlns", VEKUnicodeString(kEBOMNamespace));
    VEKSetAttribute(rootElement, u"xmlns:xsi", VEKUnicodeString(kSchemaInstance));
    VEKSetAttribute(rootElement, u"xsi:schemaLocation", VEKUnicodeString(kSchemaLocation));
    document->appendChild(rootElement);
  } catch (...) {
    // Without its document the component keeps no builder: every operation
    // that needs one fails and Save writes nothing.
    document.reset();
    rootElement = nullptr;
    return;
  }
  // Each allocation stands alone: a failed one leaves just that builder null, and the operations
  // of the others go on working. The product-structure builder gets no root element because its
  // result is attached only in Save.
  documentLinkBuilder.reset(new (std::nothrow) VEKDocumentLinksBuilder(document, rootElement));
  productStructureBuilder.reset(new (std::nothrow) VEKProductStructureBuilder(document));
  techObjectBuilder.reset(new (std::nothrow) VEKTechObjectBuilder(document, rootElement));
}

// The builders were constructed on the document that dom holds, so they are released first and dom
// goes last.
VEKPexXMLFactory::~VEKPexXMLFactory() {
  unnamedInstanceCount = 0;
  rootDocumentId.reset();
  documentLinkBuilder.reset();
  productStructureBuilder.reset();
  techObjectBuilder.reset();
  pendingLinkKey.reset();
  // Covers an export that was begun but not ended: without this the process would keep the numeric
  // locale entered in BeginProductStructure.
  RestoreNumericLocale();
  dom.reset();
}

VEKBaseUnknown* CreateExportComponent() {
  try {
    return new VEKPexXMLFactory();  // null when no memory is left
  } catch (...) {
    return nullptr;
  }
}

// The first nonempty text wins. After "A" has been stored, a call with "B" returns S_OK and the id
// is still "A"; an empty text fails only while nothing is stored.
HRESULT VEKPexXMLFactory::SetRootDocumentId(const VEKUnicodeString& text) {
  if (rootDocumentId) return S_OK;
  if (text.GetLengthInByte() == 0) return E_FAIL;
  rootDocumentId.reset(new (std::nothrow) VEKUnicodeString(text));
  if (!rootDocumentId) return E_FAIL;
  // The document-links builder receives its paths with normalised separators and Save looks this
  // id up there, so the id gets the same treatment.
  NormalizePathSeparators(rootDocumentId.get());
  return S_OK;
}

HRESULT VEKPexXMLFactory::CreateInstance(void** newObject) {
  if (!newObject) return E_FAIL;  // nowhere to hand a new component to
  *newObject = CreateExportComponent();
  return S_OK;
}

HRESULT VEKPexXMLFactory::Save(const VEKUnicodeString& path) {
  if (!VEKArgumentsFit(path) || path.GetLengthInChar() == 0) return E_FAIL;
  VEKUnicodeString* resolved = nullptr;
  VEKGetRealPath(path, &resolved, 0);
  if (!resolved) return E_FAIL;
  // Takes ownership of the string that VEKGetRealPath handed out, so each return below frees it.
  std::unique_ptr<VEKUnicodeString> realPath(resolved);
  // A present document implies a root element, since the constructor either sets both or clears
  // both. The use of rootElement below relies on this.
  if (!dom || !dom->document) return E_FAIL;
  DOMNode* exposition = nullptr;
  // Having no product structure is not an error: the document is then written with whatever the
  // other builders put into it.
  if (productStructureBuilder && SUCCEEDED(productStructureBuilder->GetExposition(&exposition)) &&
      exposition) {
    DOMElement* topDocument = nullptr;
    if (documentLinkBuilder && rootDocumentId &&
        documentLinkBuilder->FindDocument(*rootDocumentId, &topDocument)) {
      // The structure goes under the document that matches the root id, or under the root element
      // when no id was stored or no document matches. In the DOM, appendChild moves a node that
      // already has a parent, so attaching the same node on a second Save does not duplicate it.
      topDocument->appendChild(exposition);
    } else {
      dom->rootElement->appendChild(exposition);
    }
  }
  return WriteDocumentToFile(*realPath, dom->document.get());
}

// --- VEKIExportTechObject: forwarded to the builder ---

// Every argument is checked before the builder sees any of them.
#define VEK_TECH_FORWARD(arguments, call)                              \
  if (!VEKArgumentsFit arguments || !techObjectBuilder) return E_FAIL; \
  return techObjectBuilder->call

HRESULT VEKPexXMLFactory::OpenTechObjectDocument(const VEKUnicodeString& path) {
  // The argument list needs its own parentheses because the macro writes it directly after
  // VEKArgumentsFit; here the test becomes VEKArgumentsFit(path). Both statements of the macro end
  // in a return, so code placed after it in a method would not run.
  VEK_TECH_FORWARD((path), OpenTechObjectDocument(path));
}
// A borrowed pointer, null without a builder. VEKGetTechObjectOpenDiagnostic copies the value
// instead of passing the pointer on.
const VEKLoadDiagnostic* VEKPexXMLFactory::TechObjectOpenDiagnostic() const {
  return techObjectBuilder ? &techObjectBuilder->OpenDiagnostic() : nullptr;
}

// Goes from whichever interface the caller holds to the implementation object and checks its type
// there. A component of another class, a missing builder or an exception gives false, so out may
// be read only after true.
bool VEKGetTechObjectOpenDiagnostic(VEKBaseUnknown* anyInterface, VEKLoadDiagnostic* out) {
  if (!anyInterface || !out) return false;
  try {
    auto* component = dynamic_cast<VEKPexXMLFactory*>(anyInterface->GetImpl());
    const VEKLoadDiagnostic* found = component ? component->TechObjectOpenDiagnostic() : nullptr;
    if (!found) return false;
    *out = *found;
    return true;
  } catch (...) {
    return false;
  }
}

HRESULT VEKPexXMLFactory::SaveTechObjectDocument(const VEKUnicodeString& path) {
  VEK_TECH_FORWARD((path), SaveTechObjectDocument(path));
}
HRESULT VEKPexXMLFactory::AddCoordinateSystemConstraint(
    const VEKUnicodeString& id, const VEKUnicodeString& name, const VEKUnicodeString& firstLinkName,
    const VEKUnicodeString& firstLinkData, const VEKUnicodeString& secondLinkName,
    const VEKUnicodeString& secondLinkData, double offset, int firstOrientation,
    int secondOrientation) {
  // The strings and the offset pass through the argument check; the two orientations go straight
  // to the builder.
  VEK_TECH_FORWARD(
      (id, name, firstLinkName, firstLinkData, secondLinkName, secondLinkData, offset),
      AddCoordinateSystemConstraint(id, name, firstLinkName, firstLinkData, secondLinkName,
                                    secondLinkData, offset, firstOrientation, secondOrientation));
}
HRESULT VEKPexXMLFactory::AddAppObject(const VEKUnicodeString& identifier,
                                       const VEKUnicodeString& name,
                                       const VEKUnicodeString& application,
                                       const VEKUnicodeString* sourceId,
                                       const VEKUnicodeString* alias) {
  VEK_TECH_FORWARD((identifier, name, application, sourceId, alias),
                   AddAppObject(identifier, name, application, sourceId, alias));
}
HRESULT VEKPexXMLFactory::AddPtdLink(const VEKUnicodeString& name,
                                     const VEKUnicodeString* timeStamp,
                                     const VEKUnicodeString* syncTimeStamp) {
  VEK_TECH_FORWARD((name, timeStamp, syncTimeStamp), AddPtdLink(name, timeStamp, syncTimeStamp));
}
HRESULT VEKPexXMLFactory::AddOwner(const VEKUnicodeString& id, const VEKUnicodeString* sourceId,
                                   const VEKUnicodeString* relativeId,
                                   const VEKUnicodeString* type) {
  VEK_TECH_FORWARD((id, sourceId, relativeId, type), AddOwner(id, sourceId, relativeId, type));
}
HRESULT VEKPexXMLFactory::AddAppObjectAttribute(const VEKUnicodeString& name,
                                                const VEKUnicodeString& value,
                                                const VEKUnicodeString& type) {
  VEK_TECH_FORWARD((name, value, type), AddAppObjectAttribute(name, value, type));
}
HRESULT VEKPexXMLFactory::AddAppObjectData(const VEKUnicodeString& application,
                                           const VEKUnicodeString& data) {
  VEK_TECH_FORWARD((application, data), AddAppObjectData(application, data));
}
HRESULT VEKPexXMLFactory::AddPtdLinkDocLink(const VEKUnicodeString& id,
                                            const VEKUnicodeString* sourceId,
                                            const VEKUnicodeString* relativeId,
                                            const VEKUnicodeString* type) {
  VEK_TECH_FORWARD((id, sourceId, relativeId, type),
                   AddPtdLinkDocLink(id, sourceId, relativeId, type));
}
HRESULT VEKPexXMLFactory::AddPointedObject(const VEKUnicodeString& id,
                                           const VEKUnicodeString* sourceId,
                                           const VEKUnicodeString* relativeId,
                                           const VEKUnicodeString* type) {
  VEK_TECH_FORWARD((id, sourceId, relativeId, type),
                   AddPointedObject(id, sourceId, relativeId, type));
}
HRESULT VEKPexXMLFactory::AddPtdLinkAttribute(const VEKUnicodeString& name,
                                              const VEKUnicodeString& value,
                                              const VEKUnicodeString& type) {
  VEK_TECH_FORWARD((name, value, type), AddPtdLinkAttribute(name, value, type));
}
HRESULT VEKPexXMLFactory::AddPtdLinkData(const VEKUnicodeString& application,
                                         const VEKUnicodeString& data) {
  VEK_TECH_FORWARD((application, data), AddPtdLinkData(application, data));
}

#undef VEK_TECH_FORWARD
