// VEKXmlServerTables: what the server keeps from load to load to find a
// storage name's document and to give a document each reference's
// attributes once. Each is looked up once per reference of a file (some
// hundred thousand at a million instances), so both are flat tables probed
// in place, in memory offered as huge pages, not node-based containers whose
// every lookup chases a node and its text through the whole heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "VEKHugePages.h"
#include "VEKXmlDocument.h"

class VEKXmlServerTables {
 public:
  // The document registered for storage name name (of hash hash), or null.
  VEKXmlDocument* FindDocument(const std::u16string& name, size_t hash) const;
  // Registers doc for its storage name (of hash hash), which no registered
  // document has. May throw std::bad_alloc, and then nothing changed.
  void AddDocument(VEKXmlDocument* doc, size_t hash);
  // True, and the pair noted, when the reference of that identifier had not
  // given doc its attributes yet. May throw std::bad_alloc, and then nothing
  // changed.
  bool FirstAttributes(const std::u16string& identifier, const VEKXmlDocument* doc);

  static size_t Hash(const std::u16string& text) { return std::hash<std::u16string>()(text); }

 private:
  struct DocumentSlot {
    size_t hash = 0;
    VEKXmlDocument* doc = nullptr;  // null: empty
  };
  struct AttributedSlot {
    size_t hash = 0;
    const VEKXmlDocument* doc = nullptr;  // null: empty
    size_t at = 0;                        // the identifier's start in identifiers
    size_t length = 0;                    // and its length
  };
  template <class Slot>
  using Slots = std::vector<Slot, VEKHugePageAllocator<Slot>>;

  // The slot of the entry that equal accepts among those of hash hash, or
  // the empty one where such an entry goes. slots is not empty.
  template <class Slot, class Equal>
  static size_t SlotOf(const Slots<Slot>& slots, size_t hash, Equal equal);
  // Puts entry (not empty) in the first empty slot from its hash on.
  template <class Slot>
  static void Place(Slots<Slot>& slots, const Slot& entry);
  // Doubles slots (at least 1024) when one more entry would fill more than
  // half; then rehashes its entries.
  template <class Slot>
  static void MakeRoom(Slots<Slot>& slots, size_t used);

  Slots<DocumentSlot> documents;
  size_t documentCount = 0;
  Slots<AttributedSlot> attributed;
  size_t attributedCount = 0;
  std::u16string identifiers;  // the noted identifiers, one after another
};
