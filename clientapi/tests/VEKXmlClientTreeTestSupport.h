// Test support: reading the client tree records back into plain values.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "VEKXmlAttribute.h"
#include "VEKXmlComponent.h"
#include "VEKXmlDocument.h"

namespace vekclienttest {

// A null-terminated record text from UTF-8 (ASCII in the tests).
inline std::vector<unsigned short> Units(const std::string& s) {
  std::vector<unsigned short> units(s.begin(), s.end());
  units.push_back(0);
  return units;
}

inline std::u16string Str(const unsigned short* t) {
  std::u16string s;
  for (; t && *t; ++t) s.push_back(static_cast<char16_t>(*t));
  return s;
}

// Each unit is cut to one char without any encoding, so only ASCII text comes through unchanged.
inline std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

struct Triple {
  std::u16string name, value, type;
  bool operator==(const Triple& o) const {
    return name == o.name && value == o.value && type == o.type;
  }
};

// A getter that does not return S_OK yields the marker "<null>", so a missing field shows up in a
// comparison instead of passing for an empty text. The attribute itself must not be null.
inline Triple Read(const VEKXmlAttribute* a) {
  unsigned short* t = nullptr;
  Triple r;
  r.name = a->GetName(t) == S_OK ? Str(t) : u"<null>";
  r.value = a->GetValue(t) == S_OK ? Str(t) : u"<null>";
  r.type = a->GetType(t) == S_OK ? Str(t) : u"<null>";
  return r;
}

// A null document and one without attributes both give an empty list.
inline std::vector<Triple> Attributes(const VEKXmlDocument* d) {
  std::vector<Triple> out;
  VEKXmlAttribute** array = nullptr;
  int count = 0;
  if (d && d->GetAttributes(array, count) == S_OK) {
    for (int i = 0; i < count; ++i) out.push_back(Read(array[i]));
  }
  return out;
}

// The vector is a copy of the pointer array, but the components in it still belong to the tree.
inline std::vector<VEKXmlComponent*> Children(const VEKXmlComponent* c) {
  VEKXmlComponent** array = nullptr;
  int count = 0;
  if (c->GetChildren(array, count) != S_OK) return {};
  return std::vector<VEKXmlComponent*>(array, array + count);
}

inline std::u16string PartNumber(const VEKXmlComponent* c) {
  unsigned short* t = nullptr;
  return c->GetPartNumber(t) == S_OK ? Str(t) : u"<no part number>";
}

// The getter's result is ignored: d starts as null and stays so unless a document is handed out.
inline VEKXmlDocument* DocumentOf(const VEKXmlComponent* c) {
  VEKXmlDocument* d = nullptr;
  c->GetDocument(d);
  return d;
}

inline std::u16string StorageName(const VEKXmlDocument* d) {
  unsigned short* t = nullptr;
  return d && d->GetStorageName(t) == S_OK ? Str(t) : u"";
}

// Copies the 12 values out; an empty vector means the component has no position.
inline std::vector<double> Position(const VEKXmlComponent* c) {
  double* p = nullptr;
  if (c->GetPosition(p) != S_OK) return {};
  return std::vector<double>(p, p + 12);
}

// The nine values of a 3x3 identity matrix, followed by three zeros.
inline std::vector<double> Identity() { return {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}; }

// Every component below and with c, in document order (iteratively).
inline void ForEach(const VEKXmlComponent* c,
                    const std::function<void(const VEKXmlComponent*)>& visit) {
  std::vector<const VEKXmlComponent*> pending{c};
  while (!pending.empty()) {
    const VEKXmlComponent* next = pending.back();
    pending.pop_back();
    visit(next);
    std::vector<VEKXmlComponent*> children = Children(next);
    // Pushed last child first, so that the first is popped next: children A and B are stacked as
    // B, A, and A's whole subtree is visited before B.
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
  }
}

// One line per component, indented by depth: part number and "@" storage name.
inline std::string Describe(const VEKXmlComponent* c, int depth = 0) {
  if (!c) return "<no root>";
  std::string line(static_cast<size_t>(depth), ' ');
  line += Narrow(PartNumber(c));
  if (VEKXmlDocument* d = DocumentOf(c)) line += " @" + Narrow(StorageName(d));
  line += "\n";
  // Recurses one call per level, so unlike ForEach it suits only trees of modest depth. A root P
  // with a child Q whose document is stored as "q" gives "P\n Q @q\n".
  for (const VEKXmlComponent* child : Children(c)) line += Describe(child, depth + 1);
  return line;
}

}  // namespace vekclienttest
