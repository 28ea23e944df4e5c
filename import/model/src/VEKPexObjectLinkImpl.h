// The one implementation of VEKPexObjectLink.
#pragma once

#include "VEKPexObjectLink.h"

// Keeps the four texts of one link, copied in at construction and not changed by any method here.
// Each getter goes through Copy, which assigns the member to the caller's string, so the caller's
// text does not depend on how long the link lives.
class VEKPexObjectLinkImpl final : public VEKPexObjectLink {
 public:
  VEKPexObjectLinkImpl(const VEKUnicodeString& id_, const VEKUnicodeString& sourceId_,
                       const VEKUnicodeString& relativeId_, const VEKUnicodeString& type_)
      : id(id_), sourceId(sourceId_), relativeId(relativeId_), type(type_) {}
  bool GetId(VEKUnicodeString& out) const override { return Copy(id, out); }
  bool GetSourceId(VEKUnicodeString& out) const override { return Copy(sourceId, out); }
  bool GetRelativeId(VEKUnicodeString& out) const override { return Copy(relativeId, out); }
  bool GetType(VEKUnicodeString& out) const override { return Copy(type, out); }

 private:
  // The result is true for an empty text too, so callers must look at the text itself.
  static bool Copy(const VEKUnicodeString& from, VEKUnicodeString& to) {
    to = from;
    return true;
  }
  VEKUnicodeString id;
  VEKUnicodeString sourceId;
  VEKUnicodeString relativeId;
  VEKUnicodeString type;
};
