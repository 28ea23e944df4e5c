/*
 * Implements a small component model in which classes are described by meta-objects and reached
 * through interfaces that TIE objects implement on behalf of a component. Registration fills two
 * process-wide tables: meta-objects by class name, and dictionary entries that link a component
 * and an interface to a TIE creator. A QueryInterface call looks up the creator for the
 * component's class or its bases and lets it build the TIE. Tie_Construct gives that TIE a
 * reference on the component, the other Tie_ functions forward calls to it, and Tie_Destruct gives
 * the reference back. The dictionary must therefore hold an entry before its interface is queried.
 */
#include "VEKComponentModel.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

// Identifiers match by text, so separate VEKIID objects with the same name are equal. Two null
// names also match, while one null name against a real one does not.
bool operator==(const VEKIID& a, const VEKIID& b) {
  if (a.name == b.name) return true;
  return a.name && b.name && std::strcmp(a.name, b.name) == 0;
}

const VEKIID IID_VEKBaseUnknown = {"VEKBaseUnknown"};

VEKMetaClass::VEKMetaClass(const char* className, int kind, const VEKMetaClass* base,
                           const char* typeName, const char* groupName, size_t size,
                           const VEKIID* classId)
    : className_(className ? className : ""),
      kind_(kind),
      base_(base),
      typeName_(typeName ? typeName : ""),
      groupName_(groupName ? groupName : ""),
      size_(size),
      classId_(classId) {}

// Walks from this class up the base chain, so a class counts as a kind of itself; a null name
// matches nothing.
bool VEKMetaClass::IsAKindOf(const char* name) const {
  if (!name) return false;
  for (const VEKMetaClass* m = this; m; m = m->base_) {
    if (m->className_ == name) return true;
  }
  return false;
}

namespace {

// Process-wide registries of the framework. Meta-objects live for the process.
struct Registry {
  // Meta-objects are created lazily, possibly on several threads at once.
  std::mutex mutex;
  // Handed out as raw pointers, which stay valid as the map grows because each object sits behind
  // its own unique_ptr.
  std::map<std::string, std::unique_ptr<VEKMetaClass>> metaObjects;
  std::vector<VEKDictionary::Entry> dictionary;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry();  // never destroyed: modules may outlive statics
  return *registry;
}

}  // namespace

// The first registration under a name wins: a later call with the same className gets the existing
// object, and its other arguments are ignored. A null className is filed under the empty name.
VEKMetaClass* fct_RetrieveMetaObject(const char* className, int kind, const VEKMetaClass* base,
                                     const char* typeName, const char* groupName, size_t size) {
  std::lock_guard<std::mutex> lock(TheRegistry().mutex);
  auto& metas = TheRegistry().metaObjects;
  std::string key = className ? className : "";
  auto it = metas.find(key);
  if (it != metas.end()) return it->second.get();
  auto meta = std::make_unique<VEKMetaClass>(className, kind, base, typeName, groupName, size,
                                             nullptr);
  // Taken before the move, which leaves meta empty.
  VEKMetaClass* raw = meta.get();
  metas.emplace(key, std::move(meta));
  return raw;
}

// Shares the name table with fct_RetrieveMetaObject, but also records the address of iid, so the
// identifier has to live as long as the process. That identifier is what lets an interface be
// found by name or in the dictionary.
VEKMetaClass* fct_RetrieveInterfaceMetaObject(const VEKIID& iid, const char* className, int kind,
                                              const VEKMetaClass* base) {
  std::lock_guard<std::mutex> lock(TheRegistry().mutex);
  auto& metas = TheRegistry().metaObjects;
  std::string key = className ? className : "";
  auto it = metas.find(key);
  if (it != metas.end()) return it->second.get();
  auto meta = std::make_unique<VEKMetaClass>(className, kind, base, nullptr, nullptr, 0, &iid);
  VEKMetaClass* raw = meta.get();
  metas.emplace(key, std::move(meta));
  return raw;
}

// --- VEKBaseUnknown ---

const VEKMetaClass* VEKBaseUnknown::MetaObject() {
  static const VEKMetaClass* meta = fct_RetrieveInterfaceMetaObject(
      IID_VEKBaseUnknown, "VEKBaseUnknown", TypeOfClass_Interface, nullptr);
  return meta;
}

