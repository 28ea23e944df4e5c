#include "VEKPexRegistryIndex.h"

void VEKPexRegistryIndex::Rebuild(const VEKPexListCore& list) {
  firstPosition.clear();
  firstNull = 0;
  for (int i = 1, n = list.Count(); i <= n; ++i) {
    void* item = list.At(i);
    if (!item) {
      firstNull = i;
      break;
    }
    firstPosition.emplace(keyOf(item), i);
  }
  seenVersion = list.Version();
}

void* VEKPexRegistryIndex::Lookup(VEKPexListCore& list, const std::u16string& key) {
  if (list.Version() != seenVersion) Rebuild(list);
  auto it = firstPosition.find(key);
  if (it == firstPosition.end()) {
    list.SetWalkStoppedAfter(firstNull ? firstNull : list.Count());
    return nullptr;
  }
  list.SetWalkStoppedAfter(it->second);
  return list.At(it->second);
}

void VEKPexRegistryIndex::NoteAppend(const VEKPexListCore& list, void* item, const std::u16string& key) {
  // In step with the list up to this append: extend; otherwise the next
  // lookup rebuilds anyway.
  if (seenVersion + 1 != list.Version()) return;
  if (!firstNull) {
    if (item)
      firstPosition.emplace(key, list.Count());  // keeps an earlier equal key
    else
      firstNull = list.Count();
  }
  seenVersion = list.Version();  // only once the index holds the entry
}
