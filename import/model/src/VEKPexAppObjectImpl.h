// The one implementation of VEKPexAppObject. Every data entry it creates
// stays alive until the object is destroyed, also after RemoveData took it
// out of the list (callers may still hold it; it would otherwise be lost).
#pragma once

#include <memory>
#include <vector>

#include "VEKPexAppObject.h"
#include "VEKPexAttributeListImpl.h"
#include "VEKPexDataImpl.h"
#include "VEKPexObjectLinkImpl.h"
#include "VEKPexPointerListImpl.h"

class VEKPexAppObjectImpl final : public VEKPexAppObject {
 public:
  VEKPexAppObjectImpl(const VEKUnicodeString& identifier, const VEKUnicodeString& name,
                      const VEKUnicodeString& application);
  ~VEKPexAppObjectImpl() override;
  bool GetIdentifier(VEKUnicodeString& out) const override;
  bool GetName(VEKUnicodeString& out) const override;
  bool GetApplication(VEKUnicodeString& out) const override;
  int GetPtdLinkCount() const override;
  bool AttachPtdLink(VEKPexPtdLink* link) override;
  bool DetachPtdLink(VEKPexPtdLink* link) override;
  bool GetPtdLinks(VEKPexReferenceList** out) override;
  int GetAttributeCount() const override;
  bool AddAttribute(const VEKUnicodeString& name, const VEKUnicodeString& value,
                    const VEKUnicodeString& type) override;
  bool GetAttributeValue(const VEKUnicodeString& name, VEKUnicodeString& value) const override;
  bool SetAttributeValue(const VEKUnicodeString& name, const VEKUnicodeString& value) override;
  bool GetAttributes(VEKPexAttributeList** out) override;
  int GetDataCount() const override;
  bool AddData(const VEKUnicodeString& data, const VEKUnicodeString& application) override;
  bool RemoveData(VEKPexData* entry) override;
  bool GetDataList(VEKPexDataList** out) override;
  bool SetOwner(const VEKUnicodeString& id, const VEKUnicodeString& sourceId, const VEKUnicodeString& relativeId,
                const VEKUnicodeString& type) override;
  bool GetOwner(VEKPexObjectLink** out) const override;

  // Module side: the Identifier without a copy (registry index key).
  const VEKUnicodeString& Identifier() const { return identifier; }

 private:
  const VEKUnicodeString identifier;
  VEKUnicodeString name;
  VEKUnicodeString application;
  VEKPexAttributeListImpl attributes;
  VEKPexReferenceListImpl ptdLinks;
  VEKPexDataListImpl data;
  std::unique_ptr<VEKPexObjectLinkImpl> owner;
  std::vector<VEKPexDataImpl*> createdData;
};
