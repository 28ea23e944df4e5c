#include "VEKPexRegistryIndex.h"

void VEKPexRegistryIndex::Rebuild(const VEKPexListCore& list) {
  firstPosition.clear();
  indexed = 0;
  firstNull = 0;
  CatchUp(list);
}

void VEKPexRegistryIndex::CatchUp(const VEKPexListCore& list) {
  // A walk stops at a null entry: nothing after it can be found.
  for (int n = list.Count(); !firstNull && indexed < n; ++indexed) {
    void* item = list.At(indexed + 1);
    if (!item)
      firstNull = indexed + 1;
    else
      firstPosition.emplace(keyOf(item), indexed + 1);  // keeps an earlier equal key
  }
  seenVersion = list.Version();
  seenCount = list.Count();
}

void* VEKPexRegistryIndex::Lookup(VEKPexListCore& list, const std::u16string& key) {
  const bool onlyAppended = list.Count() >= seenCount &&
                            list.Version() - seenVersion == static_cast<uint64_t>(list.Count() - seenCount);
  if (onlyAppended)
    CatchUp(list);
  else
    Rebuild(list);
  auto it = firstPosition.find(key);
  if (it == firstPosition.end()) {
    list.SetWalkStoppedAfter(firstNull ? firstNull : list.Count());
    return nullptr;
  }
  list.SetWalkStoppedAfter(it->second);
  return list.At(it->second);
}