// A query for the base identifier returns this object with one more reference. Any other interface
// goes through the dictionary, and the creator makes a TIE for each successful query. There is no
// AddRef on that path, because Tie_Construct already starts the TIE's count at 1 for the caller.
HRESULT VEKBaseUnknown::QueryInterface(const VEKIID& iid, void** out) {
  if (!out) return E_FAIL;
  *out = nullptr;
  if (iid == IID_VEKBaseUnknown) {
    AddRef();
    *out = this;
    return S_OK;
  }
  VEKTieCreator creator = VEKDictionary::FindCreator(GetMetaObject(), iid);
  if (!creator) return E_NOINTERFACE;
  VEKBaseUnknown* tie = creator(this, nullptr);
  if (!tie) return E_FAIL;
  *out = tie;
  return S_OK;
}

// Finds the interface's identifier by its name, then asks the virtual
// QueryInterface, so that a TIE answers for its component.
HRESULT VEKBaseUnknown::QueryInterface(const char* interfaceName, void** out) {
  if (!out) return E_FAIL;
  *out = nullptr;
  if (!interfaceName) return E_FAIL;
  auto& metas = TheRegistry().metaObjects;
  auto it = metas.find(interfaceName);
  // A class registered without an identifier has a meta-object here too, but it is not an
  // interface and so gives E_NOINTERFACE.
  if (it == metas.end() || !it->second->GetClassId()) return E_NOINTERFACE;
  return QueryInterface(*it->second->GetClassId(), out);
}

unsigned long VEKBaseUnknown::AddRef() { return ++refCount_; }

unsigned long VEKBaseUnknown::Release() {
  // The count is copied first, since refCount_ no longer exists once the object has deleted
  // itself.
  unsigned long n = --refCount_;
  if (n == 0) delete this;
  return n;
}

HRESULT VEKBaseUnknown::GetTypeInfoCount(unsigned int* count) {
  if (count) *count = 0;
  return E_NOTIMPL;
}
HRESULT VEKBaseUnknown::GetTypeInfo(unsigned int, unsigned long, void** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}
HRESULT VEKBaseUnknown::GetIDsOfNames(const VEKIID&, const char**, unsigned int, unsigned long,
                                      long*) {
  return E_NOTIMPL;
}
HRESULT VEKBaseUnknown::Invoke(long, const VEKIID&, unsigned long, unsigned short, void*, void*,
                               void*, unsigned int*) {
  return E_NOTIMPL;
}

const VEKMetaClass* VEKBaseUnknown::GetMetaObject() const { return MetaObject(); }
const char* VEKBaseUnknown::IsA() const { return GetMetaObject()->IsA(); }
int VEKBaseUnknown::IsAKindOf(const char* className) const {
  return GetMetaObject()->IsAKindOf(className) ? 1 : 0;
}
VEKBaseUnknown* VEKBaseUnknown::GetImpl(int) const { return const_cast<VEKBaseUnknown*>(this); }
void VEKBaseUnknown::SetImpl(VEKBaseUnknown*) {}
int VEKBaseUnknown::IsNull() const { return 0; }
// Compares what GetImpl returns on both sides rather than the two addresses; a null other is
// unequal.
int VEKBaseUnknown::IsEqual(const VEKBaseUnknown* other) const {
  return other && other->GetImpl() == GetImpl() ? 1 : 0;
}
void VEKBaseUnknown::ChangeComponentState(int, int) {}

// Because this operator is noexcept, a null from malloc makes the new expression yield null
// without running the constructor. Memory from it must go back through the matching delete below,
// which calls free.
void* VEKBaseUnknown::operator new(size_t size) noexcept { return std::malloc(size); }
void VEKBaseUnknown::operator delete(void* p) noexcept { std::free(p); }

// --- Dictionary ---

VEKFillDictionary::VEKFillDictionary(const VEKMetaClass* component,
                                     const VEKMetaClass* interfaceMeta, VEKTieCreator creator,
                                     void* /*reserved*/, int /*flag*/) {
  // Incomplete entries are dropped here, so the lookups below can use component and interfaceMeta
  // without a null check.
  if (!component || !interfaceMeta || !creator) return;
  TheRegistry().dictionary.push_back({component, interfaceMeta, creator});
}

const VEKMetaClass* VEKDictionary::FindComponentByTypeName(const char* typeName) {
  if (!typeName) return nullptr;
  for (const auto& e : TheRegistry().dictionary) {
    if (std::strcmp(e.component->GetTypeName(), typeName) == 0) return e.component;
  }
  return nullptr;
}

// Searches the component's own entries before those of its base, so a derived class overrides an
// inherited interface. If B registers X and Y and its child D registers only X, a query on D finds
// D's creator for X and B's for Y. Within one class the earliest entry wins.
VEKTieCreator VEKDictionary::FindCreator(const VEKMetaClass* component, const VEKIID& iid) {
  for (const VEKMetaClass* m = component; m; m = m->GetBase()) {
    for (const auto& e : TheRegistry().dictionary) {
      if (e.component == m && e.interfaceMeta->GetClassId() && *e.interfaceMeta->GetClassId() == iid) {
        return e.creator;
      }
    }
  }
  return nullptr;
}

