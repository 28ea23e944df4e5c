// VEKPexPtdLink: a "PtdLink" of a technological object. Created and owned by
// the loader; owns its pointed object, data entry and document link.
#pragma once

#include "VEKUnicodeString.h"

class VEKPexData;
class VEKPexObjectLink;
class VEKPexPointedObject;

class VEK_EXPORT VEKPexPtdLink {
 public:
  virtual ~VEKPexPtdLink() = default;
  virtual bool SetName(const VEKUnicodeString& text) = 0;
  virtual bool GetName(VEKUnicodeString& out) const = 0;
  // The setters destroy the record set before and create a new one; false
  // (field left null) when no memory was left.
  virtual bool SetPointedObject(const VEKUnicodeString& id) = 0;
  virtual bool SetData(const VEKUnicodeString& data, const VEKUnicodeString& application) = 0;
  // Null out address: false. Else *out := the record; true when it is set.
  virtual bool GetPointedObject(VEKPexPointedObject** out) const = 0;
  virtual bool GetData(VEKPexData** out) const = 0;
  virtual bool SetDocLink(const VEKUnicodeString& id, const VEKUnicodeString& sourceId,
                          const VEKUnicodeString& relativeId, const VEKUnicodeString& type) = 0;
  virtual bool GetDocLink(VEKPexObjectLink** out) const = 0;
};
