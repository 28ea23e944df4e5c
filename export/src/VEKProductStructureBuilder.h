// The product-structure builder: turns the host's product-structure walk into
// the detached "Exposition" subtree of the export document. "Structure" holds
// the "Root" (the top product) with its nested "Child" instances, each with a
// "Position" and a "RefLink", and the flat list of "Reference" elements; the
// Root and the References carry "Attribute" and "Rep"/"Shape" elements.
//
// Two cursors: currentNode receives the next Child (an assembly instance moves
// it down, EndChild back up); currentReference receives attributes and
// representations (the Root, then the Reference of the last instance).
// Everything below the "Structure" is held in heldStructure, not in the DOM,
// and the Root's Children are written after its Attributes and Reps:
// currentReference leaves the Root for good with the first Child, to which
// the export component always gives a Reference.
//
// Elements are only ever appended and their identifying texts never change;
// every element the searches look for is made here, below the element that
// is searched. The indexes therefore give exactly the first match in
// document order that a walk would give.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include "VEKDOMHelpers.h"
#include "VEKFlatIndex.h"
#include "VEKTextBlocks.h"
#include "VEKHeldProductStructure.h"
#include "VEKHostTypes.h"
#include "VEKUnicodeString.h"

class VEKProductStructureBuilder {
 public:
  explicit VEKProductStructureBuilder(VEKDOMDocumentHandle document);
  virtual ~VEKProductStructureBuilder();
  VEKProductStructureBuilder(const VEKProductStructureBuilder&) = delete;
  VEKProductStructureBuilder& operator=(const VEKProductStructureBuilder&) = delete;

  // Starts a new, empty Exposition; the previous one and the cursors into it
  // are dropped, so until the next Root nothing can be added. 0.
  HRESULT Start();
  HRESULT Finish();
  // The Exposition of the latest Start; E_FAIL when none was started.
  HRESULT GetExposition(xercesc::DOMNode** out) const;

  // An "Attribute" on currentReference; E_FAIL when there is none or when one
  // of that name is already below it.
  HRESULT AddProductAttribute(const VEKUnicodeString& name, const VEKUnicodeString& value,
                              const VEKUnicodeString& type);
  // The first instance becomes the Root; later ones are Children of
  // currentNode. An assembly instance descends into its new Child. A repeated
  // identifier under the same parent adds nothing (an assembly instance
  // descends into the existing Child). alreadyExported (may be
  // null) is set to 0. E_FAIL, nothing changed, when no Exposition was
  // started, for an empty reference identifier after the Root, or when a
  // Child would be appended while currentNode is unset.
  HRESULT AddAssemblyInstance(const VEKUnicodeString& instanceId,
                              const VEKUnicodeString& instanceName, const double* position,
                              const VEKUnicodeString& referenceId, int* alreadyExported,
                              const VEKUnicodeString* shapePath);
  // As AddAssemblyInstance without the descent; an empty reference
  // identifier is accepted (no Reference, no RefLink).
  HRESULT AddPartInstance(const VEKUnicodeString& instanceId, const VEKUnicodeString& instanceName,
                          const double* position, const VEKUnicodeString& referenceId,
                          int* alreadyExported, const VEKUnicodeString* shapePath);
  // A coordinate system instance of the shared "CoordSysReference".
  HRESULT AddCoordinateSystem(const VEKUnicodeString& instanceId,
                              const VEKUnicodeString& instanceName, const double* position);
  // Moves currentNode up from a Child; E_FAIL at the Root or without one.
  HRESULT EndChild();

  // The Root of the current Structure, made the current reference.
  void CreateRoot(const VEKUnicodeString& instanceId, const VEKUnicodeString& instanceName);
  // 1 when currentNode has a direct Child with this Identifier.
  int HasChild(const VEKUnicodeString& instanceId) const;
  // Finds or makes the Reference, gives it a Rep for a non-empty shape path
  // and makes it currentReference.
  void EnsureReference(const VEKUnicodeString& identifier, const VEKUnicodeString& name,
                       const VEKUnicodeString& shapePath);

  // Representations. The level name follows the file's extension; a file
  // without one leaves type and level as the caller set them.
  static void ClassifyShapeFile(const VEKUnicodeString& path, VEKUnicodeString& shapeId,
                                VEKUnicodeString& shapeType, VEKUnicodeString& levelName);
  // A Rep for path on currentReference (one per path); E_FAIL without one.
  HRESULT AddRepresentation(const VEKUnicodeString& path);
  // A Rep's identifier is this and its file's path.
  static constexpr char16_t kRepPrefix[] = u"Rep_id_";

