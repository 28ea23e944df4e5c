/*
 * Turns a flat sequence of instance calls into a product tree. The DOM receives just the
 * Exposition and Structure elements here; what lies below them goes to heldStructure, which hands
 * back integer handles that the cursors and indexes store. Before something is added, an index is
 * asked whether it exists under that owner or parent, so an element and its index entry must be
 * added together. Index keys are views into text stores kept beside them, and both are emptied
 * together. Start has to come first, and the first instance after it fixes the Root.
 */
#include "VEKProductStructureBuilder.h"

#include <xercesc/dom/DOMDocument.hpp>

#include "VEKExportHelpers.h"

using namespace xercesc;

namespace {

// Unit axes in the first nine values, zero translation in the last three.
const double kIdentity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
const char kCoordSysReference[] = "CoordSysReference";
// The shape path of an instance without one: an lvalue like the given ones,
// so that choosing between them copies neither.
const VEKUnicodeString kNoShapePath;

}  // namespace

VEKProductStructureBuilder::VEKProductStructureBuilder(VEKDOMDocumentHandle document_)
    : document(std::move(document_)) {
  // The document is given the address of a member, so this object must stay where it is until the
  // destructor detaches it. The member document is used because the parameter has been moved from.
  VEKAttachHeldContent(document.get(), &heldStructure);
}

VEKProductStructureBuilder::~VEKProductStructureBuilder() {
  // Runs before the members are destroyed, so the document and heldStructure both still exist
  // while the link is undone.
  VEKDetachHeldContent(document.get(), &heldStructure);
}

HRESULT VEKProductStructureBuilder::Start() {
  exposition = document->createElement(u"Exposition");
  VEKSetAttribute(exposition, u"Version", VEKUnicodeString("0.2"));
  structure = document->createElement(u"Structure");
  exposition->appendChild(structure);
  // The cursors are cleared too: left pointing into the previous Exposition,
  // they would hang the next instances or attributes on a product that is no
  // longer exported (or on the one an earlier save wrote), and report success.
  root = kNoOwner;
  currentNode = kNoNode;
  currentReference = kNoOwner;
  // Indexes and text stores go together, since the keys are views into the stores. referencesById
  // also depends on ownedTexts, through repPath.
  referencesById.Clear();
  referenceIds.Clear();
  childrenById.Clear();
  childIds.Clear();
  attributesByName.Clear();
  repsById.Clear();
  ownedTexts.Clear();
  started = 1;
  rootCreated = 0;
  return S_OK;
}

// The tree is complete after each call, so nothing is left to do. started stays set, and
// GetExposition works afterwards.
HRESULT VEKProductStructureBuilder::Finish() { return S_OK; }

HRESULT VEKProductStructureBuilder::GetExposition(DOMNode** out) const {
  if (!started) return E_FAIL;
  if (out) *out = exposition;
  return S_OK;
}

const VEKProductStructureBuilder::Owned* VEKProductStructureBuilder::Lookup(
    const OwnedIndex& index, int owner, const VEKUnicodeString& key) {
  return index.Find(OwnedKey{owner, key.Units()});
}

const VEKProductStructureBuilder::Owned& VEKProductStructureBuilder::Note(
    OwnedIndex& index, int owner, const VEKUnicodeString& key, int element) {
  // An existing entry wins and its text is not stored a second time.
  if (const Owned* found = index.Find(OwnedKey{owner, key.Units()})) return *found;
  // The index holds a view, and the caller's string may be a local such as repId in
  // EnsureReference, so the text is put in ownedTexts first.
  const std::u16string_view kept = ownedTexts.Keep(key.Units());
  return index.Insert(OwnedKey{owner, kept}, Owned{element, kept});
}

int VEKProductStructureBuilder::FindChild(const VEKUnicodeString& instanceId) const {
  if (currentNode == kNoNode) return kNoNode;
  // The parent is part of the key: "Bolt.1" under two different assemblies is two Children.
  const int* child = childrenById.Find(ChildKey{currentNode, instanceId.Units()});
  return child ? *child : kNoNode;
}

int VEKProductStructureBuilder::HasChild(const VEKUnicodeString& instanceId) const {
  return FindChild(instanceId) != kNoNode ? 1 : 0;
}

HRESULT VEKProductStructureBuilder::AddProductAttribute(const VEKUnicodeString& name,
                                                        const VEKUnicodeString& value,
                                                        const VEKUnicodeString& type) {
  if (currentReference == kNoOwner) return E_FAIL;
  if (Lookup(attributesByName, currentReference, name)) return E_FAIL;
  heldStructure.AddAttribute(currentReference, name, value, type);
  // The 0 is a placeholder: attributes are looked up for their presence, and the element number is
  // not read back.
  Note(attributesByName, currentReference, name, 0);
  return S_OK;
}

// Leaves currentNode alone. An assembly sets it to kRootNode afterwards; with a part or coordinate
// system as Root it stays kNoNode, and no Child can be added.
void VEKProductStructureBuilder::CreateRoot(const VEKUnicodeString& instanceId,
                                            const VEKUnicodeString& instanceName) {
  root = heldStructure.AddRoot(structure, instanceId, instanceName);
  rootCreated = 1;
  currentReference = root;
}

int VEKProductStructureBuilder::AddChild(const VEKUnicodeString& instanceId,
                                         const VEKUnicodeString& instanceName,
                                         const double* position,
                                         const VEKUnicodeString* referenceId) {
  const int child = heldStructure.AddInstance(root, currentNode, instanceId, instanceName);
  if (position) heldStructure.SetPosition(child, position);
  if (referenceId) heldStructure.SetRefLink(child, *referenceId);
  // Absent: the callers add a Child only after FindChild found none.
  childrenById.Insert(ChildKey{currentNode, childIds.Keep(instanceId.Units())}, child);
  return child;
}

