// The one implementation of VEKPexPtdLink: owns its three records.
#pragma once

#include <memory>

#include "VEKPexDataImpl.h"
#include "VEKPexObjectLinkImpl.h"
#include "VEKPexPointedObjectImpl.h"
#include "VEKPexPtdLink.h"

// Keeps a name and up to three records, each absent until its setter makes it. A setter replaces
// the whole record, so a pointer got earlier from the matching getter dangles after the next set,
// as it does once the link is destroyed.
class VEKPexPtdLinkImpl final : public VEKPexPtdLink {
 public:
  VEKPexPtdLinkImpl() = default;
  ~VEKPexPtdLinkImpl() override = default;
  bool SetName(const VEKUnicodeString& text) override;
  bool GetName(VEKUnicodeString& out) const override;
  bool SetPointedObject(const VEKUnicodeString& id) override;
  bool SetData(const VEKUnicodeString& data, const VEKUnicodeString& application) override;
  bool GetPointedObject(VEKPexPointedObject** out) const override;
  bool GetData(VEKPexData** out) const override;
  bool SetDocLink(const VEKUnicodeString& id, const VEKUnicodeString& sourceId, const VEKUnicodeString& relativeId,
                  const VEKUnicodeString& type) override;
  bool GetDocLink(VEKPexObjectLink** out) const override;

 private:
  // Null until the setter succeeds, and null again when a later call finds no memory: the old
  // record is gone by then too.
  std::unique_ptr<VEKPexPointedObjectImpl> pointedObject;
  std::unique_ptr<VEKPexDataImpl> data;
  std::unique_ptr<VEKPexObjectLinkImpl> docLink;
  VEKUnicodeString name;
};
