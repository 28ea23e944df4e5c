#include "VEKXmlServerTables.h"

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

// The document's address mixed into an identifier's hash: the same
// identifier for two documents is two entries.
size_t PairHash(size_t identifierHash, const VEKXmlDocument* doc) { return identifierHash ^ VEKPointerHash()(doc); }

}  // namespace

VEKXmlDocument* VEKXmlServerTables::FindDocument(const std::u16string& name, size_t hash) const {
  const DocumentSlot* found = documents.Find(hash, [&](const DocumentSlot& s) {
    if (s.hash != hash) return false;
    unsigned short* held = nullptr;
    s.doc->GetStorageName(held);
    return SameText(held, name);
  });
  return found ? found->doc : nullptr;
}

void VEKXmlServerTables::AddDocument(VEKXmlDocument* doc, size_t hash) {
  documents.MakeRoom();
  documents.Add(hash) = DocumentSlot{hash, doc};
}

bool VEKXmlServerTables::FirstAttributes(const std::u16string& identifier, const VEKXmlDocument* doc) {
  // doc is never null: a null doc marks an empty slot.
  const size_t hash = PairHash(Hash(identifier), doc);
  auto same = [&](const AttributedSlot& s) {
    return s.hash == hash && s.doc == doc && identifiers.compare(s.at, s.length, identifier) == 0;
  };
  if (attributed.Find(hash, same)) return false;
  // Room first, so that a failure changes nothing.
  attributed.MakeRoom();
  identifiers.reserve(identifiers.size() + identifier.size());
  const size_t at = identifiers.size();
  identifiers += identifier;
  attributed.Add(hash) = AttributedSlot{hash, doc, at, identifier.size()};
  return true;
}