// Instances with the same identifier share one Reference, and name is used only when it is made.
// The Reference becomes current even if nothing new was added.
void VEKProductStructureBuilder::EnsureReference(const VEKUnicodeString& identifier,
                                                 const VEKUnicodeString& name,
                                                 const VEKUnicodeString& shapePath) {
  KnownReference* known = referencesById.Find(identifier.Units());
  if (!known) {
    const int reference = heldStructure.AddReference(structure, identifier, name);
    known = &referencesById.Insert(referenceIds.Keep(identifier.Units()), KnownReference{reference, {}});
  }
  const int reference = known->owner;
  // Skips the search when the file is the one named last. For files a, b, a the third call misses
  // this shortcut, but Lookup finds the Rep of a and no second one is made.
  if (!shapePath.IsEmpty() && shapePath.Units() != known->repPath) {
    VEKUnicodeString repId = VEKUnicodeString(std::u16string(kRepPrefix)) + shapePath;
    const Owned* rep = Lookup(repsById, reference, repId);
    if (!rep) {
      VEKUnicodeString shapeId;
      VEKUnicodeString shapeType;
      VEKUnicodeString levelName;
      ClassifyShapeFile(shapePath, shapeId, shapeType, levelName);
      rep = &AppendRep(reference, repId, levelName, shapeId, shapeType);
    }
    // Cuts the seven units of "Rep_id_" off the stored key: "Rep_id_/p/a.stp" gives "/p/a.stp".
    // The view is taken from the key because shapePath belongs to the caller.
    known->repPath = rep->key.substr(std::char_traits<char16_t>::length(kRepPrefix));
  }
  currentReference = reference;
}

HRESULT VEKProductStructureBuilder::AddAssemblyInstance(const VEKUnicodeString& instanceId,
                                                        const VEKUnicodeString& instanceName,
                                                        const double* position,
                                                        const VEKUnicodeString& referenceId,
                                                        int* alreadyExported,
                                                        const VEKUnicodeString* shapePath) {
  if (!started) return E_FAIL;
  if (rootCreated) {
    if (referenceId.IsEmpty()) return E_FAIL;
    const int existing = FindChild(instanceId);
    if (existing != kNoNode) {
      // A repeated instance adds nothing, but its instances go inside the
      // existing Child, so that the EndAssembly that closes it climbs back to
      // this parent and not one level too far.
      currentNode = existing;
    } else {
      // Tested before EnsureReference, so that a refused instance leaves no Reference behind.
      if (currentNode == kNoNode) return E_FAIL;
      EnsureReference(referenceId, referenceId, shapePath ? *shapePath : kNoShapePath);
      currentNode = AddChild(instanceId, instanceName, position ? position : kIdentity, &referenceId);
    }
  } else {
    CreateRoot(instanceId, instanceName);
    currentNode = kRootNode;
    // Must follow CreateRoot, which made the Root the current reference that the Rep is hung on.
    // Position and reference identifier are not used for a Root.
    if (shapePath && !shapePath->IsEmpty()) AddRepresentation(*shapePath);
  }
  if (alreadyExported) *alreadyExported = 0;
  return S_OK;
}

HRESULT VEKProductStructureBuilder::AddPartInstance(const VEKUnicodeString& instanceId,
                                                    const VEKUnicodeString& instanceName,
                                                    const double* position,
                                                    const VEKUnicodeString& referenceId,
                                                    int* alreadyExported,
                                                    const VEKUnicodeString* shapePath) {
  if (!started) return E_FAIL;
  if (rootCreated) {
    if (!HasChild(instanceId)) {
      if (currentNode == kNoNode) return E_FAIL;
      const bool hasReference = !referenceId.IsEmpty();
      if (hasReference)
        EnsureReference(referenceId, referenceId, shapePath ? *shapePath : kNoShapePath);
      // Without a reference identifier currentReference does not move, so later attributes still
      // go to the previous one. A null position writes no Position, unlike for assemblies and
      // coordinate systems.
      AddChild(instanceId, instanceName, position, hasReference ? &referenceId : nullptr);
    }
  } else {
    CreateRoot(instanceId, instanceName);
    if (shapePath && !shapePath->IsEmpty()) AddRepresentation(*shapePath);
  }
  if (alreadyExported) *alreadyExported = 0;
  return S_OK;
}

HRESULT VEKProductStructureBuilder::AddCoordinateSystem(const VEKUnicodeString& instanceId,
                                                        const VEKUnicodeString& instanceName,
                                                        const double* position) {
  if (!started) return E_FAIL;
  if (!rootCreated) {
    CreateRoot(instanceId, instanceName);
    return S_OK;
  }
  if (HasChild(instanceId)) return S_OK;
  if (currentNode == kNoNode) return E_FAIL;
  const VEKUnicodeString reference(kCoordSysReference);
  // Two coordinate systems give two Children but one Reference, which the second call finds again.
  EnsureReference(reference, reference, kNoShapePath);
  AddChild(instanceId, instanceName, position ? position : kIdentity, &reference);
  return S_OK;
}

HRESULT VEKProductStructureBuilder::EndChild() {
  if (currentNode < 0) return E_FAIL;  // no Child: none at all, or the Root
  // With Root, A and B nested and the cursor on B, the first call moves to A, the second to the
  // Root, and a third fails.
  currentNode = heldStructure.ParentOf(currentNode);
  return S_OK;
}
