// VEKPexAttributeList: the attributes of a document, reference or
// technological object. Owns its attributes. Lookups by Name take the first
// match in list order and skip null entries.
#pragma once

#include "VEKUnicodeString.h"

class VEK_EXPORT VEKPexAttributeList {
 public:
  // Destroys every attribute.
  virtual ~VEKPexAttributeList() = default;
  virtual int GetCount() const = 0;
  // Appends a new attribute; true (a null entry when no memory was left).
  virtual bool AddAttribute(const VEKUnicodeString& name, const VEKUnicodeString& value,
                            const VEKUnicodeString& type) = 0;
  // Removes the first attribute of that Name from the list without
  // destroying it; false when none.
  virtual bool RemoveAttribute(const VEKUnicodeString& name) = 0;
  // Destroys every attribute and empties the list; true.
  virtual bool Clear() = 0;
  // Value of the first attribute of that Name; false (value untouched) when none.
  virtual bool GetAttributeValue(const VEKUnicodeString& name, VEKUnicodeString& value) const = 0;
  // Replaces the Value of the first attribute of that Name; false when none.
  virtual bool SetAttributeValue(const VEKUnicodeString& name, const VEKUnicodeString& value) = 0;
  // Type of the first attribute of that Name; false (type untouched) when none.
  virtual bool GetAttributeType(const VEKUnicodeString& name, VEKUnicodeString& type) const = 0;
  virtual bool ResetCursor() = 0;
  // Copies Name and Value of the attribute at the cursor and advances. Past
  // the walk's end: false, nothing copied, cursor unchanged. A null entry:
  // false, cursor advanced.
  virtual bool NextAttribute(VEKUnicodeString& name, VEKUnicodeString& value) = 0;
};
