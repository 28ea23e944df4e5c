// Creation of model objects that reports a lack of memory as null instead of
// throwing: the model's contract is "null when no memory is left", and the
// constructors copy texts, which may throw too.
#pragma once

#include <new>
#include <utility>

template <class T, class... Args>
T* VEKPexNew(Args&&... args) noexcept {
  try {
    return new T(std::forward<Args>(args)...);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Records object in its owner's list of created objects and returns it; when
// the list cannot grow, destroys it and returns null. Null stays null.
template <class T, class List>
T* VEKPexKeep(List& owned, T* object) noexcept {
  if (!object) return nullptr;
  try {
    owned.push_back(object);
    return object;
  } catch (const std::bad_alloc&) {
    delete object;
    return nullptr;
  }
}
