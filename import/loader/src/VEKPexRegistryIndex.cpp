#include "VEKPexRegistryIndex.h"

void VEKPexRegistryIndex::Rebuild(const VEKPexListCore& list) {
  slots.Clear();
  keys.clear();
  indexed = 0;
  firstNull = 0;
  CatchUp(list);
}

void VEKPexRegistryIndex::CatchUp(const VEKPexListCore& list) {
  // A walk stops at a null entry: nothing after it can be found.
  for (int n = list.Count(); !firstNull && indexed < n; ++indexed) {
    void* item = list.At(indexed + 1);
    if (!item) {
      firstNull = indexed + 1;
      continue;
    }
    keyText.Units().clear();  // an entry that sets no Identifier has the empty one
    keyOf(item, keyText);
    const std::u16string& key = keyText.Units();
    slots.MakeRoom();
    if (key.size() > kShortKey) keys.reserve(keys.size() + key.size());  // so that Keep cannot throw
    const size_t hash = Hash(key.data(), key.size());
    bool added = false;
    Slot& s = slots.FindOrAdd(hash, Holding(key.data(), key.size(), hash), added);
    if (!added) continue;  // an earlier entry of that key is the one found
    s.hash = static_cast<uint32_t>(hash);
    s.position = indexed + 1;
    s.key.Keep(key.data(), key.size(), keys);
  }
  seenVersion = list.Version();
  seenCount = list.Count();
}

void* VEKPexRegistryIndex::Lookup(VEKPexListCore& list, const char16_t* key, size_t length, size_t hash) {
  const bool onlyAppended = list.Count() >= seenCount &&
                            list.Version() - seenVersion == static_cast<uint64_t>(list.Count() - seenCount);
  if (onlyAppended)
    CatchUp(list);
  else
    Rebuild(list);
  const Slot* found = slots.Find(hash, Holding(key, length, hash));
  if (!found) {
    list.SetWalkStoppedAfter(firstNull ? firstNull : list.Count());
    return nullptr;
  }
  list.SetWalkStoppedAfter(found->position);
  return list.At(found->position);
}
