// Helpers of the face tests: readable values in failure messages and paths
// in a tree, beside the shared file helpers.
#pragma once

#include <ostream>
#include <string>

#include <ebom/ebom.hpp>

#include "VEKTestFiles.h"

// Readable values in failure messages.
namespace ebom {
// GoogleTest finds these through the argument's namespace, so they must stay in ebom.
inline void PrintTo(const Attribute& a, std::ostream* os) { *os << a.name << "=" << a.value << " (" << a.type << ")"; }
inline void PrintTo(const Document& d, std::ostream* os) {
  *os << "{id " << d.id << ", name " << d.name << ", path " << d.path << ", type " << d.type << ", source "
      << d.sourceUuid << ", pointsTo " << d.pointsTo.size() << ", issuedFrom " << d.issuedFrom << ", attributes "
      << d.attributes.size() << "}";
}
inline void PrintTo(const Instance& i, std::ostream* os) {
  *os << "{" << i.id << " \"" << i.name << "\" -> " << i.reference << ", " << i.children.size() << " children}";
}
}  // namespace ebom

// The instance at a path of child positions below the root.
inline const ebom::Instance* Child(const ebom::Instance& from, std::initializer_list<size_t> path) {
  const ebom::Instance* at = &from;
  for (size_t i : path) {
    if (i >= at->children.size()) return nullptr;
    at = &at->children[i];
  }
  return at;
}

// Finds the first match, or null: documents by path, technological objects by id, other types by
// name. The pointer leads into items and is valid only as long as that vector is unchanged.
template <class T>
const T* Named(const std::vector<T>& items, const std::string& name) {
  for (const T& item : items) {
    if constexpr (std::is_same_v<T, ebom::Document>) {
      if (item.path == name) return &item;
    } else if constexpr (std::is_same_v<T, ebom::TechObject>) {
      if (item.id == name) return &item;
    } else {
      if (item.name == name) return &item;
    }
  }
  return nullptr;
}
