// Texts of the model objects that the loader lays in its arena (see
// VEKPexArena): held there as they were read, without an allocation of
// their own, the memory going with the arena.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "VEKPexArena.h"
#include "VEKUnicodeString.h"

// A text that never changes: count units at units.
struct VEKPexArenaText {
  const char16_t* units = nullptr;
  size_t count = 0;
};

// A text as read until a setter gives its object one of its own (from the
// heap, so that setting it again and again never grows the arena).
class VEKPexHeldText {
 public:
  VEKPexHeldText() = default;
  // Out of memory throws std::bad_alloc.
  VEKPexHeldText(VEKPexArena& arena, std::u16string_view text) : read{arena.Copy(text.data(), text.size()), text.size()} {}
  explicit VEKPexHeldText(VEKPexArenaText text) : read(text) {}

  void CopyTo(VEKUnicodeString& out) const {
    if (own)
      out = *own;
    else
      out.Units().assign(read.units ? read.units : u"", read.count);
  }
  void Set(const VEKUnicodeString& text) {
    if (own)
      *own = text;
    else
      own = std::make_unique<VEKUnicodeString>(text);
  }
  bool IsEmpty() const { return own ? own->IsEmpty() : read.count == 0; }

 private:
  VEKPexArenaText read;
  std::unique_ptr<VEKUnicodeString> own;
};
