// What the product-structure builder writes into its "Child" and "Attribute"
// elements, held here instead of in the DOM. For a Child: its "Identifier"
// and "Name", its "Position" (the twelve numbers) and its "RefLink"; as DOM
// nodes these are 33 of the 34 nodes of an instance (every attribute is two
// nodes, every value element with its text two more), and most of an
// export's time and memory. For an Attribute: its "Name", "Type" and "Value".
// The DOM keeps the bare elements, so that the tree, its order and the
// nesting of instances stay as they are; no search of the module looks at
// what is held (the builder finds Children and Attributes through its own
// indexes). The writer asks for the held parts when it reaches such an
// element, in every later save of the document.
#pragma once

#include <array>
#include <string>
#include <unordered_map>

#include "VEKUnicodeString.h"
#include "VEKXmlWriter.h"

class VEKHeldProductStructure final : public VEKXmlHeldContent {
 public:
  VEKHeldProductStructure() = default;
  VEKHeldProductStructure(const VEKHeldProductStructure&) = delete;
  VEKHeldProductStructure& operator=(const VEKHeldProductStructure&) = delete;

  // child (a "Child" element without attributes or children of its own) is
  // written with these Identifier and Name.
  void Hold(const xercesc::DOMElement* child, const VEKUnicodeString& identifier,
            const VEKUnicodeString& name);
  // A "Position" holding m[0..11], then a "RefLink" with Id referenceId, as
  // the first children of a held child (in this order, once each).
  void SetPosition(const xercesc::DOMElement* child, const double* m);
  void SetRefLink(const xercesc::DOMElement* child, const VEKUnicodeString& referenceId);
  // attribute (an "Attribute" element without attributes or children of its
  // own) is written with these Name, Value and Type.
  void HoldAttribute(const xercesc::DOMElement* attribute, const VEKUnicodeString& name,
                     const VEKUnicodeString& value, const VEKUnicodeString& type);

  // For a Child ' Identifier = "..." Name = "..."' and "\n<Position>\n<V1>
  // m[0]</V1>..</Position>\n<RefLink Id = "..."/>", each value with "%.15f";
  // for an Attribute ' Name = "..." Type = "..." Value = "..."'.
  bool AppendHeld(const xercesc::DOMElement* element, std::u16string& attributes,
                  std::u16string& children) const override;

 private:
  struct Instance {
    std::u16string identifier;
    std::u16string name;
    std::u16string refLink;
    bool hasPosition = false;
    bool hasRefLink = false;
    std::array<double, 12> position;
  };
  struct Attribute {
    std::u16string name;
    std::u16string value;
    std::u16string type;
  };
  std::unordered_map<const xercesc::DOMElement*, Instance> instances;
  std::unordered_map<const xercesc::DOMElement*, Attribute> attributes;
};
