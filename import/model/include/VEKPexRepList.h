// VEKPexRepList: the representations of one reference, in reading order.
// The list itself never destroys its reps; the reference that holds it does.
#pragma once

#include "VEKUnicodeString.h"

class VEKPexRep;

class VEK_EXPORT VEKPexRepList {
 public:
  virtual int GetCount() const = 0;
  // Creates a rep with this Identifier and Name and appends it. When no
  // memory is left a null entry is appended and null returned.
  virtual VEKPexRep* AddRep(const VEKUnicodeString& identifier, const VEKUnicodeString& name) = 0;
  // Removes the first rep whose Name equals name (the rep is not destroyed);
  // false when none.
  virtual bool RemoveRep(const VEKUnicodeString& name) = 0;
  // Empties the list without destroying the reps; true.
  virtual bool RemoveAll() = 0;
  virtual bool ResetCursor() = 0;
  // The rep at the cursor, then the cursor advances; past the walk's end:
  // *out := null and false. A null out address: false, cursor unchanged.
  virtual bool Next(VEKPexRep** out) = 0;
  // Copies the Name and Identifier of the rep at the cursor and advances;
  // false past the walk's end (cursor unchanged) and for a null entry
  // (cursor advanced, nothing copied).
  virtual bool NextRep(VEKUnicodeString& name, VEKUnicodeString& identifier) = 0;
  virtual ~VEKPexRepList() = default;
};
