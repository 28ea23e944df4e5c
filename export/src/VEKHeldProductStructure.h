// What the product-structure builder writes below its "Structure" elements,
// held here instead of in the DOM, its texts in UTF-8.
//
// The DOM keeps the "Exposition" and its bare "Structure"; everything below
// is held: the "Root" and the "Reference" elements after it in the order
// they were made, each with its "Identifier" and "Name" and its "Attribute"
// ("Name", "Type", "Value") and "Rep" elements (with one "Shape") in the
// order they were added, and below the Root the "Child" instances, nested
// as the instances are, with their "Identifier", "Name", "Position" (the
// twelve numbers) and "RefLink". As DOM nodes an instance is 34 nodes (every
// attribute two, every value element with its text two more), and even a
// bare element costs Xerces-C more to create and append (a dozen
// `dynamic_cast`s) than all that is held of it. The writer writes what is
// held after the Structure's (absent) DOM children, front to back: the Root
// with its Attributes and Reps first, then its instances, then the
// References. No search of the module looks at what is held (the builder
// finds instances, References, Attributes and Reps through its own
// indexes). An earlier Structure, placed into the document by a save, is
// written again by every later save.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "VEKBlockSource.h"
#include "VEKFlatIndex.h"
#include "VEKHeldArray.h"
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

  // The Root (the first owner of a structure, once) or a Reference after
  // it, the last child of structure (a bare "Structure" element), with this
  // Identifier and Name. Returns the owner.
  int AddRoot(const xercesc::DOMElement* structure, const VEKUnicodeString& identifier,
              const VEKUnicodeString& name);
  int AddReference(const xercesc::DOMElement* structure, const VEKUnicodeString& identifier,
                   const VEKUnicodeString& name);
  // An "Attribute" with these Name, Value and Type, the last child of owner.
  void AddAttribute(int owner, const VEKUnicodeString& name, const VEKUnicodeString& value,
                    const VEKUnicodeString& type);
  // A "Rep" with this Identifier and Name and a "Shape" with Id and Type,
  // the last child of owner; returns the rep. SetRepName replaces its Name.
  int AddRep(int owner, const VEKUnicodeString& identifier, const VEKUnicodeString& name,
             const VEKUnicodeString& shapeId, const VEKUnicodeString& shapeType);
  void SetRepName(int rep, const VEKUnicodeString& name);

  // A new instance with this Identifier and Name, the last child of parent:
  // kRoot (of root, an owner made by AddRoot), or an instance returned for
  // the same root; after the root's Attributes and Reps, whenever those were
  // added. Returns the instance.
  int AddInstance(int root, int parent, const VEKUnicodeString& identifier,
                  const VEKUnicodeString& name);
  // A "Position" holding m[0..11], then a "RefLink" with Id referenceId, as
  // the first children of an instance (in this order, once each).
  void SetPosition(int instance, const double* m);
  void SetRefLink(int instance, const VEKUnicodeString& referenceId);
  // kRoot for a direct instance of its Root.
  int ParentOf(int instance) const { return instances[static_cast<size_t>(instance)].parent; }

  // Nothing is held for a DOM element: all is below the Structure.
  bool AppendHeld(const xercesc::DOMElement* element, std::string& attributes,
                  std::string& children) const override;
  // For a Structure with owners: the Root as '\n<Root Identifier = "..."
  // Name = "...">', its Attributes ('\n<Attribute Name = "..." Type = "..."
  // Value = "..."/>') and Reps ('\n<Rep Identifier = "..." Name =
  // "...">\n<Shape Id = "..." Type = "..."/></Rep>'), its instances and
  // "</Root>" ("/>" for an owner without children), then each Reference
  // alike. An instance is '\n<Child Identifier = "..." Name = "...">', its
  // Position ("\n<Position>\n<V1>m[0]</V1>..</Position>", each value with
  // "%.15f"), '\n<RefLink Id = "..."/>', its own instances and "</Child>"
  // ("/>" for an instance with none of these).
  bool HasTrailingChildren(const xercesc::DOMElement* element) const override;
  HRESULT WriteTrailingChildren(const xercesc::DOMElement* element,
                                VEKXmlOutput& out) const override;

 private:
  // Every text is as a DOM attribute would keep it: UTF-8, up to its first
  // NUL, in texts.
  struct Instance {
    std::string_view identifier;
    std::string_view name;
    std::string_view refLink;
    std::array<double, 12> position;
    bool hasPosition = false;
    bool hasRefLink = false;
    int parent = kRoot;
    int firstChild = -1;
    int lastChild = -1;
    int nextSibling = -1;
  };
  // An Attribute (texts: Name, Type, Value) or a Rep (texts: Identifier,
  // Name, and its Shape's Id and Type).
  struct Item {
    bool isRep = false;
    std::array<std::string_view, 4> texts;
    int next = -1;
  };
  // The Root or a Reference.
  struct Owner {
    const char* tag;
    std::string_view identifier;
    std::string_view name;
    int firstItem = -1;
    int lastItem = -1;
    int firstInstance = -1;
    int lastInstance = -1;
    int next = -1;
  };
  struct Owners {
    int first = -1;
    int last = -1;
  };
  std::string_view KeepValue(const VEKUnicodeString& value);
  int AddOwner(const xercesc::DOMElement* structure, const char* tag,
               const VEKUnicodeString& identifier, const VEKUnicodeString& name);
  void AddItem(int owner, const Item& item);
  void WriteItem(const Item& item, std::string& text) const;
  // Appends the start of an instance's element and what comes before its
  // own instances; true when it has some.
  bool OpenInstance(const Instance& held, std::string& text) const;
  // Writes the instances of a Root.
  HRESULT WriteInstances(const Owner& root, VEKXmlOutput& out) const;

  // Every block of what follows (mapped apart from the heap, whose gaps
  // between the many short texts of an export would cost memory again).
  VEKBlockSource source{VEKOrdinaryMemory::Mapped};
  VEKUtf8Blocks texts{source};
  VEKHeldArray<Instance> instances{source};
  VEKHeldArray<Item> items{source};
  VEKHeldArray<Owner> owners{source};
  // Structure element -> its owners.
  std::unordered_map<const xercesc::DOMElement*, Owners> structures;
};
