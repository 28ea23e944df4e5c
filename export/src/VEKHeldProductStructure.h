// What the product-structure builder writes below its "Root" elements and
// into its "Attribute" elements, held here instead of in the DOM.
//
// The instances: every "Child" below a Root, nested as the instances are,
// with its "Identifier" and "Name", its "Position" (the twelve numbers) and
// its "RefLink". As DOM nodes an instance is 34 nodes (every attribute two,
// every value element with its text two more), and even as one bare element
// each Xerces-C node operation on it (creating, appending, walking) costs more
// than all that is held here. So the Root keeps no Child in the DOM: the
// writer writes the held instances after the Root's DOM children (its Rep and
// Attribute elements, which the builder makes before the first instance),
// in the order they were added. They sit in one deque in that order, their
// texts in large blocks, so that a save reads them front to back.
//
// The attributes of the elements around them, each a few Xerces-C node
// operations that cost far more than the text: the "Name", "Type" and
// "Value" of an Attribute, the "Identifier" and "Name" of a Reference, and
// those of a Rep with its "Shape" child. The DOM keeps the bare elements in
// their places. No search of the module looks at what is held (the builder
// finds instances, References, Attributes and Reps through its own indexes).
// The writer asks for the held parts when it reaches such an element, in
// every later save of the document.
#pragma once

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "VEKFlatIndex.h"
#include "VEKTextBlocks.h"
#include "VEKUnicodeString.h"
#include "VEKXmlWriter.h"

class VEKHeldProductStructure final : public VEKXmlHeldContent {
 public:
  // The Root itself, as the parent of its direct instances.
  static constexpr int kRoot = -1;

  VEKHeldProductStructure() = default;
  VEKHeldProductStructure(const VEKHeldProductStructure&) = delete;
  VEKHeldProductStructure& operator=(const VEKHeldProductStructure&) = delete;

  // A new instance with this Identifier and Name, the last child of parent:
  // kRoot, or an instance returned for the same root. Returns the instance.
  int AddInstance(const xercesc::DOMElement* root, int parent, const VEKUnicodeString& identifier,
                  const VEKUnicodeString& name);
  // A "Position" holding m[0..11], then a "RefLink" with Id referenceId, as
  // the first children of an instance (in this order, once each).
  void SetPosition(int instance, const double* m);
  void SetRefLink(int instance, const VEKUnicodeString& referenceId);
  // kRoot for a direct instance of its Root.
  int ParentOf(int instance) const { return instances[static_cast<size_t>(instance)].parent; }
  // The identifier an instance was added with, all of its units.
  std::u16string_view IdentifierOf(int instance) const {
    return instances[static_cast<size_t>(instance)].identifier;
  }

  // attribute (an "Attribute" element without attributes or children of its
  // own) is written with these Name, Value and Type.
  void HoldAttribute(const xercesc::DOMElement* attribute, const VEKUnicodeString& name,
                     const VEKUnicodeString& value, const VEKUnicodeString& type);
  // reference (a "Reference" element without attributes of its own) is
  // written with this Identifier and Name.
  void HoldReference(const xercesc::DOMElement* reference, const VEKUnicodeString& identifier,
                     const VEKUnicodeString& name);
  // rep (a "Rep" element without attributes or children of its own) is
  // written with this Identifier and Name and a "Shape" with Id and Type;
  // SetRepName replaces the Name of a held rep. Each element is held once.
  void HoldRep(const xercesc::DOMElement* rep, const VEKUnicodeString& identifier,
               const VEKUnicodeString& name, const VEKUnicodeString& shapeId,
               const VEKUnicodeString& shapeType);
  void SetRepName(const xercesc::DOMElement* rep, const VEKUnicodeString& name);

  // For an Attribute ' Name = "..." Type = "..." Value = "..."', for a
  // Reference ' Identifier = "..." Name = "..."', for a Rep the same and
  // '\n<Shape Id = "..." Type = "..."/>' as its child.
  bool AppendHeld(const xercesc::DOMElement* element, std::string& attributes,
                  std::string& children) const override;
  // For a Root with instances: each as '\n<Child Identifier = "..." Name =
  // "...">', its Position ("\n<Position>\n<V1>m[0]</V1>..</Position>", each
  // value with "%.15f"), '\n<RefLink Id = "..."/>', its own instances and
  // "</Child>" ("/>" for an instance with none of these).
  bool HasTrailingChildren(const xercesc::DOMElement* element) const override;
  HRESULT WriteTrailingChildren(const xercesc::DOMElement* element,
                                VEKXmlOutput& out) const override;

 private:
  struct Instance {
    std::u16string_view identifier;  // as given, the builder's key
    std::string_view written;        // UTF-8, up to its first NUL, as written
    std::string_view name;           // UTF-8, up to its first NUL, as written
    std::string_view refLink;        // UTF-8, up to its first NUL, as written
    std::array<double, 12> position;
    bool hasPosition = false;
    bool hasRefLink = false;
    int parent = kRoot;
    int firstChild = -1;
    int lastChild = -1;
    int nextSibling = -1;
  };
  struct Children {
    int first = -1;
    int last = -1;
  };
  // Up to three attributes, names in the writer's (name) order, and for a
  // Rep its Shape; the texts in texts.
  struct Element {
    std::array<const char*, 3> names{};
    std::array<std::string_view, 3> values;
    bool hasShape = false;
    std::string_view shapeId;
    std::string_view shapeType;
  };
  // A text as a DOM attribute keeps it (up to its first NUL), in UTF-8, in
  // texts.
  std::string_view KeepValue(const VEKUnicodeString& value);
  // Appends the start of an instance's element and what comes before its
  // own instances; true when it has some.
  bool OpenInstance(const Instance& held, std::string& text) const;

  VEKTextBlocks identifiers;
  VEKUtf8Blocks texts;
  std::deque<Instance> instances;
  // Root element -> its direct instances.
  std::unordered_map<const xercesc::DOMElement*, Children> roots;
  VEKFlatIndex<const xercesc::DOMElement*, Element, VEKPointerHash> elements;
};
