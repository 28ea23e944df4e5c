/*
 * Keeps two open-addressing hash tables: one finds a document by storage name, the other remembers
 * which identifier and document pairs were noted. Lookups and insertions probe linearly from the
 * hash masked to the table's size, so sizes must stay powers of two. Room is made before an entry
 * is placed, which leaves at least half the slots empty and lets every probe end.
 */
#include "VEKXmlServerTables.h"

#include <algorithm>
#include <functional>

namespace {

// Whether a record text (null for none) holds exactly the units of text.
bool SameText(const unsigned short* held, const std::u16string& text) {
  if (!held) return text.empty();
  size_t i = 0;
  for (; i < text.size(); ++i) {
    // The zero test keeps the read inside held even when text itself contains a zero unit.
    if (held[i] == 0 || held[i] != text[i]) return false;
  }
  return held[i] == 0;
}

// The document pointer's bits mixed into an identifier's hash: the same
// identifier for two documents is two entries.
size_t PairHash(size_t identifierHash, const VEKXmlDocument* doc) {
  uint64_t x = reinterpret_cast<uintptr_t>(doc);
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  return identifierHash ^ static_cast<size_t>(x);
}

}  // namespace

template <class Slot, class Equal>
size_t VEKXmlServerTables::SlotOf(const Slots<Slot>& slots, size_t hash, Equal equal) {
  const size_t mask = slots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& s = slots[i];
    // The full hashes are compared first, so the costlier equal runs only on a likely match.
    if (!s.doc || (s.hash == hash && equal(s))) return i;
  }
}

template <class Slot>
void VEKXmlServerTables::Place(Slots<Slot>& slots, const Slot& entry) {
  const size_t mask = slots.size() - 1;
  size_t i = entry.hash & mask;
  while (slots[i].doc) i = (i + 1) & mask;
  slots[i] = entry;
}

template <class Slot>
void VEKXmlServerTables::MakeRoom(Slots<Slot>& slots, size_t used) {
  // With 1024 slots, the 513th entry gives 1026 > 1024 and doubles the table to 2048.
  if ((used + 1) * 2 <= slots.size()) return;
  Slots<Slot> grown(std::max<size_t>(1024, slots.size() * 2));
  for (const Slot& s : slots) {
    if (s.doc) Place(grown, s);
  }
  slots.swap(grown);
}

VEKXmlDocument* VEKXmlServerTables::FindDocument(const std::u16string& name, size_t hash) const {
  if (documents.empty()) return nullptr;
  return documents[SlotOf(documents, hash, [&name](const DocumentSlot& s) {
                     unsigned short* held = nullptr;
                     s.doc->GetStorageName(held);
                     return SameText(held, name);
                   })].doc;
}

void VEKXmlServerTables::AddDocument(VEKXmlDocument* doc, size_t hash) {
  MakeRoom(documents, documentCount);
  Place(documents, DocumentSlot{hash, doc});
  ++documentCount;
}

bool VEKXmlServerTables::FirstAttributes(const std::u16string& identifier, const VEKXmlDocument* doc) {
  // doc is never null: a null doc marks an empty slot.
  const size_t hash = PairHash(Hash(identifier), doc);
  auto same = [&](const AttributedSlot& s) {
    return s.doc == doc && identifiers.compare(s.at, s.length, identifier) == 0;
  };
  if (!attributed.empty() && attributed[SlotOf(attributed, hash, same)].doc) return false;
  // Room first, so that a failure changes nothing.
  MakeRoom(attributed, attributedCount);
  // Reserving first means the append below cannot throw after the table has changed.
  identifiers.reserve(identifiers.size() + identifier.size());
  const size_t at = identifiers.size();
  identifiers += identifier;
  // The slot holds an offset, not a pointer, because identifiers may move when it grows.
  Place(attributed, AttributedSlot{hash, doc, at, identifier.size()});
  ++attributedCount;
  return true;
}
