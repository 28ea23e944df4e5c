/*
 * Builds, copies and destroys trees of components, each owning its children, instance attributes,
 * part number and position but only pointing to its document. Copying fills an empty component
 * with its own fields first and then works through the descendants with an explicit list;
 * destruction uses the same kind of list. Assignment is a full copy followed by a swap. Running
 * out of memory can leave null entries or a shortened copy, so walkers must test child pointers.
 */
#include "VEKXmlComponent.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "VEKXmlRecordArrays.h"

namespace {

constexpr int kPositionValues = 12;
// Entries 0, 4 and 8 are the ones of the rotation diagonal; entries 9 to 11 are a zero
// translation.
constexpr double kIdentityPosition[kPositionValues] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0,
                                                       0.0, 0.0, 1.0, 0.0, 0.0, 0.0};

double* CopyPosition(const double* values) {
  double* copy = new (std::nothrow) double[kPositionValues];
  if (copy) std::memcpy(copy, values, sizeof(double) * kPositionValues);
  return copy;
}

}  // namespace

HRESULT VEKXmlComponent::GetChildren(VEKXmlComponent**& array, int& count) const {
  return vekxml::HandOut(children, childCount, array, count);
}

HRESULT VEKXmlComponent::GetInstAttributes(VEKXmlAttribute**& array, int& count) const {
  return vekxml::HandOut(instAttributes, instAttributeCount, array, count);
}

HRESULT VEKXmlComponent::GetPartNumber(unsigned short*& out) const {
  return vekxml::HandOut(partNumber, out);
}

HRESULT VEKXmlComponent::GetPosition(double*& out) const { return vekxml::HandOut(position, out); }

HRESULT VEKXmlComponent::GetDocument(VEKXmlDocument*& out) const {
  return vekxml::HandOut(document, out);
}

VEKXmlComponent::VEKXmlComponent() : position(CopyPosition(kIdentityPosition)) {}

VEKXmlComponent::VEKXmlComponent(NoPosition) {}

// Starts from the constructor without a position because CopyOwnFields overwrites pointers without
// freeing them. The default constructor's identity array would leak, or would wrongly remain when
// source has no position.
VEKXmlComponent::VEKXmlComponent(const VEKXmlComponent& source) : VEKXmlComponent(NoPosition{}) {
  CopyOwnFields(source);
  CopyChildrenOf(source);
}

VEKXmlComponent& VEKXmlComponent::operator=(const VEKXmlComponent& source) {
  if (this != &source) {
    // Copy first: source may be a part of this tree.
    VEKXmlComponent copy(source);
    // The temporary now owns the old tree and destroys it on leaving the block, after source has
    // been read.
    Swap(copy);
  }
  return *this;
}

VEKXmlComponent::~VEKXmlComponent() {
  DestroyChildren();
  VEKXmlAttribute::DestroyArray(instAttributes, instAttributeCount, instAttributeCapacity);
  delete[] partNumber;
  delete[] position;
}

HRESULT VEKXmlComponent::SetPartNumber(const unsigned short* text) {
  return vekxml::SetText(partNumber, text);
}

HRESULT VEKXmlComponent::SetPosition(const double* values) {
  if (!values) return E_FAIL;
  delete[] position;
  position = CopyPosition(values);
  return position ? S_OK : E_FAIL;
}

HRESULT VEKXmlComponent::SetDocument(VEKXmlDocument* doc) {
  if (!doc) return E_FAIL;
  document = doc;
  return S_OK;
}

VEKXmlComponent* VEKXmlComponent::AddChild(const VEKXmlComponent* child) {
  if (!child) return nullptr;
  if (!vekxml::MakeRoom(children, childCount, childCapacity)) return nullptr;
  VEKXmlComponent* copy = new (std::nothrow) VEKXmlComponent(*child);
  // The count rises only after the copy is complete. If child is this component or one of its
  // ancestors, the copy therefore sees the children as they were before the call and doesn't
  // include itself.
  children[childCount++] = copy;
  return copy;
}

