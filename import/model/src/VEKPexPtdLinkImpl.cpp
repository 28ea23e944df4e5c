#include "VEKPexPtdLinkImpl.h"

#include "VEKPexNew.h"

namespace {
// *out := field; true when it is set. A null out address: false.
template <class Interface, class Impl>
bool Hand(const std::unique_ptr<Impl>& field, Interface** out) {
  if (!out) return false;
  *out = field.get();
  return field != nullptr;
}
}  // namespace

bool VEKPexPtdLinkImpl::SetName(const VEKUnicodeString& text) {
  name = text;
  return true;
}
bool VEKPexPtdLinkImpl::GetName(VEKUnicodeString& out) const {
  out = name;
  return true;
}

// Each setter builds the new record before the old one goes (the texts given
// may be those of the old record).
bool VEKPexPtdLinkImpl::SetPointedObject(const VEKUnicodeString& id) {
  pointedObject.reset(VEKPexNew<VEKPexPointedObjectImpl>(id));
  return pointedObject != nullptr;
}
bool VEKPexPtdLinkImpl::SetData(const VEKUnicodeString& dataText, const VEKUnicodeString& application) {
  data.reset(VEKPexNew<VEKPexDataImpl>(dataText, application));
  return data != nullptr;
}
bool VEKPexPtdLinkImpl::SetDocLink(const VEKUnicodeString& id, const VEKUnicodeString& sourceId,
                                   const VEKUnicodeString& relativeId, const VEKUnicodeString& type) {
  docLink.reset(VEKPexNew<VEKPexObjectLinkImpl>(id, sourceId, relativeId, type));
  return docLink != nullptr;
}

bool VEKPexPtdLinkImpl::GetPointedObject(VEKPexPointedObject** out) const { return Hand(pointedObject, out); }
bool VEKPexPtdLinkImpl::GetData(VEKPexData** out) const { return Hand(data, out); }
bool VEKPexPtdLinkImpl::GetDocLink(VEKPexObjectLink** out) const { return Hand(docLink, out); }
