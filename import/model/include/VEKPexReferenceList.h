// VEKPexReferenceList: a cursor list of non-owned pointers. The loader keeps
// its references and its PtdLinks in one; a technological object keeps its
// PtdLinks in one. Positions count from 1. Same behaviour as
// VEKPexDocumentList; only the order of operations differs.
#pragma once

#include "VEKHostTypes.h"

class VEK_EXPORT VEKPexReferenceList {
 public:
  virtual int GetCount() const = 0;
  virtual bool Append(void* item) = 0;
  // Removes the first position holding item; false when absent.
  virtual bool Remove(void* item) = 0;
  // Empties the list without destroying the pointed objects; true.
  virtual bool RemoveAll() = 0;
  virtual bool ResetCursor() = 0;
  // Past the walk's end: *out := null and false.
  virtual bool Next(void** out) = 0;
  // Never destroys the pointed objects.
  virtual ~VEKPexReferenceList() = default;
};