HRESULT VEKXmlComponent::AddInstAttribute(const unsigned short* name, const unsigned short* value,
                                          const unsigned short* type) {
  return VEKXmlAttribute::AppendTo(instAttributes, instAttributeCount, instAttributeCapacity, name,
                                   value, type);
}

// Expects a target whose part number, position and attributes are still empty. Null attribute
// entries are skipped, and AppendTo refuses those without a name or value, so the copy can hold
// fewer attributes than source.
void VEKXmlComponent::CopyOwnFields(const VEKXmlComponent& source) {
  document = source.document;
  partNumber = vekxml::CopyText(source.partNumber);
  if (source.position) position = CopyPosition(source.position);
  for (int i = 0; i < source.instAttributeCount; ++i) {
    const VEKXmlAttribute* a = source.instAttributes[i];
    if (a) AddInstAttribute(a->name, a->value, a->type);
  }
}

void VEKXmlComponent::CopyChildrenOf(const VEKXmlComponent& source) {
  // Pairs (original, copy) whose children are still to be copied; a list
  // instead of recursion, so that any depth fits.
  std::vector<std::pair<const VEKXmlComponent*, VEKXmlComponent*>> pending;
  try {
    pending.emplace_back(&source, this);
    while (!pending.empty()) {
      const VEKXmlComponent* from = pending.back().first;
      VEKXmlComponent* to = pending.back().second;
      // Both pointers are taken out before the pop, since later additions may reuse or move the
      // list's storage. Taking the last pair first changes only the order in which subtrees are
      // visited; siblings keep their order.
      pending.pop_back();
      for (int i = 0; i < from->childCount; ++i) {
        const VEKXmlComponent* child = from->children[i];
        if (!child) continue;
        // Without room, the remaining children of this parent are left out, but pairs already
        // pending are still processed.
        if (!vekxml::MakeRoom(to->children, to->childCount, to->childCapacity)) break;
        VEKXmlComponent* copy = new (std::nothrow) VEKXmlComponent(NoPosition{});
        // A failed allocation keeps its slot as a null entry, whereas a null child in the original
        // was skipped above and takes no slot.
        to->children[to->childCount++] = copy;
        if (!copy) continue;
        copy->CopyOwnFields(*child);
        if (child->childCount > 0) pending.emplace_back(child, copy);
      }
    }
  } catch (const std::bad_alloc&) {
    // No memory for the list: the copy keeps what was copied so far.
  }
}

void VEKXmlComponent::DestroyChildren() {
  // Detached components whose subtrees are still to be destroyed; a list
  // instead of recursion, so that any depth fits.
  std::vector<VEKXmlComponent*> pending;
  auto detachChildren = [&pending](VEKXmlComponent& c) {
    for (int i = 0; i < c.childCount; ++i) {
      VEKXmlComponent* child = c.children[i];
      if (!child) continue;
      try {
        pending.push_back(child);
      } catch (const std::bad_alloc&) {
        delete child;  // no memory for the list: its own destructor walks its subtree
      }
    }
    std::free(static_cast<void*>(c.children));
    c.children = nullptr;
    c.childCount = 0;
    c.childCapacity = 0;
  };
  detachChildren(*this);
  while (!pending.empty()) {
    VEKXmlComponent* c = pending.back();
    pending.pop_back();
    // Children must be detached before the delete, so that the destructor's own call to
    // DestroyChildren finds none and doesn't recurse. For a chain A, B, C below this component, A
    // is popped, B is listed, A is deleted, and then B and C follow in the same way.
    detachChildren(*c);
    delete c;
  }
}

// Exchanges every data member, so a field added to the class must be added here too, or assignment
// would lose it.
void VEKXmlComponent::Swap(VEKXmlComponent& other) noexcept {
  std::swap(childCount, other.childCount);
  std::swap(childCapacity, other.childCapacity);
  std::swap(instAttributeCount, other.instAttributeCount);
  std::swap(instAttributeCapacity, other.instAttributeCapacity);
  std::swap(children, other.children);
  std::swap(instAttributes, other.instAttributes);
  std::swap(partNumber, other.partNumber);
  std::swap(document, other.document);
  std::swap(position, other.position);
}
