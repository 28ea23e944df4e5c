// The least of the host's component model that the module needs: meta-objects,
// the dictionary that maps (component, interface) to a TIE creator, TIE objects
// with reference counting, QueryInterface by identifier, and Tie_StackCtx::Run
// giving the component behind a TIE.
//
// A host creates a component like this:
//   const VEKMetaClass* meta = VEKDictionary::FindComponentByTypeName("OrbXMLFactory");
//   VEKTieCreator make = VEKDictionary::FindCreator(meta, IID_VEKICreateInstance);
//   VEKBaseUnknown* tie = make(nullptr, nullptr);  // a TIE over a new component
//   ... tie->QueryInterface(IID_VEKITXIPersistent, &p) ... tie->Release();
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "VEKHostTypes.h"

// Interface identifier: compared by its name.
struct VEKIID {
  const char* name;
};
VEK_EXPORT bool operator==(const VEKIID& a, const VEKIID& b);
inline bool operator!=(const VEKIID& a, const VEKIID& b) { return !(a == b); }

enum ENUMTypeOfClass {
  TypeOfClass_Interface = 0,
  TypeOfClass_TIE = 1,
  TypeOfClass_Implementation = 2,
};

class VEK_EXPORT VEKMetaClass {
 public:
  VEKMetaClass(const char* className, int kind, const VEKMetaClass* base, const char* typeName,
               const char* groupName, size_t size, const VEKIID* classId);
  const char* IsA() const { return className_.c_str(); }
  // True when this class or one of its bases is named name.
  bool IsAKindOf(const char* name) const;
  const VEKIID* GetClassId() const { return classId_; }
  int GetTypeOfClass() const { return kind_; }
  const VEKMetaClass* GetBase() const { return base_; }
  const char* GetTypeName() const { return typeName_.c_str(); }
  const char* GetGroupName() const { return groupName_.c_str(); }
  size_t GetSize() const { return size_; }

 private:
  std::string className_;
  int kind_;
  const VEKMetaClass* base_;
  std::string typeName_;
  std::string groupName_;
  size_t size_;
  const VEKIID* classId_;
};

// Returns the process-wide meta-object of className, creating it on first call
// with the given data (later calls return the same object). Never null.
VEK_EXPORT VEKMetaClass* fct_RetrieveMetaObject(const char* className, int kind, const VEKMetaClass* base,
                                     const char* typeName, const char* groupName, size_t size);
// Meta-class of a TIE class or of an interface class, created on first call.
VEK_EXPORT VEKMetaClass* fct_RetrieveInterfaceMetaObject(const VEKIID& iid, const char* className, int kind,
                                              const VEKMetaClass* base);

class VEK_EXPORT VEKBaseUnknown {
 public:
  VEKBaseUnknown() = default;
  VEKBaseUnknown(const VEKBaseUnknown&) = delete;
  VEKBaseUnknown& operator=(const VEKBaseUnknown&) = delete;

  // Gives an interface of this object: itself for IID_VEKBaseUnknown, else a new
  // TIE from the dictionary entry of (this object's meta-object, iid).
  virtual HRESULT QueryInterface(const VEKIID& iid, void** out);
  virtual unsigned long AddRef();
  // Deletes the object when the count reaches 0; returns the new count.
  virtual unsigned long Release();
  // Dispatch operations: not supported on this platform (E_NOTIMPL).
  virtual HRESULT GetTypeInfoCount(unsigned int* count);
  virtual HRESULT GetTypeInfo(unsigned int index, unsigned long locale, void** info);
  virtual HRESULT GetIDsOfNames(const VEKIID& iid, const char** names, unsigned int count,
                                unsigned long locale, long* ids);
  virtual HRESULT Invoke(long id, const VEKIID& iid, unsigned long locale, unsigned short flags,
                         void* params, void* result, void* exception, unsigned int* argError);
  // QueryInterface by interface name ("VEKITXIPersistent").
  virtual HRESULT QueryInterface(const char* interfaceName, void** out);
  virtual ~VEKBaseUnknown() = default;
  virtual const VEKMetaClass* GetMetaObject() const;
  virtual const char* IsA() const;
  virtual int IsAKindOf(const char* className) const;
  // The implementation object behind this one (itself for a component).
  virtual VEKBaseUnknown* GetImpl(int reserved = 0) const;
  virtual void SetImpl(VEKBaseUnknown* impl);
  virtual int IsNull() const;
  virtual int IsEqual(const VEKBaseUnknown* other) const;
  virtual void ChangeComponentState(int state, int reserved);

