// The technological-object builder: writes "AppObject" elements (with their
// "PtdLink", "Owner", "Attribute" and "Data" elements) into a "TechObjects"
// element below an "E-BOM" root.
//
// It starts on the export document, so that objects written before
// OpenTechObjectDocument go into the export file; OpenTechObjectDocument
// replaces that by a document of its own (new, or an E-BOM file loaded from
// disk), which SaveTechObjectDocument writes.
#pragma once

#include <string>
#include <unordered_map>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include "VEKDOMHelpers.h"
#include "VEKHostTypes.h"
#include "VEKLoadDiagnostic.h"
#include "VEKUnicodeString.h"

class VEKTechObjectBuilder {
 public:
  VEKTechObjectBuilder(VEKDOMDocumentHandle document, xercesc::DOMElement* rootElement);
  ~VEKTechObjectBuilder();
  VEKTechObjectBuilder(const VEKTechObjectBuilder&) = delete;
  VEKTechObjectBuilder& operator=(const VEKTechObjectBuilder&) = delete;

  // Empty path: a new "E-BOM" document. Otherwise the E-BOM file at path,
  // parsed in the safe parser settings. On success the builder forgets its
  // "TechObjects" element, current AppObject and current PtdLink; E_FAIL when
  // the file cannot be read or parsed or its root is not "E-BOM", and then
  // the builder keeps the document it had.
  HRESULT OpenTechObjectDocument(const VEKUnicodeString& path);
  // Why the latest OpenTechObjectDocument failed, and what it saw of the
  // file's root element.
  const VEKLoadDiagnostic& OpenDiagnostic() const { return openDiagnostic; }
  // Writes the builder's document to the resolved path.
  HRESULT SaveTechObjectDocument(const VEKUnicodeString& path);
  // One "AppObject" of application "VEKTarnexCoorSys" with two PtdLinks and
  // five attributes. E_FAIL, nothing written, when id is already present.
  HRESULT AddCoordinateSystemConstraint(const VEKUnicodeString& id, const VEKUnicodeString& name,
                                        const VEKUnicodeString& firstLinkName,
                                        const VEKUnicodeString& firstLinkData,
                                        const VEKUnicodeString& secondLinkName,
                                        const VEKUnicodeString& secondLinkData, double offset,
                                        int firstOrientation, int secondOrientation);
  // A new "AppObject" (the current one from now on) beginning with the
  // version "Data". E_FAIL, nothing written, when identifier is present.
  HRESULT AddAppObject(const VEKUnicodeString& identifier, const VEKUnicodeString& name,
                       const VEKUnicodeString& application, const VEKUnicodeString* sourceId,
                       const VEKUnicodeString* alias);
  // A new "PtdLink" below the current AppObject; it becomes the current one.
  HRESULT AddPtdLink(const VEKUnicodeString& name, const VEKUnicodeString* timeStamp,
                     const VEKUnicodeString* syncTimeStamp);
  // The simple writers: E_FAIL, nothing written, without their parent.
  HRESULT AddOwner(const VEKUnicodeString& id, const VEKUnicodeString* sourceId,
                   const VEKUnicodeString* relativeId, const VEKUnicodeString* type);
  HRESULT AddAppObjectAttribute(const VEKUnicodeString& name, const VEKUnicodeString& value,
                                const VEKUnicodeString& type);
  HRESULT AddAppObjectData(const VEKUnicodeString& application, const VEKUnicodeString& data);
  HRESULT AddPtdLinkDocLink(const VEKUnicodeString& id, const VEKUnicodeString* sourceId,
                            const VEKUnicodeString* relativeId, const VEKUnicodeString* type);
  HRESULT AddPointedObject(const VEKUnicodeString& id, const VEKUnicodeString* sourceId,
                           const VEKUnicodeString* relativeId, const VEKUnicodeString* type);
  HRESULT AddPtdLinkAttribute(const VEKUnicodeString& name, const VEKUnicodeString& value,
                              const VEKUnicodeString& type);
  HRESULT AddPtdLinkData(const VEKUnicodeString& application, const VEKUnicodeString& data);

  // The first "AppObject" below the "TechObjects" element (any depth) with
  // this Identifier; null when none or no "TechObjects" element is known.
  xercesc::DOMElement* FindAppObject(const VEKUnicodeString& identifier) const;

 private:
  // Locates or makes the "TechObjects" element and indexes the AppObjects
  // already below it.
  void EnsureTechObjects();
  void ForgetElements();
  HRESULT AppendReferenceElement(xercesc::DOMElement* parent, const XMLCh* tag,
                                 const VEKUnicodeString& id, const VEKUnicodeString* sourceId,
                                 const VEKUnicodeString* relativeId, const VEKUnicodeString* type);
  HRESULT AppendAttribute(xercesc::DOMElement* parent, const VEKUnicodeString& name,
                          const VEKUnicodeString& value, const VEKUnicodeString& type);
  HRESULT AppendData(xercesc::DOMElement* parent, const VEKUnicodeString& application,
                     const VEKUnicodeString& data);

  VEKDOMDocumentHandle document;
  xercesc::DOMElement* rootElement;
  xercesc::DOMNode* techObjects = nullptr;
  xercesc::DOMElement* currentAppObject = nullptr;
  xercesc::DOMElement* currentPtdLink = nullptr;
  // Identifier -> first AppObject below techObjects. New AppObjects are
  // appended as its last children, after every element already below it.
  std::unordered_map<std::u16string, xercesc::DOMElement*> appObjectsById;
  VEKLoadDiagnostic openDiagnostic;
};
