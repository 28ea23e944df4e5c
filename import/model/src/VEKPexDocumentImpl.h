// The one implementation of VEKPexDocument.
#pragma once

#include <memory>
#include <string_view>

#include "VEKPexArena.h"
#include "VEKPexAttributeListImpl.h"
#include "VEKPexDocument.h"
#include "VEKPexHeldText.h"
#include "VEKPexPointerListImpl.h"

class VEKPexDocumentImpl final : public VEKPexDocument {
 public:
  // Made by the loader in its arena, its texts as read laid there too (see
  // VEKPexHeldText). Out of memory throws std::bad_alloc.
  VEKPexDocumentImpl(VEKPexArena& arena, std::u16string_view identifier, std::u16string_view name,
                     std::u16string_view filePath, std::u16string_view type, std::u16string_view sourceUuid);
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

  // Module side, for the reader: AddAttribute with texts it no longer needs.
  bool AddAttribute(VEKUnicodeString&& name, VEKUnicodeString&& value);
  // Module side, for the load tally: neither a Name nor a FilePath.
  bool HasNoNameNorPath() const { return name.IsEmpty() && filePath.IsEmpty(); }

 private:
  const VEKPexHeldText identifier;
  VEKPexHeldText name;
  VEKPexHeldText filePath;
  VEKPexHeldText type;
  VEKPexHeldText sourceUuid;
  bool exposition = false;
  VEKPexDocumentListImpl pointsTo;
  VEKPexDocument* issuedFrom = nullptr;
  // The list, made at the first attribute; null when no memory was left.
  VEKPexAttributeListImpl* Attributes();
  std::unique_ptr<VEKPexAttributeListImpl> attributes;
};