// Lists only entries registered for exactly this class; unlike FindCreator, it does not add those
// of the bases.
std::vector<VEKDictionary::Entry> VEKDictionary::EntriesOf(const VEKMetaClass* component) {
  std::vector<Entry> out;
  for (const auto& e : TheRegistry().dictionary) {
    if (e.component == component) out.push_back(e);
  }
  return out;
}

// --- TIE objects ---

// The context value is a token that tells the framework a TIE class has been
// constructed at least once; one per interface of a module.
struct VEKTieContext {
  const VEKMetaClass* tieMeta;
};

// Binds a TIE to an existing component, or to a new one from create when impl is null. If no
// component can be had it returns null and leaves tie untouched.
VEKTieContext* Tie_Construct(VEKTieState& tie, const VEKMetaClass* tieMeta,
                             const VEKIID* /*classId*/, int /*kind*/, VEKTieContext* ctx,
                             VEKComponentFactory create, VEKBaseUnknown* impl,
                             VEKBaseUnknown* /*outer*/) {
  if (impl) {
    // The caller keeps its own reference, and this one belongs to the TIE until Tie_Destruct
    // releases it.
    impl->AddRef();
  } else {
    if (!create) return nullptr;
    impl = create();  // the TIE takes the new component's only reference
    if (!impl) return nullptr;
  }
  tie.impl = impl;
  tie.meta = tieMeta;
  tie.refCount = 1;
  // A caller that passes back the context from an earlier construction gets the same one again, so
  // it is allocated only once.
  if (ctx) return ctx;
  return new (std::nothrow) VEKTieContext{tieMeta};
}

// The component answers, not the TIE, so any interface of the component can be reached from any of
// its TIEs.
HRESULT Tie_Query(VEKTieState& tie, const VEKIID& iid, void** out) {
  if (!out) return E_FAIL;
  *out = nullptr;
  if (!tie.impl) return E_FAIL;
  return tie.impl->QueryInterface(iid, out);
}

unsigned long Tie_AddRef(VEKTieState& tie) { return ++tie.refCount; }

// Counts references to the TIE itself, apart from those on the component. Deletion is left to the
// caller through mustDelete, as only the state is known here. A count already at 0 stays there
// instead of wrapping round.
unsigned long Tie_Release(VEKTieState& tie, bool& mustDelete) {
  mustDelete = false;
  if (tie.refCount == 0) return 0;
  unsigned long n = --tie.refCount;
  mustDelete = n == 0;
  return n;
}

HRESULT Tie_GetTypeInfoCount(VEKTieState& tie, unsigned int* count) {
  return tie.impl ? tie.impl->GetTypeInfoCount(count) : E_FAIL;
}
HRESULT Tie_GetTypeInfo(VEKTieState& tie, unsigned int index, unsigned long locale, void** info) {
  return tie.impl ? tie.impl->GetTypeInfo(index, locale, info) : E_FAIL;
}
HRESULT Tie_GetIDsOfNames(VEKTieState& tie, const VEKIID& iid, const char** names,
                          unsigned int count, unsigned long locale, long* ids) {
  return tie.impl ? tie.impl->GetIDsOfNames(iid, names, count, locale, ids) : E_FAIL;
}
HRESULT Tie_Invoke(VEKTieState& tie, long id, const VEKIID& iid, unsigned long locale,
                   unsigned short flags, void* params, void* result, void* exception,
                   unsigned int* argError) {
  return tie.impl ? tie.impl->Invoke(id, iid, locale, flags, params, result, exception, argError)
                  : E_FAIL;
}

void Tie_Destruct(VEKTieState& tie) {
  VEKBaseUnknown* impl = tie.impl;
  // Cleared before Release, which may destroy the component; code that reaches the TIE during that
  // finds null, and a second Tie_Destruct does nothing.
  tie.impl = nullptr;
  if (impl) impl->Release();
}

Tie_StackCtx::Tie_StackCtx(VEKTieContext* /*ctx*/, VEKBaseUnknown* impl) : impl_(impl) {
  if (impl_) impl_->AddRef();  // keeps the component alive for the call
}

// Runs however the scope is left. If the other references went away during the call, the component
// is deleted here, not in the middle of its own method.
Tie_StackCtx::~Tie_StackCtx() {
  if (impl_) impl_->Release();
}
