/*
 * Turns a sequence of instance calls into an Exposition element that is not attached to the
 * document here. Start comes first; the first instance then becomes the Root, and later ones
 * become Children kept as numbered records in heldStructure, while their References are DOM
 * elements shared by identifier. Each successful AddAssemblyInstance after the Root needs one
 * EndChild to climb back; parts and coordinate systems need none. Attributes and Reps go to the
 * reference set last, so they must follow the instance they describe. Lookups use hash indexes
 * that are filled as elements are added.
 */
#include "VEKProductStructureBuilder.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMText.hpp>

#include "VEKExportHelpers.h"

using namespace xercesc;

namespace {

const XMLCh kIdentifier[] = u"Identifier";
const XMLCh kName[] = u"Name";
// The first nine numbers are V1 to V9, with ones at indexes 0, 4 and 8, and the last three are T1
// to T3, all zero: no rotation and no shift. Used for assemblies and coordinate systems that come
// without a position.
const double kIdentity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
const char kCoordSysReference[] = "CoordSysReference";

// A new element with "Identifier" and "Name", in this order.
DOMElement* CreateNamed(DOMDocument& document, const XMLCh* tag, const VEKUnicodeString& identifier,
                        const VEKUnicodeString& name) {
  DOMElement* element = document.createElement(tag);
  VEKSetAttribute(element, kIdentifier, identifier);
  VEKSetAttribute(element, kName, name);
  return element;
}

}  // namespace

VEKProductStructureBuilder::VEKProductStructureBuilder(VEKDOMDocumentHandle document_)
    : document(std::move(document_)) {
  // The document is given the address of a member, so this builder must stay where it is for as
  // long as the two are attached.
  VEKAttachHeldContent(document.get(), &heldStructure);
}

VEKProductStructureBuilder::~VEKProductStructureBuilder() {
  // Done in the body because members are destroyed after it; otherwise the document would be left
  // with the address of a destroyed heldStructure.
  VEKDetachHeldContent(document.get(), &heldStructure);
}

HRESULT VEKProductStructureBuilder::Start() {
  // createElement gives an element without a parent, so the new Exposition is not yet in the tree.
  // A caller gets it through GetExposition.
  exposition = document->createElement(u"Exposition");
  VEKSetAttribute(exposition, u"Version", VEKUnicodeString("0.2"));
  structure = document->createElement(u"Structure");
  exposition->appendChild(structure);
  // The cursors are cleared too: left pointing into the previous Exposition,
  // they would hang the next instances or attributes on a product that is no
  // longer exported (or on the one an earlier save wrote), and report success.
  root = nullptr;
  currentNode = kNoNode;
  currentReference = nullptr;
  // The keys of this index are views into referenceIds, so the index is emptied before the texts
  // it points to.
  referencesById.Clear();
  referenceIds.Clear();
  childrenById.Clear();
  attributesByName.Clear();
  repsById.Clear();
  started = 1;
  rootCreated = 0;
  return S_OK;
}

HRESULT VEKProductStructureBuilder::Finish() { return S_OK; }

HRESULT VEKProductStructureBuilder::GetExposition(DOMNode** out) const {
  if (!started) return E_FAIL;
  if (out) *out = exposition;
  return S_OK;
}

DOMElement* VEKProductStructureBuilder::Lookup(const OwnedIndex& index, const DOMNode* owner,
                                               const VEKUnicodeString& key) {
  DOMElement* const* found = index.Find(OwnedProbe{owner, key.Units()});
  return found ? *found : nullptr;
}

void VEKProductStructureBuilder::Note(OwnedIndex& index, const DOMNode* owner,
                                      const VEKUnicodeString& key, DOMElement* element) {
  // The first element noted under a key stays, which keeps the answer equal to the first match in
  // document order. OwnedKey copies the text, so the entry does not depend on the caller's string.
  // The owner is part of the key: the same Name on two References makes two entries.
  if (!index.Find(OwnedProbe{owner, key.Units()})) index.Insert(OwnedKey{owner, key.Units()}, element);
}

int VEKProductStructureBuilder::FindReference(const VEKUnicodeString& identifier,
                                              DOMElement** out) {
  const KnownReference* known = referencesById.Find(identifier.Units());
  if (!known) return 0;
  if (out) *out = known->element;
  return 1;
}

int VEKProductStructureBuilder::FindAttribute(DOMElement* element, const VEKUnicodeString& name,
                                              DOMElement** out) {
  DOMElement* found = Lookup(attributesByName, element, name);
  if (!found) return 0;
  if (out) *out = found;
  return 1;
}

int VEKProductStructureBuilder::FindChild(const VEKUnicodeString& instanceId) const {
  if (currentNode == kNoNode) return kNoNode;
  const int* child = childrenById.Find(ChildKey{currentNode, instanceId.Units()});
  return child ? *child : kNoNode;
}