 private:
  // An element below an owner (the Root or a Reference, as held) by a text
  // of it (an Attribute by its Name, a Rep by its Identifier).
  struct OwnedKey {
    int owner;
    std::u16string_view text;  // in ownedTexts
    bool operator==(const OwnedKey& k) const { return owner == k.owner && text == k.text; }
  };
  // The owner's number mixed in: the same few names (every Reference's
  // "Attr0") under owners numbered one after the other must not give
  // neighbouring hashes, whose runs a linear probe would walk.
  struct OwnedKeyHash {
    size_t operator()(const OwnedKey& k) const {
      uint64_t h = static_cast<uint64_t>(static_cast<uint32_t>(k.owner)) + 1;
      h *= 0x9e3779b97f4a7c15ULL;
      h ^= h >> 29;
      return VEKTextHash()(k.text) ^ static_cast<size_t>(h);
    }
  };
  // Owner and text -> the held Attribute or Rep, and the key as kept.
  struct Owned {
    int element;
    std::u16string_view key;
  };
  using OwnedIndex = VEKFlatIndex<OwnedKey, Owned, OwnedKeyHash>;
  // currentReference when there is none.
  static constexpr int kNoOwner = -1;
  // currentNode when there is none, and for the Root.
  static constexpr int kNoNode = -2;
  static constexpr int kRootNode = VEKHeldProductStructure::kRoot;
  // A Child instance of a parent (kRootNode or a Child) by its identifier.
  struct ChildKey {
    int parent;
    std::u16string_view identifier;  // all of its units
    bool operator==(const ChildKey& o) const {
      return parent == o.parent && identifier == o.identifier;
    }
  };
  struct ChildKeyHash {
    size_t operator()(const ChildKey& k) const {
      return VEKTextHash()(k.identifier) * 31 + static_cast<size_t>(k.parent);
    }
  };
  // The direct Child of currentNode with this identifier, or kNoNode.
  int FindChild(const VEKUnicodeString& instanceId) const;
  // A new Child of currentNode with "Identifier" and "Name", a "Position"
  // with "V1".."V9", "T1".."T3" holding m[0..11] ("%.15f") when position is
  // given, and a "RefLink" when referenceId is; returns it.
  int AddChild(const VEKUnicodeString& instanceId, const VEKUnicodeString& instanceName,
               const double* position, const VEKUnicodeString* referenceId);
  // The held element below owner by key, null when none.
  static const Owned* Lookup(const OwnedIndex& index, int owner, const VEKUnicodeString& key);
  // Notes element below owner by key, unless one is noted already; the
  // entry of key.
  const Owned& Note(OwnedIndex& index, int owner, const VEKUnicodeString& key, int element);
  // A Rep below owner; its entry in repsById.
  const Owned& AppendRep(int owner, const VEKUnicodeString& identifier,
                         const VEKUnicodeString& name, const VEKUnicodeString& shapeId,
                         const VEKUnicodeString& shapeType);

  int started = 0;
  VEKDOMDocumentHandle document;
  xercesc::DOMElement* exposition = nullptr;
  xercesc::DOMElement* structure = nullptr;
  // The held Root, kNoOwner before it is made.
  int root = kNoOwner;
  // kNoNode, kRootNode or a Child held in heldStructure.
  int currentNode = kNoNode;
  // kNoOwner, the Root or a Reference held in heldStructure.
  int currentReference = kNoOwner;
  int rootCreated = 0;

  // Reference Identifier -> Reference of the current Structure, with the
  // shape path of the Rep that its last instance named (one is below it; the
  // path is a view of that Rep's key): instances of a Reference mostly name
  // the same file, and need not look for its Rep again.
  struct KnownReference {
    int owner;
    std::u16string_view repPath;
  };
  VEKFlatIndex<std::u16string_view, KnownReference, VEKTextHash> referencesById;
  VEKTextBlocks referenceIds;  // the keys of referencesById
  // Parent and identifier -> Child, for the direct children of the Root and
  // of every Child (the identifiers, all of their units, in childIds). Per
  // owner:
  // Attribute Name -> Attribute, Rep Identifier -> Rep (the keys in
  // ownedTexts). Emptied by a new Start, which leaves nothing pointing into
  // the earlier Exposition.
  VEKFlatIndex<ChildKey, int, ChildKeyHash> childrenById;
  VEKTextBlocks childIds;
  OwnedIndex attributesByName;
  OwnedIndex repsById;
  VEKTextBlocks ownedTexts;
  // What every Structure of this builder holds (an earlier Exposition may
  // still be in the document and be saved again).
  VEKHeldProductStructure heldStructure;
};
