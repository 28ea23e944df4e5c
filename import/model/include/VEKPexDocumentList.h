// VEKPexDocumentList: a cursor list of non-owned pointers. The loader keeps its
// documents and its technological objects in one; a document keeps its
// PointsTo links in one. Positions count from 1.
#pragma once

#include "VEKHostTypes.h"

class VEK_EXPORT VEKPexDocumentList {
 public:
  // Number of stored pointers.
  virtual int GetCount() const = 0;
  // Appends item at the end; true.
  virtual bool Append(void* item) = 0;
  // Removes the first position holding item (the object is not destroyed);
  // false when item is not in the list.
  virtual bool Remove(void* item) = 0;
  // Starts a walk: the next Next returns position 1, the walk ends at the
  // count of this moment; true.
  virtual bool ResetCursor() = 0;
  // The entry at the cursor, then the cursor advances; past the walk's end:
  // *out := null and false.
  virtual bool Next(void** out) = 0;
  // Never destroys the pointed objects.
  virtual ~VEKPexDocumentList() = default;
  // Empties the list without destroying the pointed objects; true.
  virtual bool RemoveAll() = 0;
};
