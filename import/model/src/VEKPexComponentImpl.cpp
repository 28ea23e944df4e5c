#include "VEKPexComponentImpl.h"

#include <algorithm>
#include <utility>

const double kVEKPexIdentityPosition[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

VEKPexComponentImpl::VEKPexComponentImpl(VEKUnicodeString identifier_, VEKUnicodeString name_,
                                         const double* position_)
    : name(std::move(name_)), identifier(std::move(identifier_)) {
  std::copy_n(position_ ? position_ : kVEKPexIdentityPosition, 12, position);
}

VEKPexComponentImpl::~VEKPexComponentImpl() {
  reference = nullptr;
  children.RemoveAll();
}

bool VEKPexComponentImpl::GetName(VEKUnicodeString& out) const {
  out = name;
  return true;
}
bool VEKPexComponentImpl::SetName(const VEKUnicodeString& text) {
  name = text;
  return true;
}
bool VEKPexComponentImpl::GetIdentifier(VEKUnicodeString& out) const {
  out = identifier;
  return true;
}
bool VEKPexComponentImpl::GetPosition(double out[12]) const {
  if (!out) return false;
  std::copy_n(position, 12, out);
  return true;
}
bool VEKPexComponentImpl::SetPosition(const double in[12]) {
  if (!in) return false;
  std::copy_n(in, 12, position);
  return true;
}
bool VEKPexComponentImpl::SetReference(VEKPexReference* ref) {
  reference = ref;
  return true;
}
bool VEKPexComponentImpl::NoOp() { return true; }
bool VEKPexComponentImpl::GetReference(VEKPexReference** out) const {
  if (out) *out = reference;
  return true;
}
int VEKPexComponentImpl::GetChildCount() const { return children.GetCount(); }
bool VEKPexComponentImpl::AddChild(VEKPexComponent* child) { return children.Append(child); }
bool VEKPexComponentImpl::RemoveChild(VEKPexComponent* child) { return children.Remove(child); }
bool VEKPexComponentImpl::GetChildren(VEKPexComponentList** out) {
  if (!out) return false;
  *out = &children;
  return true;
}
