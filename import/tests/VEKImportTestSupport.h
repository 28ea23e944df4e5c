// Test support for the import side: a loader owned by the test, fixture
// paths, scratch files, and small readers that turn model lists into vectors.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "VEKPexXMLLoader.h"
#include "VEKTestFiles.h"

namespace importtest {

inline std::string Fixture(const std::string& name) { return std::string(EBOM_TEST_DATA_DIR) + "/" + name; }

inline std::string U8(const VEKUnicodeString& s) { return VEKUtf16ToUtf8(s.Units()); }
inline VEKUnicodeString U(const std::string& utf8) { return VEKUnicodeString(utf8.c_str()); }

using LoaderPtr = std::unique_ptr<VEKPexXMLLoader>;
inline LoaderPtr NewLoader() { return LoaderPtr(VEKPexXMLLoader::GetXMLLoaderInstance()); }

// A scratch directory removed at the end of the test.
class ScratchTest : public ::testing::Test {
 protected:
  // Writes a file of the scratch directory and returns its path.
  std::string Write(const std::string& name, const std::string& content) const {
    return scratch.Write(name, content);
  }
  const VEKScratchDir scratch{"ebom-import"};
  const std::string dir = scratch.Path();
};

// Every entry of a model list, walked from the start.
template <class T, class List>
std::vector<T*> Entries(List* list) {
  std::vector<T*> out;
  if (!list) return out;
  list->ResetCursor();
  void* p = nullptr;
  while (list->Next(&p)) out.push_back(static_cast<T*>(p));
  return out;
}

inline std::vector<VEKPexComponent*> Children(VEKPexComponent* c) {
  VEKPexComponentList* list = nullptr;
  c->GetChildren(&list);
  return Entries<VEKPexComponent>(list);
}

inline std::string NameOf(const VEKPexComponent* c) {
  VEKUnicodeString s;
  c->GetName(s);
  return U8(s);
}
inline std::string IdOf(const VEKPexComponent* c) {
  VEKUnicodeString s;
  c->GetIdentifier(s);
  return U8(s);
}
inline std::string IdOf(const VEKPexDocument* d) {
  VEKUnicodeString s;
  d->GetIdentifier(s);
  return U8(s);
}
inline VEKPexReference* ReferenceOf(const VEKPexComponent* c) {
  VEKPexReference* r = nullptr;
  c->GetReference(&r);
  return r;
}
inline std::vector<double> PositionOf(const VEKPexComponent* c) {
  std::vector<double> p(12);
  c->GetPosition(p.data());
  return p;
}

// (name, value, type) of every attribute in list order.
struct Attr {
  std::string name, value, type;
  bool operator==(const Attr& o) const { return name == o.name && value == o.value && type == o.type; }
};
inline std::ostream& operator<<(std::ostream& os, const Attr& a) {
  return os << "{" << a.name << "," << a.value << "," << a.type << "}";
}
inline std::vector<Attr> AttributesOf(VEKPexAttributeList* list) {
  std::vector<Attr> out;
  if (!list) return out;
  list->ResetCursor();
  VEKUnicodeString n, v, t;
  while (list->NextAttribute(n, v)) {
    list->GetAttributeType(n, t);  // the first of that name: fixtures keep names unique
    out.push_back({U8(n), U8(v), U8(t)});
  }
  return out;
}

}  // namespace importtest
