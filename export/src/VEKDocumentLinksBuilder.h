// The document-links builder: writes the "Document" elements of an export
// below the "E-BOM" root, with their "PointsTo" links from open assembly
// documents and their "IssuedFrom" links and attributes.
//
// Elements are only ever appended and their identifying attributes never
// change, so the indexes below give exactly the first match in document order
// that a walk would give.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <xercesc/dom/DOMElement.hpp>

#include "VEKDOMHelpers.h"
#include "VEKFlatIndex.h"
#include "VEKTextBlocks.h"
#include "VEKHeldDocLinks.h"
#include "VEKHostTypes.h"
#include "VEKPexElementList.h"
#include "VEKUnicodeString.h"

class VEKDocumentLinksBuilder {
 public:
  // Shares the export document; rootElement is its "E-BOM" root.
  VEKDocumentLinksBuilder(VEKDOMDocumentHandle document, xercesc::DOMElement* rootElement);
  virtual ~VEKDocumentLinksBuilder();
  VEKDocumentLinksBuilder(const VEKDocumentLinksBuilder&) = delete;
  VEKDocumentLinksBuilder& operator=(const VEKDocumentLinksBuilder&) = delete;

  // Adds, or finds by identifier, a "Document" (with an "IssuedFrom" link when
  // issuedFromId is given) and makes it the current document. Absent
  // identifier, name or type are derived from filePath. outFound (may be null)
  // receives 1 when the document existed. E_FAIL for an empty filePath.
  HRESULT InsertDocument(const VEKUnicodeString& filePath, int* outFound,
                         const VEKUnicodeString* identifier, const VEKUnicodeString* name,
                         const char* type, const VEKUnicodeString* issuedFromId);
  // As InsertDocument, and links the document from the current parent; a new
  // assembly document is opened (it becomes the current parent).
  HRESULT InsertAssemblyDocument(const VEKUnicodeString& filePath, int* outFound,
                                 const VEKUnicodeString* identifier, const VEKUnicodeString* name,
                                 const char* type);
  // As InsertAssemblyDocument, but the document is never opened.
  HRESULT InsertPartDocument(const VEKUnicodeString& filePath, int* outFound,
                             const VEKUnicodeString* identifier, const VEKUnicodeString* name,
                             const char* type);
  // Closes the innermost open assembly document; at depth 0 nothing is open.
  HRESULT LeaveAssembly();
  // Sets "SourceUuid" on the current document; E_FAIL for an empty value or
  // when there is no current document.
  HRESULT SetSourceUuid(const VEKUnicodeString& value);
  // The source key of a file: its name with the extension and without a
  // version suffix ("C:\parts\bolt.VEKPart.3" gives "bolt.VEKPart"; a name
  // without extension is followed by a dot).
  static VEKUnicodeString SourceKeyOf(const VEKUnicodeString& realPath);
  // SetSourceUuid(SourceKeyOf(realPath)); the key is kept with the current
  // document, for its next instance or link with the same path.
  HRESULT SetSourceKeyOf(const VEKUnicodeString& realPath);
  // 1 and the first direct child of the root whose "Identifier" equals
  // identifier; 0 (outElement unchanged) when none or identifier is empty.
  int FindDocument(const VEKUnicodeString& identifier, xercesc::DOMElement** outElement);
  // 1 when a child of element has as first child a "DocLink" with this "Id".
  int HasDocLinkTo(const VEKUnicodeString& identifier, xercesc::DOMElement* element);
  // Appends an "Attribute" below the "IssuedFrom" made last. E_FAIL without
  // one or for an empty name or value; 1 (nothing added) for a name present.
  HRESULT AddDocumentAttribute(const VEKUnicodeString& name, const VEKUnicodeString& value);
  // The default identifier (the path), name (the stem) and type (the
  // extension without version) of a document.
  static void DeriveDocumentFields(const VEKUnicodeString& filePath,
                                   VEKUnicodeString& outIdentifier, VEKUnicodeString& outName,
                                   VEKUnicodeString& outType);

