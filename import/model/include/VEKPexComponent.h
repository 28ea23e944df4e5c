// VEKPexComponent: one component of the product structure (the "Root" or a
// "Child" element): its position, its reference and its child components.
// Created and owned by the loader; reference and children are not owned.
#pragma once

#include "VEKPexComponentList.h"
#include "VEKUnicodeString.h"

class VEKPexReference;

class VEK_EXPORT VEKPexComponent {
 public:
  // Never destroys the reference or the children.
  virtual ~VEKPexComponent() = default;
  virtual bool GetName(VEKUnicodeString& out) const = 0;
  virtual bool SetName(const VEKUnicodeString& text) = 0;
  virtual bool GetIdentifier(VEKUnicodeString& out) const = 0;
  // Position matrix as read: entries 0 to 8 the linear part ("V1" to "V9"),
  // 9 to 11 the translation ("T1" to "T3"). A component read without a
  // "Position" has the identity 1,0,0, 0,1,0, 0,0,1, 0,0,0. Copies all twelve.
  virtual bool GetPosition(double out[12]) const = 0;
  virtual bool SetPosition(const double in[12]) = 0;
  // Null allowed; replaces the earlier reference; true.
  virtual bool SetReference(VEKPexReference* reference) = 0;
  // Does nothing; true.
  virtual bool NoOp() = 0;
  // *out := the reference (null when none); always true.
  virtual bool GetReference(VEKPexReference** out) const = 0;
  virtual int GetChildCount() const = 0;
  // Appends child (no check for duplicates or cycles); true.
  virtual bool AddChild(VEKPexComponent* child) = 0;
  // Removes the first occurrence of child; false when none.
  virtual bool RemoveChild(VEKPexComponent* child) = 0;
  // *out := the component's own child list (entries are VEKPexComponent*); true.
  virtual bool GetChildren(VEKPexComponentList** out) = 0;
};
