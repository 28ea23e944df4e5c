// The one implementation of VEKPexDocument.
#pragma once

#include <memory>

#include "VEKPexAttributeListImpl.h"
#include "VEKPexDocument.h"
#include "VEKPexPointerListImpl.h"

class VEKPexDocumentImpl final : public VEKPexDocument {
 public:
  VEKPexDocumentImpl(VEKUnicodeString identifier, VEKUnicodeString name, VEKUnicodeString filePath,
                     VEKUnicodeString type, VEKUnicodeString sourceUuid);
  ~VEKPexDocumentImpl() override;
  bool GetIdentifier(VEKUnicodeString& out) const override;
  bool GetSourceUuid(VEKUnicodeString& out) const override;
  bool SetSourceUuid(const VEKUnicodeString& text) override;
  bool GetName(VEKUnicodeString& out) const override;
  bool SetName(const VEKUnicodeString& text) override;
  bool GetFilePath(VEKUnicodeString& out) const override;
  bool SetFilePath(const VEKUnicodeString& text) override;
  bool GetType(VEKUnicodeString& out) const override;
  bool SetType(const VEKUnicodeString& text) override;
  int GetPointsToCount() const override;
  bool AddPointsTo(VEKPexDocument* target) override;
  bool RemovePointsTo(VEKPexDocument* target) override;
  bool GetPointsToList(VEKPexDocumentList** out) override;
  bool SetExposition(bool exposition) override;
  bool IsExposition() const override;
  bool SetIssuedFrom(VEKPexDocument* source) override;
  bool GetIssuedFrom(VEKPexDocument** out) const override;
  bool AddAttribute(const VEKUnicodeString& name, const VEKUnicodeString& value) override;
  bool GetAttributes(VEKPexAttributeList** out) override;

  // Module side: the Identifier without a copy (registry index key).
  const VEKUnicodeString& Identifier() const { return identifier; }
  // Module side, for the reader: AddAttribute with texts it no longer needs.
  bool AddAttribute(VEKUnicodeString&& name, VEKUnicodeString&& value);

 private:
  const VEKUnicodeString identifier;
  VEKUnicodeString name;
  VEKUnicodeString filePath;
  VEKUnicodeString type;
  VEKUnicodeString sourceUuid;
  bool exposition = false;
  VEKPexDocumentListImpl pointsTo;
  VEKPexDocument* issuedFrom = nullptr;
  // The list, made at the first attribute; null when no memory was left.
  VEKPexAttributeListImpl* Attributes();
  std::unique_ptr<VEKPexAttributeListImpl> attributes;
};