 private:
  // Fields of a document to be found or made: the arguments over the derived
  // defaults.
  struct Fields {
    VEKUnicodeString identifier, name, type;
  };
  Fields ResolveFields(const VEKUnicodeString& filePath, const VEKUnicodeString* identifier,
                       const VEKUnicodeString* name, const char* type) const;
  xercesc::DOMElement* CreateDocumentElement(const VEKUnicodeString& filePath, const Fields& f);
  // Appends a "PointsTo"/"DocLink" pair to the current parent.
  void LinkFromCurrentParent(const VEKUnicodeString& type, const VEKUnicodeString& identifier);
  void NoteDocLink(xercesc::DOMElement* parent, const VEKUnicodeString& id);
  HRESULT InsertLinkedDocument(const VEKUnicodeString& filePath, int* outFound,
                               const VEKUnicodeString* identifier, const VEKUnicodeString* name,
                               const char* type, bool opens);

  VEKDOMDocumentHandle document;
  xercesc::DOMElement* rootElement;
  xercesc::DOMElement* currentParent = nullptr;
  xercesc::DOMElement* currentDocument = nullptr;
  xercesc::DOMElement* attributeTarget = nullptr;
  int depth = 0;
  VEKPexElementList openAssemblies;

  // Identifier -> first Document carrying it. Only this builder makes the
  // root's children with an "Identifier" (the others are the "TechObjects"
  // and the "Exposition" a save places), and none is ever moved.
  struct KnownDocument {
    xercesc::DOMElement* element;
    // Its identifier, the index's key.
    std::u16string_view identifier;
    // What SetSourceUuid set last on it, when sourceUuidKnown.
    bool sourceUuidKnown = false;
    std::u16string_view sourceUuid;  // in identifiers
    // SourceKeyOf(identifier) when hasKey; sourceUuidIsKey: the attribute
    // holds exactly that key. An instance and a link of a document whose
    // identifier is its path (the usual case) so look at nothing more than
    // the entry and the identifier that its lookup has just compared.
    bool hasKey = false;
    bool sourceUuidIsKey = false;
    std::u16string_view key;  // in identifiers
  };
  // The identifiers in identifiers (with each key and each SourceUuid that
  // an entry was given): the documents that a walk visits one after the
  // other were mostly made one after the other too.
  VEKFlatIndex<std::u16string_view, KnownDocument, VEKTextHash> documentsById;
  VEKTextBlocks identifiers;
  // The entry of currentDocument, null when it has none (every change of
  // its SourceUuid goes through it, so that the entry stays true).
  KnownDocument* currentKnown = nullptr;
  KnownDocument* FindKnown(const VEKUnicodeString& identifier);
  // The entry of doc, just made with this identifier, or null.
  KnownDocument* KnownOfNew(xercesc::DOMElement* doc, const VEKUnicodeString& identifier);
  // Element and "Id" (all of its units) of each "DocLink" that begins one of
  // its children; the Ids in docLinkIds. Asked once per part instance of an
  // assembly document, in a table of one entry per link.
  struct LinkKey {
    const xercesc::DOMElement* parent;
    std::u16string_view id;
    bool operator==(const LinkKey& k) const { return parent == k.parent && id == k.id; }
  };
  struct LinkKeyHash {
    size_t operator()(const LinkKey& k) const {
      return VEKTextHash()(k.id) ^ VEKPointerHash()(k.parent);
    }
  };
  VEKFlatIndex<LinkKey, bool, LinkKeyHash> docLinks;
  VEKTextBlocks docLinkIds;
  // "IssuedFrom" element -> the names of the "Attribute"s below it.
  std::unordered_map<const xercesc::DOMElement*, std::unordered_set<std::u16string>> attributeNames;
  // The attributes and first links of every Document made here, and the
  // DocLink of every "PointsTo".
  VEKHeldDocLinks heldDocLinks;
};