  // Null instead of an exception when no memory is left.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p) noexcept;

  static const VEKMetaClass* MetaObject();

 protected:
  unsigned long refCount_ = 1;
};

extern VEK_EXPORT const VEKIID IID_VEKBaseUnknown;

// Creator of a TIE: (implementation object or null for a new component, outer
// object or null) -> the new TIE with one reference, or null.
typedef VEKBaseUnknown* (*VEKTieCreator)(VEKBaseUnknown* impl, VEKBaseUnknown* outer);
// Creation callback of a component: a new component with one reference, or null.
typedef VEKBaseUnknown* (*VEKComponentFactory)();

// Registers one dictionary entry (component, interface, creator) at construction.
class VEK_EXPORT VEKFillDictionary {
 public:
  VEKFillDictionary(const VEKMetaClass* component, const VEKMetaClass* interfaceMeta,
                    VEKTieCreator creator, void* reserved, int flag);
};

class VEK_EXPORT VEKDictionary {
 public:
  struct Entry {
    const VEKMetaClass* component;
    const VEKMetaClass* interfaceMeta;
    VEKTieCreator creator;
  };
  // The registered component meta-object with this type name, or null.
  static const VEKMetaClass* FindComponentByTypeName(const char* typeName);
  // The creator for (component or one of its bases, iid), or null.
  static VEKTieCreator FindCreator(const VEKMetaClass* component, const VEKIID& iid);
  static std::vector<Entry> EntriesOf(const VEKMetaClass* component);
};

// Framework state of one TIE object: its implementation and reference count.
struct VEKTieState {
  VEKBaseUnknown* impl = nullptr;
  const VEKMetaClass* meta = nullptr;
  unsigned long refCount = 1;
};
// Opaque per-interface context value kept by the module.
struct VEKTieContext;

// Binds a TIE to impl, or, when impl is null, to a new component made by create
// (the TIE then holds that component's only reference). Returns the context
// value that replaces ctx, or null when no component could be made.
VEK_EXPORT VEKTieContext* Tie_Construct(VEKTieState& tie, const VEKMetaClass* tieMeta, const VEKIID* classId,
                             int kind, VEKTieContext* ctx, VEKComponentFactory create,
                             VEKBaseUnknown* impl, VEKBaseUnknown* outer);
VEK_EXPORT HRESULT Tie_Query(VEKTieState& tie, const VEKIID& iid, void** out);
VEK_EXPORT unsigned long Tie_AddRef(VEKTieState& tie);
// Lowers the TIE's count; mustDelete is set when the TIE must delete itself.
VEK_EXPORT unsigned long Tie_Release(VEKTieState& tie, bool& mustDelete);
VEK_EXPORT HRESULT Tie_GetTypeInfoCount(VEKTieState& tie, unsigned int* count);
VEK_EXPORT HRESULT Tie_GetTypeInfo(VEKTieState& tie, unsigned int index, unsigned long locale, void** info);
VEK_EXPORT HRESULT Tie_GetIDsOfNames(VEKTieState& tie, const VEKIID& iid, const char** names, unsigned int count,
                          unsigned long locale, long* ids);
VEK_EXPORT HRESULT Tie_Invoke(VEKTieState& tie, long id, const VEKIID& iid, unsigned long locale,
                   unsigned short flags, void* params, void* result, void* exception,
                   unsigned int* argError);
// Releases the TIE's reference on its implementation.
VEK_EXPORT void Tie_Destruct(VEKTieState& tie);

// Gives the component behind a TIE for the duration of one interface call.
class VEK_EXPORT Tie_StackCtx {
 public:
  Tie_StackCtx(VEKTieContext* ctx, VEKBaseUnknown* impl);
  ~Tie_StackCtx();
  Tie_StackCtx(const Tie_StackCtx&) = delete;
  Tie_StackCtx& operator=(const Tie_StackCtx&) = delete;
  VEKBaseUnknown* Run() const { return impl_; }

 private:
  VEKBaseUnknown* impl_;
};
