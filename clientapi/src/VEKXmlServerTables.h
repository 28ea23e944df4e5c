// VEKXmlServerTables: what the server keeps from load to load to find a
// storage name's document and to give a document each reference's
// attributes once. Each is looked up once per reference of a file (some
// hundred thousand at a million instances), so both are probe tables in
// memory offered as huge pages, not node-based containers whose every lookup
// chases a node and its text through the whole heap.
#pragma once

#include <cstddef>
#include <string>

#include "VEKHugePages.h"
#include "VEKProbeTable.h"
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

  static size_t Hash(const std::u16string& text) { return VEKTextHash()(text); }

 private:
  struct DocumentSlot {
    size_t hash;
    VEKXmlDocument* doc;  // null: empty
    bool Empty() const { return !doc; }
    size_t Hash() const { return hash; }
  };
  struct AttributedSlot {
    size_t hash;
    const VEKXmlDocument* doc;  // null: empty
    size_t at;                  // the identifier's start in identifiers
    size_t length;              // and its length
    bool Empty() const { return !doc; }
    size_t Hash() const { return hash; }
  };
  template <class Slot>
  using Table = VEKProbeTable<Slot, VEKHugePageAllocator<Slot>>;
  static constexpr size_t kFirstSlots = 1024;

  Table<DocumentSlot> documents{kFirstSlots};
  Table<AttributedSlot> attributed{kFirstSlots};
  std::u16string identifiers;  // the noted identifiers, one after another
};
