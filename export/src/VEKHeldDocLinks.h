// The "Document" elements that the document-links builder makes and their
// "PointsTo" links, held here instead of in the DOM, their texts in UTF-8.
//
// A Document is a bare element in the DOM, in its place among the root's
// children (a save may place the "Exposition" into it); its "FilePath",
// "Identifier", "Name", "Type" and "SourceUuid" are held here: as DOM
// attributes they are ten nodes with their own UTF-16 copies, and setting
// each costs Xerces-C more node operations than the text is long.
//
// A link is written as a PointsTo element with one DocLink child with "Id"
// and "Type", five DOM nodes for two short texts, and an assembly's
// documents make one link per part they use. A Document's first links, made
// while it has no DOM child, are held whole and written before its DOM
// children, which therefore all came later (an "Exposition" that a save
// placed there, later links). Past that point, or past kWholeLinks links, a
// link is a bare PointsTo element appended in the DOM, in its place among
// the Document's children, and only its DocLink is held. No search of the
// module looks into the links. The writer asks for them when it reaches the
// Document or the PointsTo, in every save.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>

#include "VEKFlatIndex.h"
#include "VEKTextBlocks.h"
#include "VEKUnicodeString.h"
#include "VEKXmlWriter.h"

class VEKHeldDocLinks final : public VEKXmlHeldContent {
 public:
  VEKHeldDocLinks() = default;
  VEKHeldDocLinks(const VEKHeldDocLinks&) = delete;
  VEKHeldDocLinks& operator=(const VEKHeldDocLinks&) = delete;

  // element (a "Document" element without attributes of its own) is written
  // with these FilePath, Identifier, Name and Type, each up to its first NUL
  // as a DOM attribute keeps it; once per element.
  void HoldDocument(const xercesc::DOMElement* element, const VEKUnicodeString& filePath,
                    const VEKUnicodeString& identifier, const VEKUnicodeString& name,
                    const VEKUnicodeString& type);
  // Gives a held Document a "SourceUuid" (or replaces it).
  void SetSourceUuid(const xercesc::DOMElement* element, const VEKUnicodeString& value);
  // Whether the held attribute of a Document equals text exactly (an absent
  // one reads as the empty text, as a DOM attribute does). False for an
  // element not held.
  bool IdentifierEquals(const xercesc::DOMElement* element, const VEKUnicodeString& text) const;
  bool SourceUuidEquals(const xercesc::DOMElement* element, const VEKUnicodeString& text) const;
  // The "Type" of a held Document, empty for another element.
  VEKUnicodeString TypeOf(const xercesc::DOMElement* element) const;

  // A PointsTo with a DocLink of these Type and Id as the next child of
  // parent (a "Document" element of document held here).
  void AddLink(xercesc::DOMDocument& document, xercesc::DOMElement* parent,
               const VEKUnicodeString& type, const VEKUnicodeString& id);
  // For a Document, its attributes and its whole links as children
  // ('\n<PointsTo>\n<DocLink Id = "..." Type = "..."/></PointsTo>' each);
  // for a bare PointsTo no attributes, and its '\n<DocLink Id = "..." Type =
  // "..."/>' as child.
  bool AppendHeld(const xercesc::DOMElement* element, std::string& attributes,
                  std::string& children) const override;

 private:
  // Whole links a Document holds at most; they are one text when written.
  static constexpr size_t kWholeLinks = 256;
  // UTF-8, as written, in texts.
  struct Link {
    std::string_view type;
    std::string_view id;
  };
  struct Document {
    std::string_view filePath, identifier, name, type;  // in texts
    bool hasSourceUuid = false;
    std::string_view sourceUuid;  // in texts, the latest one set
    std::vector<Link> wholeLinks;
  };
  static void AppendDocLink(const Link& link, std::string& children);
  VEKUtf8Blocks texts;
  VEKFlatIndex<const xercesc::DOMElement*, Document, VEKPointerHash> documents;
  // Bare PointsTo -> its DocLink.
  VEKFlatIndex<const xercesc::DOMElement*, Link, VEKPointerHash> links;
};
