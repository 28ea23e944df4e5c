// VEKPexReference: what a component is an instance of (a "Reference" or
// "Root" element, or the target of a "RefLink"), with its representations and
// attributes. Created and owned by the loader; owns its reps and attributes.
#pragma once

#include "VEKPexAttributeList.h"
#include "VEKPexRepList.h"
#include "VEKUnicodeString.h"

class VEKPexRep;

class VEK_EXPORT VEKPexReference {
 public:
  // Destroys every rep and the attribute list.
  virtual ~VEKPexReference() = default;
  // Pointer getters: never null, valid while the reference lives.
  virtual const VEKUnicodeString* GetIdentifier() const = 0;
  virtual const VEKUnicodeString* GetName() const = 0;
  virtual void SetName(const VEKUnicodeString& text) = 0;
  virtual int GetRepCount() const = 0;
  // *out := null; when at least one rep exists: *out := the rep list, true.
  virtual bool GetReps(VEKPexRepList** out) = 0;
  // Creates and appends a rep; *out and the result are the new rep (null
  // when no memory was left).
  virtual VEKPexRep* AddRep(const VEKUnicodeString& identifier, const VEKUnicodeString& name,
                            VEKPexRep** out) = 0;
  // 0 while no attribute list exists.
  virtual int GetAttributeCount() const = 0;
  // Creates the attribute list on first use (false when that fails).
  virtual bool AddAttribute(const VEKUnicodeString& name, const VEKUnicodeString& value,
                            const VEKUnicodeString& type) = 0;
  // False for a null out address or while no attribute list exists; an
  // existing list is returned even when empty.
  virtual bool GetAttributes(VEKPexAttributeList** out) = 0;
};
