// VEKXmlRecordArena: the memory of the records that one VEKXmlServer builds.
//
// A loaded tree is a component record, a position and a part number per
// instance and a document with its attributes per storage file: millions of
// small blocks, made once and all destroyed together with the server. The
// arena lays them one after another in large blocks, without an allocator
// header or rounding for each, and frees them in one sweep: the records then
// take a third less memory beside the loader's model at the end of a load
// (with the attribute names and types held once), and the server's teardown
// returns its blocks instead of freeing each record and text.
//
// Records made here, with their texts, positions and pointer arrays, are
// never destroyed one by one (their destructors would free arena memory):
// they go with the arena's blocks. Only the server makes records here, only
// through this class, and it never sets a field of one again: their arrays
// grow here too, in the records' steps of 10 entries, the outgrown array
// left unused in its block (children are reserved from the model's count, so
// it is a document's attributes past 10 and the root's children over later
// loads that outgrow one).
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "VEKBlockSource.h"
#include "VEKHostTypes.h"
#include "VEKXmlAttribute.h"
#include "VEKXmlComponent.h"
#include "VEKXmlDocument.h"

class VEKXmlRecordArena {
 public:
  // Its blocks, and so every record made here, are freed when it goes.
  VEKXmlRecordArena() = default;
  VEKXmlRecordArena(const VEKXmlRecordArena&) = delete;
  VEKXmlRecordArena& operator=(const VEKXmlRecordArena&) = delete;

  // A component without children, part number, position or document; null
  // when no memory is left.
  VEKXmlComponent* NewComponent();
  // Makes room for count children in all (see VEKXmlRecordArrays.h for the
  // steps); false when no memory is left, nothing changed.
  bool ReserveChildren(VEKXmlComponent& parent, int count);
  // As VEKXmlComponent::AddChild of an empty component: appended to parent's
  // children and returned. No memory to grow the array: null, nothing
  // changed; no memory for the component: a null entry stored, null returned.
  VEKXmlComponent* AddChild(VEKXmlComponent& parent);
  // Sets a new component's part number (none for an empty text) and
  // position (none when no memory is left) and its document (may be null).
  void Fill(VEKXmlComponent& component, const std::u16string& partNumber, const double* position,
            VEKXmlDocument* document);
  // A document with that storage name (none for an empty text); null when
  // no memory is left.
  VEKXmlDocument* NewDocument(const std::u16string& storageName);
  // As VEKXmlDocument::AddAttribute with texts that are never null: an empty
  // text leaves its field null. No memory to grow the array: 0x80004005,
  // nothing changed; no memory for the attribute: a null entry, 0.
  HRESULT AddAttribute(VEKXmlDocument& document, const std::u16string& name,
                       const std::u16string& value, const std::u16string& type);

 private:
  // bytes of memory aligned for any record field; null when none is left.
  void* Allocate(size_t bytes);
  // A null-terminated copy of text; null for an empty text or no memory.
  unsigned short* Text(const std::u16string& text);
  // Text for a field that many records hold alike (attribute names and
  // types): one copy for all of them while the table of such texts has
  // room, else a copy of its own. The records never change or free a text,
  // so sharing one cannot be seen.
  unsigned short* SharedText(const std::u16string& text);
  // Grows array (count entries in use, capacity reserved) to hold entries
  // entries, in steps of 10; false when no memory is left, nothing changed.
  template <class T>
  bool Reserve(T**& array, int count, int& capacity, int entries);

  std::unordered_map<std::u16string, unsigned short*> shared;
  VEKBlockSource blocks{VEKOrdinaryMemory::Mapped};
  char* next = nullptr;
  size_t left = 0;
};
