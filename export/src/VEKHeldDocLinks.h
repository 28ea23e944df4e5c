// The "PointsTo" links that the document-links builder makes, held here
// instead of in the DOM: a link is written as a PointsTo element with one
// DocLink child with "Id" and "Type", five DOM nodes for two short texts, and
// an assembly's documents make one link per part they use.
//
// A Document's first links, made while it has no DOM child, are held whole
// and written before its DOM children, which therefore all came later (an
// "Exposition" that a save placed there, later links). Past that point, or
// past kWholeLinks links, a link is a bare PointsTo element appended in the
// DOM, in its place among the Document's children, and only its DocLink is
// held. No search of the module looks into the links. The writer asks for
// them when it reaches the Document or the PointsTo, in every save.
#pragma once

#include <string>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>

#include "VEKFlatIndex.h"
#include "VEKUnicodeString.h"
#include "VEKXmlWriter.h"

class VEKHeldDocLinks final : public VEKXmlHeldContent {
 public:
  VEKHeldDocLinks() = default;
  VEKHeldDocLinks(const VEKHeldDocLinks&) = delete;
  VEKHeldDocLinks& operator=(const VEKHeldDocLinks&) = delete;

  // A PointsTo with a DocLink of these Type and Id as the next child of
  // parent (a "Document" element of document).
  void AddLink(xercesc::DOMDocument& document, xercesc::DOMElement* parent,
               const VEKUnicodeString& type, const VEKUnicodeString& id);
  // For a Document, its whole links as children ('\n<PointsTo>\n<DocLink Id
  // = "..." Type = "..."/></PointsTo>' each); for a bare PointsTo no
  // attributes, and its '\n<DocLink Id = "..." Type = "..."/>' as child.
  bool AppendHeld(const xercesc::DOMElement* element, std::u16string& attributes,
                  std::u16string& children) const override;

 private:
  // Whole links a Document holds at most; they are one text when written.
  static constexpr size_t kWholeLinks = 256;
  struct Link {
    std::u16string type;
    std::u16string id;
  };
  static void AppendDocLink(const Link& link, std::u16string& children);
  // Document -> its whole links.
  VEKFlatIndex<const xercesc::DOMElement*, std::vector<Link>, VEKPointerHash> wholeLinks;
  // Bare PointsTo -> its DocLink.
  VEKFlatIndex<const xercesc::DOMElement*, Link, VEKPointerHash> links;
};
