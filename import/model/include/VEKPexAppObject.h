// VEKPexAppObject: a technological object (an "AppObject" element under
// "TechObjects"). Created and owned by the loader. Owns its attributes, its
// data entries and its owner record; its PtdLinks belong to the loader.
#pragma once

#include "VEKPexAttributeList.h"
#include "VEKPexDataList.h"
#include "VEKPexReferenceList.h"
#include "VEKUnicodeString.h"

class VEKPexData;
class VEKPexObjectLink;
class VEKPexPtdLink;

class VEK_EXPORT VEKPexAppObject {
 public:
  // Destroys the owner record, the data entries and the attributes; never
  // the PtdLinks.
  virtual ~VEKPexAppObject() = default;
  virtual bool GetIdentifier(VEKUnicodeString& out) const = 0;
  virtual bool GetName(VEKUnicodeString& out) const = 0;
  virtual bool GetApplication(VEKUnicodeString& out) const = 0;
  virtual int GetPtdLinkCount() const = 0;
  virtual bool AttachPtdLink(VEKPexPtdLink* link) = 0;
  // Removes the first occurrence of link (not destroyed); false when none.
  virtual bool DetachPtdLink(VEKPexPtdLink* link) = 0;
  // *out := the object's PtdLink list (entries are VEKPexPtdLink*); true.
  virtual bool GetPtdLinks(VEKPexReferenceList** out) = 0;
  virtual int GetAttributeCount() const = 0;
  virtual bool AddAttribute(const VEKUnicodeString& name, const VEKUnicodeString& value,
                            const VEKUnicodeString& type) = 0;
  virtual bool GetAttributeValue(const VEKUnicodeString& name, VEKUnicodeString& value) const = 0;
  virtual bool SetAttributeValue(const VEKUnicodeString& name, const VEKUnicodeString& value) = 0;
  // *out := the object's attribute list (possibly empty); true.
  virtual bool GetAttributes(VEKPexAttributeList** out) = 0;
  virtual int GetDataCount() const = 0;
  // Appends a new data entry; true (a null entry when no memory was left).
  virtual bool AddData(const VEKUnicodeString& data, const VEKUnicodeString& application) = 0;
  // Removes the entry from the list without destroying it; false when absent.
  virtual bool RemoveData(VEKPexData* entry) = 0;
  // *out := the object's data list (entries are VEKPexData*); true.
  virtual bool GetDataList(VEKPexDataList** out) = 0;
  // Replaces the owner record (the earlier one is destroyed); true, the owner
  // stays null when no memory was left.
  virtual bool SetOwner(const VEKUnicodeString& id, const VEKUnicodeString& sourceId,
                        const VEKUnicodeString& relativeId, const VEKUnicodeString& type) = 0;
  // *out := the owner record (null when none); always true.
  virtual bool GetOwner(VEKPexObjectLink** out) const = 0;
};
