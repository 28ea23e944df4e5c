// VEKXmlComponent: one instance of the client tree, with its children, its part
// number, its position and the document that shows it. Created and owned by
// VEKXmlServer; read-only for client code.
//
// A position is 12 doubles: entries 0 to 8 the linear (rotation) part, 9 to 11
// the translation, as read from the file.
#pragma once

#include "VEKHostTypes.h"
#include "VEKXmlAttribute.h"
#include "VEKXmlDocument.h"

class VEK_EXPORT VEKXmlComponent {
 public:
  // As VEKXmlDocument::GetAttributes, for the children and for the instance
  // attributes.
  HRESULT GetChildren(VEKXmlComponent**& array, int& count) const;
  HRESULT GetInstAttributes(VEKXmlAttribute**& array, int& count) const;
  // As VEKXmlAttribute::GetName, for the part number.
  HRESULT GetPartNumber(unsigned short*& out) const;
  // Out null first. No position: 0x80004005. Else the component's own array of
  // 12 doubles, 0.
  HRESULT GetPosition(double*& out) const;
  // Out null first. No document: 0x80004005. Else the document (owned by the
  // server), 0.
  HRESULT GetDocument(VEKXmlDocument*& out) const;

 protected:
  friend class VEKXmlServer;
  friend class VEKXmlRecordAccess;  // white-box access for the module's own tests
  friend class VEKXmlRecordArena;   // the server's records, laid in its memory

  // No children, attributes, part number or document; the identity position.
  VEKXmlComponent();
  // Deep copy of source and its whole subtree, which may be of any depth (no
  // recursion). The document is shared, not copied. A source without position
  // gives a copy without position.
  VEKXmlComponent(const VEKXmlComponent& source);
  VEKXmlComponent& operator=(const VEKXmlComponent& source);
  // Destroys the subtree (of any depth, without recursion) and the attributes;
  // not the document.
  virtual ~VEKXmlComponent();

  // As VEKXmlAttribute::SetName, for the part number.
  HRESULT SetPartNumber(const unsigned short* text);
  // Null: 0x80004005. Else the position becomes a copy of the 12 values: 0; out
  // of memory: 0x80004005 with no position.
  HRESULT SetPosition(const double* values);
  // Null: 0x80004005. Else stored (not owned): 0.
  HRESULT SetDocument(VEKXmlDocument* doc);
  // Appends a deep copy of child and returns it (the caller fills the copy, not
  // the argument). Null child or no memory to grow: null, nothing changed. No
  // memory for the copy: a null entry is stored and null returned.
  VEKXmlComponent* AddChild(const VEKXmlComponent* child);
  // See VEKXmlAttribute::AppendTo.
  HRESULT AddInstAttribute(const unsigned short* name, const unsigned short* value,
                           const unsigned short* type);

 private:
  struct NoPosition {};
  // Starts empty, without position: the target of a copy.
  explicit VEKXmlComponent(NoPosition);
  // Copies document, part number, position and instance attributes of source;
  // not its children.
  void CopyOwnFields(const VEKXmlComponent& source);
  // Deep copies the children of source (and their subtrees) below this.
  void CopyChildrenOf(const VEKXmlComponent& source);
  // Destroys the children, their subtrees and the children array.
  void DestroyChildren();
  void Swap(VEKXmlComponent& other) noexcept;

  int childCount = 0;
  int childCapacity = 0;
  int instAttributeCount = 0;
  int instAttributeCapacity = 0;
  VEKXmlComponent** children = nullptr;
  VEKXmlAttribute** instAttributes = nullptr;
  unsigned short* partNumber = nullptr;
  VEKXmlDocument* document = nullptr;
  double* position = nullptr;
};