int VEKProductStructureBuilder::HasChild(const VEKUnicodeString& instanceId) const {
  return FindChild(instanceId) != kNoNode ? 1 : 0;
}

HRESULT VEKProductStructureBuilder::AddProductAttribute(const VEKUnicodeString& name,
                                                        const VEKUnicodeString& value,
                                                        const VEKUnicodeString& type) {
  if (!currentReference) return E_FAIL;
  // Refused before anything is created, so a second attribute of the same name leaves the first
  // value and the tree as they were.
  if (FindAttribute(currentReference, name, nullptr)) return E_FAIL;
  // Its attributes are held in heldStructure and written from there.
  DOMElement* attribute = document->createElement(u"Attribute");
  heldStructure.HoldAttribute(attribute, name, value, type);
  currentReference->appendChild(attribute);
  Note(attributesByName, currentReference, name, attribute);
  return S_OK;
}

// Needs a started Exposition, as structure is used unchecked. It does not set currentNode:
// AddAssemblyInstance does that itself, so a Root made from a part or coordinate system takes no
// Children and later instances get E_FAIL.
DOMElement* VEKProductStructureBuilder::CreateRoot(const VEKUnicodeString& instanceId,
                                                   const VEKUnicodeString& instanceName) {
  root = CreateNamed(*document, u"Root", instanceId, instanceName);
  structure->appendChild(root);
  rootCreated = 1;
  currentReference = root;
  return root;
}

int VEKProductStructureBuilder::AddChild(const VEKUnicodeString& instanceId,
                                         const VEKUnicodeString& instanceName,
                                         const double* position,
                                         const VEKUnicodeString* referenceId) {
  const int child = heldStructure.AddInstance(root, currentNode, instanceId, instanceName);
  if (position) heldStructure.SetPosition(child, position);
  if (referenceId) heldStructure.SetRefLink(child, *referenceId);
  // Absent: the callers add a Child only after FindChild found none.
  childrenById.Insert(ChildKey{currentNode, heldStructure.IdentifierOf(child)}, child);
  return child;
}

void VEKProductStructureBuilder::EnsureReference(const VEKUnicodeString& identifier,
                                                 const VEKUnicodeString& name,
                                                 const VEKUnicodeString& shapePath) {
  KnownReference* known = referencesById.Find(identifier.Units());
  if (!known) {
    // Its attributes are held in heldStructure and written from there.
    DOMElement* reference = document->createElement(u"Reference");
    heldStructure.HoldReference(reference, identifier, name);
    structure->appendChild(reference);
    // The index stores a view as its key, so the identifier is first copied into referenceIds. The
    // empty repPath makes the first non-empty shape path go through the Rep search.
    known = &referencesById.Insert(referenceIds.Keep(identifier.Units()), KnownReference{reference, {}});
  }
  DOMElement* reference = known->element;
  // Skips the search when the path equals the last one. For paths A, A, B, A the first A adds a
  // Rep, the second is skipped here, B adds one, and the last A is searched for, found and not
  // added again.
  if (!shapePath.IsEmpty() && shapePath.Units() != known->repPath) {
    VEKUnicodeString repId = VEKUnicodeString("Rep_id_") + shapePath;
    if (!FindRep(reference, repId, nullptr)) {
      VEKUnicodeString shapeId;
      VEKUnicodeString shapeType;
      VEKUnicodeString levelName;
      ClassifyShapeFile(shapePath, shapeId, shapeType, levelName);
      AppendRep(reference, repId, levelName, shapeId, shapeType);
    }
    known->repPath = shapePath.Units();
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
      // Checked before EnsureReference, so that a refused call leaves no stray Reference behind.
      if (currentNode == kNoNode) return E_FAIL;
      EnsureReference(referenceId, referenceId, shapePath ? *shapePath : VEKUnicodeString());
      currentNode = AddChild(instanceId, instanceName, position ? position : kIdentity, &referenceId);
    }
  } else {
    CreateRoot(instanceId, instanceName);
    currentNode = kRootNode;
    // Must follow CreateRoot, which makes the Root the currentReference that receives this Rep.
    // The position and referenceId of the Root are not used.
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
        EnsureReference(referenceId, referenceId, shapePath ? *shapePath : VEKUnicodeString());
      // Unlike an assembly, a part without a position passes the null on and gets no Position at
      // all. The returned number is dropped because a part does not become currentNode.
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
  // Every coordinate system shares this one Reference; the empty shape path keeps it without a
  // Rep.
  EnsureReference(reference, reference, VEKUnicodeString());
  AddChild(instanceId, instanceName, position ? position : kIdentity, &reference);
  return S_OK;
}

HRESULT VEKProductStructureBuilder::EndChild() {
  if (currentNode < 0) return E_FAIL;  // no Child: none at all, or the Root
  // With A below the Root and B below A, closing from B gives A, then the Root; a third call
  // fails.
  currentNode = heldStructure.ParentOf(currentNode);
  return S_OK;
}
