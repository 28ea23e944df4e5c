// Creation of model objects that reports a lack of memory as null instead of
// throwing: the model's contract is "null when no memory is left", and the
// constructors copy texts, which may throw too.
//
// The "In" forms take an arena: the loader lays the objects it reads in its
// arena (see VEKPexArena), and an owner that was given one makes and
// destroys its parts through them; without one they use the heap.
#pragma once

#include <new>
#include <utility>

#include "VEKPexArena.h"

template <class T, class... Args>
T* VEKPexNew(Args&&... args) noexcept {
  try {
    return new T(std::forward<Args>(args)...);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

template <class T, class... Args>
T* VEKPexNewIn(VEKPexArena* arena, Args&&... args) noexcept {
  if (!arena) return VEKPexNew<T>(std::forward<Args>(args)...);
  try {
    return new (arena->Allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Destroys an object that VEKPexNewIn made with the same arena: in place,
// its memory going with the arena, or deleted. Null does nothing.
template <class T>
void VEKPexDestroyIn(VEKPexArena* arena, T* object) noexcept {
  if (!object) return;
  if (arena)
    object->~T();
  else
    delete object;
}

// Records object in its owner's list of created objects and returns it; when
// the list cannot grow, destroys it and returns null. Null stays null.
template <class T, class List>
T* VEKPexKeepIn(VEKPexArena* arena, List& owned, T* object) noexcept {
  if (!object) return nullptr;
  try {
    owned.push_back(object);
    return object;
  } catch (const std::bad_alloc&) {
    VEKPexDestroyIn(arena, object);
    return nullptr;
  }
}

template <class T, class List>
T* VEKPexKeep(List& owned, T* object) noexcept {
  return VEKPexKeepIn(nullptr, owned, object);
}
