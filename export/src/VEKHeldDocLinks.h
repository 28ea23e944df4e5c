// The "DocLink" inside each "PointsTo" that the document-links builder makes,
// held here instead of in the DOM: a link is written as a PointsTo element
// with one DocLink child with "Id" and "Type", five DOM nodes for two short
// texts, and an assembly's documents make one link per part they use. The
// DOM keeps the bare PointsTo element in its place among the Document's
// children; no search of the module looks into it. The writer asks for the
// DocLink when it reaches the PointsTo, in every save of the document.
#pragma once

#include <string>
#include <unordered_map>

#include "VEKFlatIndex.h"
#include "VEKUnicodeString.h"
#include "VEKXmlWriter.h"

class VEKHeldDocLinks final : public VEKXmlHeldContent {
 public:
  VEKHeldDocLinks() = default;
  VEKHeldDocLinks(const VEKHeldDocLinks&) = delete;
  VEKHeldDocLinks& operator=(const VEKHeldDocLinks&) = delete;

  // pointsTo (an element without attributes or children of its own, held
  // once) holds a DocLink with these Type and Id.
  void Hold(const xercesc::DOMElement* pointsTo, const VEKUnicodeString& type,
            const VEKUnicodeString& id);
  // No attributes, and '\n<DocLink Id = "..." Type = "..."/>' as its child.
  bool AppendHeld(const xercesc::DOMElement* element, std::u16string& attributes,
                  std::u16string& children) const override;

 private:
  struct Link {
    std::u16string type;
    std::u16string id;
  };
  VEKFlatIndex<const xercesc::DOMElement*, Link, VEKPointerHash> links;
};
