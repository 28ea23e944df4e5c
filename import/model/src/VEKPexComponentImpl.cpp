/*
 * Represents one component: its texts, a position of twelve doubles, a borrowed reference and a
 * list of borrowed children. The texts as read stay in arena memory and are copied out on request.
 * The list of children is created on demand, so a component without children carries only a null
 * pointer until someone adds a child or asks for the list.
 */
#include "VEKPexComponentImpl.h"

#include <algorithm>
#include <utility>

#include "VEKPexNew.h"

const double kVEKPexIdentityPosition[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

namespace {
// A children list starts with room for this many: an assembly that has
// children mostly has several, and a list growing from one reallocates at
// each doubling.
constexpr int kFirstChildrenCapacity = 8;
}  // namespace

VEKPexComponentImpl::VEKPexComponentImpl(VEKPexArenaText identifier_, VEKPexArenaText name_, const double* position_)
    : identifier(identifier_), name(name_) {
  // Copies twelve values, so a position that is not null must point to at least that many.
  std::copy_n(position_ ? position_ : kVEKPexIdentityPosition, 12, position);
}

VEKPexComponentImpl::~VEKPexComponentImpl() {
  reference = nullptr;
  // Empties the list without destroying the children, which this component does not own.
  if (children) children->RemoveAll();
}

bool VEKPexComponentImpl::GetName(VEKUnicodeString& out) const {
  name.CopyTo(out);
  return true;
}
bool VEKPexComponentImpl::SetName(const VEKUnicodeString& text) {
  name.Set(text);
  return true;
}
bool VEKPexComponentImpl::GetIdentifier(VEKUnicodeString& out) const {
  // An empty text may have null units, and assign must not be given a null pointer even for a
  // count of 0.
  out.Units().assign(identifier.units ? identifier.units : u"", identifier.count);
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
VEKPexComponentListImpl* VEKPexComponentImpl::Children() {
  if (!children) children.reset(VEKPexNew<VEKPexComponentListImpl>(kFirstChildrenCapacity));
  return children.get();
}
// Does not go through Children(), so that counting leaves a leaf without a list.
int VEKPexComponentImpl::GetChildCount() const { return children ? children->GetCount() : 0; }
bool VEKPexComponentImpl::AddChild(VEKPexComponent* child) {
  // Out of memory throws here, as the list's own growth does (a load fails).
  if (!children) children = std::make_unique<VEKPexComponentListImpl>(kFirstChildrenCapacity);
  return children->Append(child);
}
bool VEKPexComponentImpl::RemoveChild(VEKPexComponent* child) { return children && children->Remove(child); }
// Creates the list if there is none yet, so a leaf gives an empty list and true. False means a
// null out address or no memory for the list.
bool VEKPexComponentImpl::GetChildren(VEKPexComponentList** out) {
  if (!out) return false;
  VEKPexComponentListImpl* list = Children();
  if (!list) return false;
  *out = list;
  return true;
}
