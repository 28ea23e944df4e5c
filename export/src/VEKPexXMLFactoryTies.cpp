// The interface objects (TIEs) of the export component, their exported
// creators, the module marker and the registration with the host framework
// at module load.
//
// Every interface operation finds the component through the framework's TIE
// stack context and calls the component's operation of the same meaning.
// Nothing thrown inside (a failed allocation, an XML library exception) leaves
// the module: the operation reports 0x80004005 instead.
#include <atomic>
#include <mutex>
#include <new>

#include "VEKPexXMLFactory.h"

namespace {

// One context value and one TIE meta-class per interface. The context is set
// by the first creation and read by every call, on whatever thread.
template <class Interface>
struct TieTraits;

// Stamps out the traits of one interface. The pasted literals form the meta-class name, so
// VEKITXIPersistent gives "TIEVEKITXIPersistentVEKPexXMLFactory", which matches the class name
// used further down; a renamed TIE class needs the same change here. Meta() keeps its result in a
// local static, so the framework is asked once, at the first call, and concurrent first callers
// wait for that one result.
#define VEK_TIE_TRAITS(Interface)                                                               \
  template <>                                                                                   \
  struct TieTraits<Interface> {                                                                 \
    static std::atomic<VEKTieContext*> context;                                                 \
    static const VEKMetaClass* Meta() {                                                         \
      static const VEKMetaClass* meta =                                                         \
          fct_RetrieveInterfaceMetaObject(IID_##Interface, "TIE" #Interface "VEKPexXMLFactory", \
                                          TypeOfClass_TIE, Interface::MetaObject());            \
      return meta;                                                                              \
    }                                                                                           \
  };                                                                                            \
  std::atomic<VEKTieContext*> TieTraits<Interface>::context{nullptr};

// TieTraits has no general definition, so an interface without a line here fails to compile as
// soon as a VEKPexTie of it is used. The argument has to be the bare interface name, because it is
// pasted behind IID_ and turned into text.
VEK_TIE_TRAITS(VEKICreateInstance)
VEK_TIE_TRAITS(VEKIExportDocumentLinks)
VEK_TIE_TRAITS(VEKIExportProductStructure)
VEK_TIE_TRAITS(VEKIExportTechObject)
VEK_TIE_TRAITS(VEKITXIPersistent)

#undef VEK_TIE_TRAITS

// The framework part of every TIE: reference counting, queries and the
// implementation behind it.
template <class Interface>
class VEKPexTie : public Interface {
 public:
  using Traits = TieTraits<Interface>;

  // Reference counting and queries by IID work on the framework's state record; the TIE class
  // keeps no count of its own. Code that changed the count anywhere else would get out of step
  // with the decision Release receives.
  HRESULT QueryInterface(const VEKIID& iid, void** out) override {
    return Tie_Query(state, iid, out);
  }
  unsigned long AddRef() override { return Tie_AddRef(state); }
  // The framework decides when the TIE ends: Tie_Release reports it through mustDelete, which
  // starts as false so that an untouched flag means the TIE lives on.
  unsigned long Release() override {
    bool mustDelete = false;
    unsigned long n = Tie_Release(state, mustDelete);
    // The count was copied to n beforehand because state is gone after this line; nothing after
    // the delete may touch a member. The destructor is virtual, so the delete also ends the
    // derived TIE correctly.
    if (mustDelete) delete this;
    return n;
  }
  // The four type-information operations are answered by the framework from the TIE's state and do
  // not go through Forward, so the component takes no part in them at this level.
  HRESULT GetTypeInfoCount(unsigned int* count) override {
    return Tie_GetTypeInfoCount(state, count);
  }
  HRESULT GetTypeInfo(unsigned int index, unsigned long locale, void** info) override {
    return Tie_GetTypeInfo(state, index, locale, info);
  }
  HRESULT GetIDsOfNames(const VEKIID& iid, const char** names, unsigned int count,
                        unsigned long locale, long* ids) override {
    return Tie_GetIDsOfNames(state, iid, names, count, locale, ids);
  }
  HRESULT Invoke(long id, const VEKIID& iid, unsigned long locale, unsigned short flags,
                 void* params, void* result, void* exception, unsigned int* argError) override {
    return Tie_Invoke(state, id, iid, locale, flags, params, result, exception, argError);
  }
  // By name, the interfaces of the component behind this TIE.
  HRESULT QueryInterface(const char* interfaceName, void** out) override {
    // Without a component the caller's pointer is cleared, so that a caller who ignores the result
    // does not go on with an old value. On this path out may be null.
    if (!state.impl) {
      if (out) *out = nullptr;
      return E_FAIL;
    }
    return state.impl->QueryInterface(interfaceName, out);
  }
  // Runs for a TIE that was released and also for one whose construction failed, since CreateTie
  // deletes that one directly. The body runs before the member state is destroyed, so Tie_Destruct
  // still finds it whole.
  ~VEKPexTie() override { Tie_Destruct(state); }
  const VEKMetaClass* GetMetaObject() const override { return Traits::Meta(); }
  // Returns the pointer as it is held, null when nothing is bound, and adds no reference here; a
  // caller that keeps it beyond the life of the TIE has to take its own.
  VEKBaseUnknown* GetImpl(int /*reserved*/ = 0) const override { return state.impl; }

  // Public because CreateTie, which is not a member, has it filled in by Tie_Construct after the
  // TIE is allocated. Until that has succeeded, the TIE must not be handed out.
  VEKTieState state;

 protected:
  // Runs op on the component behind this TIE; 0x80004005 without one or when
  // op throws.
  template <class Op>
  HRESULT Forward(Op&& op) {
    // The stack context is built inside the try block as well, so an exception from its
    // constructor or from Run becomes E_FAIL just like one from op. By the time a handler runs,
    // the context has been unwound.
    try {
      // The context is a local so that it stays in place for the whole of op and ends on every way
      // out, by return or by exception. Shortening its life to the Run call would leave op running
      // without it.
      Tie_StackCtx ctx(Traits::context, state.impl);
      // This cast checks nothing at run time. It relies on CreateTie, which turns away an impl
      // that is not a VEKPexXMLFactory before a TIE is bound to it.
      auto* component = static_cast<VEKPexXMLFactory*>(ctx.Run());
      if (!component) return E_FAIL;
      // The component's own result goes back unchanged, so a caller cannot tell an E_FAIL that the
      // component returned from one that Forward produced.
      return op(*component);
    } catch (...) {
      return E_FAIL;
    }
  }
};

class TIEVEKICreateInstanceVEKPexXMLFactory : public VEKPexTie<VEKICreateInstance> {
 public:
  HRESULT CreateInstance(void** newObject) override {
    // The same pattern serves every operation below: the lambda captures the arguments by
    // reference, which holds because Forward runs it before returning and does not store it. An
    // operation that kept the lambda for later would be left with dangling references.
    return Forward([&](VEKPexXMLFactory& c) { return c.CreateInstance(newObject); });
  }
};

class TIEVEKITXIPersistentVEKPexXMLFactory : public VEKPexTie<VEKITXIPersistent> {
 public:
  HRESULT Save(const VEKUnicodeString& path) override {
    return Forward([&](VEKPexXMLFactory& c) { return c.Save(path); });
  }
};

// Optional texts arrive as pointers and are handed on as they are, null included. This layer
// neither tests nor replaces them, so a rule about a missing value has to be placed in the
// component and not here.
class TIEVEKIExportDocumentLinksVEKPexXMLFactory : public VEKPexTie<VEKIExportDocumentLinks> {
 public:
  HRESULT BeginLinkExport() override {
    return Forward([&](VEKPexXMLFactory& c) { return c.BeginLinkExport(); });
  }
  HRESULT EndLinkExport() override {
    return Forward([&](VEKPexXMLFactory& c) { return c.EndLinkExport(); });
  }
  // If Forward finds no component, the lambda does not run and alreadyPresent keeps whatever the
  // caller had in it. The value is therefore meaningful only after a successful result.
  HRESULT AddAssemblyDocument(const VEKUnicodeString& filePath, int* alreadyPresent,
                              const VEKUnicodeString* identifier, const VEKUnicodeString* name,
                              const VEKUnicodeString* type) override {
    return Forward([&](VEKPexXMLFactory& c) {
      return c.AddAssemblyDocument(filePath, alreadyPresent, identifier, name, type);
    });
  }
  // Takes the same parameter list as AddAssemblyDocument, so calling the wrong one of the two in
  // the lambda would still compile; the method name is all that separates them.
  HRESULT AddPartDocument(const VEKUnicodeString& filePath, int* alreadyPresent,
                          const VEKUnicodeString* identifier, const VEKUnicodeString* name,
                          const VEKUnicodeString* type) override {
    return Forward([&](VEKPexXMLFactory& c) {
      return c.AddPartDocument(filePath, alreadyPresent, identifier, name, type);
    });
  }
  HRESULT EndAssemblyDocument() override {
    return Forward([&](VEKPexXMLFactory& c) { return c.EndAssemblyDocument(); });
  }
  HRESULT SetDocumentSource(const VEKUnicodeString& filePath,
                            const VEKUnicodeString* firstQualifier,
                            const VEKUnicodeString* secondQualifier) override {
    return Forward([&](VEKPexXMLFactory& c) {
      return c.SetDocumentSource(filePath, firstQualifier, secondQualifier);
    });
  }
  // The parameter order differs from the two operations above: issuedFromPath stands before
  // identifier and name, and reserved takes the last place. The pointers share one type, so an
  // order copied from AddPartDocument would compile and mix up the texts.
  HRESULT AddIssuedDocument(const VEKUnicodeString& filePath, int* alreadyPresent,
                            const VEKUnicodeString* issuedFromPath,
                            const VEKUnicodeString* identifier, const VEKUnicodeString* name,
                            void* reserved) override {
    return Forward([&](VEKPexXMLFactory& c) {
      return c.AddIssuedDocument(filePath, alreadyPresent, issuedFromPath, identifier, name,
                                 reserved);
    });
  }
};

class TIEVEKIExportProductStructureVEKPexXMLFactory : public VEKPexTie<VEKIExportProductStructure> {
 public:
  HRESULT BeginProductStructure(int& mode) override {
    // mode is a reference and is captured as one, so the component is given the caller's own
    // variable. A capture by value would hand it a copy made for this call.
    return Forward([&](VEKPexXMLFactory& c) { return c.BeginProductStructure(mode); });
  }
  HRESULT EndProductStructure() override {
    return Forward([&](VEKPexXMLFactory& c) { return c.EndProductStructure(); });
  }
  HRESULT AddProductAttribute(const VEKUnicodeString& name, const VEKUnicodeString& value,
                              const VEKUnicodeString& type) override {
    return Forward([&](VEKPexXMLFactory& c) { return c.AddProductAttribute(name, value, type); });
  }
  // The lists are passed by reference and types may be null. Their lengths are not compared here,
  // so nothing at this level ensures that each name has a value.
  HRESULT AddProductAttributes(const VEKListValVEKUnicodeString& names,
                               const VEKListValVEKUnicodeString& values,
                               const VEKListValVEKUnicodeString* types) override {
    return Forward(
        [&](VEKPexXMLFactory& c) { return c.AddProductAttributes(names, values, types); });
  }
  HRESULT AddInstanceAttribute(const VEKUnicodeString& name,
                               const VEKUnicodeString& value) override {
    return Forward([&](VEKPexXMLFactory& c) { return c.AddInstanceAttribute(name, value); });
  }
  HRESULT AddInstanceAttributes(const VEKListValVEKUnicodeString& names,
                                const VEKListValVEKUnicodeString& values) override {
    return Forward([&](VEKPexXMLFactory& c) { return c.AddInstanceAttributes(names, values); });
  }
  HRESULT AddRepresentationFile(const VEKUnicodeString& path,
                                const VEKUnicodeString* issuedFromPath) override {
    return Forward(
        [&](VEKPexXMLFactory& c) { return c.AddRepresentationFile(path, issuedFromPath); });
  }
  // position travels as a bare pointer without a length, so neither the compiler nor this layer
  // can tell how many numbers stand behind it; null is passed on too.
  HRESULT AddCoordinateSystem(const VEKUnicodeString& instanceId,
                              const VEKUnicodeString& instanceName,
                              const double* position) override {
    return Forward([&](VEKPexXMLFactory& c) {
      return c.AddCoordinateSystem(instanceId, instanceName, position);
    });
  }
  // Four of the seven arguments are text pointers of one type, with position between them.
  // Swapping two of those four would compile without a warning, so a change to the order has to be
  // made in the interface, here and in the component together.
  HRESULT AddAssembly(const VEKUnicodeString& referenceName, int* alreadyExported,
                      const VEKUnicodeString* documentPath, const double* position,
                      const VEKUnicodeString* issuedFromPath, const VEKUnicodeString* instanceId,
                      const VEKUnicodeString* instanceName) override {
    return Forward([&](VEKPexXMLFactory& c) {
      return c.AddAssembly(referenceName, alreadyExported, documentPath, position, issuedFromPath,
                           instanceId, instanceName);
    });
  }
  HRESULT AddPart(const VEKUnicodeString& referenceName, int* alreadyExported,
                  const VEKUnicodeString* documentPath, const double* position,
                  const VEKUnicodeString* issuedFromPath, const VEKUnicodeString* instanceId,
                  const VEKUnicodeString* instanceName) override {
    return Forward([&](VEKPexXMLFactory& c) {
      return c.AddPart(referenceName, alreadyExported, documentPath, position, issuedFromPath,
                       instanceId, instanceName);
    });
  }
  HRESULT AddExternalReference(const VEKUnicodeString& path) override {
    return Forward([&](VEKPexXMLFactory& c) { return c.AddExternalReference(path); });
  }
  HRESULT AddDocumentAttributes(const VEKListValVEKUnicodeString& names,
                                const VEKListValVEKUnicodeString& values) override {
    return Forward([&](VEKPexXMLFactory& c) { return c.AddDocumentAttributes(names, values); });
  }
  HRESULT Synchronize() override {
    return Forward([&](VEKPexXMLFactory& c) { return c.Synchronize(); });
  }
  HRESULT EndAssembly() override {
    return Forward([&](VEKPexXMLFactory& c) { return c.EndAssembly(); });
  }
  HRESULT AddPublication(const VEKUnicodeString& name) override {
    return Forward([&](VEKPexXMLFactory& c) { return c.AddPublication(name); });
  }
  HRESULT EndPublication() override {
    return Forward([&](VEKPexXMLFactory& c) { return c.EndPublication(); });
  }
  HRESULT AddMaterial(const VEKUnicodeString& name) override {
    return Forward([&](VEKPexXMLFactory& c) { return c.AddMaterial(name); });
  }
};

class TIEVEKIExportTechObjectVEKPexXMLFactory : public VEKPexTie<VEKIExportTechObject> {
 public:
  HRESULT OpenTechObjectDocument(const VEKUnicodeString& path) override {
    return Forward([&](VEKPexXMLFactory& c) { return c.OpenTechObjectDocument(path); });
  }
  HRESULT SaveTechObjectDocument(const VEKUnicodeString& path) override {
    return Forward([&](VEKPexXMLFactory& c) { return c.SaveTechObjectDocument(path); });
  }
  // Six texts, then a double and two ints: the compiler cannot notice a first link exchanged for a
  // second, nor the two orientations exchanged for each other. Keep the order in the lambda equal
  // to the order in the signature.
  HRESULT AddCoordinateSystemConstraint(const VEKUnicodeString& id, const VEKUnicodeString& name,
                                        const VEKUnicodeString& firstLinkName,
                                        const VEKUnicodeString& firstLinkData,
                                        const VEKUnicodeString& secondLinkName,
                                        const VEKUnicodeString& secondLinkData, double offset,
                                        int firstOrientation, int secondOrientation) override {
    return Forward([&](VEKPexXMLFactory& c) {
      return c.AddCoordinateSystemConstraint(id, name, firstLinkName, firstLinkData, secondLinkName,
                                             secondLinkData, offset, firstOrientation,
                                             secondOrientation);
    });
  }
  HRESULT AddAppObject(const VEKUnicodeString& identifier, const VEKUnicodeString& name,
                       const VEKUnicodeString& application, const VEKUnicodeString* sourceId,
                       const VEKUnicodeString* alias) override {
    return Forward([&](VEKPexXMLFactory& c) {
      return c.AddAppObject(identifier, name, application, sourceId, alias);
    });
  }
  HRESULT AddPtdLink(const VEKUnicodeString& name, const VEKUnicodeString* timeStamp,
                     const VEKUnicodeString* syncTimeStamp) override {
    return Forward(
        [&](VEKPexXMLFactory& c) { return c.AddPtdLink(name, timeStamp, syncTimeStamp); });
  }
  HRESULT AddOwner(const VEKUnicodeString& id, const VEKUnicodeString* sourceId,
                   const VEKUnicodeString* relativeId, const VEKUnicodeString* type) override {
    return Forward([&](VEKPexXMLFactory& c) { return c.AddOwner(id, sourceId, relativeId, type); });
  }
  HRESULT AddAppObjectAttribute(const VEKUnicodeString& name, const VEKUnicodeString& value,
                                const VEKUnicodeString& type) override {
    return Forward([&](VEKPexXMLFactory& c) { return c.AddAppObjectAttribute(name, value, type); });
  }
  HRESULT AddAppObjectData(const VEKUnicodeString& application,
                           const VEKUnicodeString& data) override {
    return Forward([&](VEKPexXMLFactory& c) { return c.AddAppObjectData(application, data); });
  }
  // AddOwner, AddPtdLinkDocLink and AddPointedObject share one parameter list, so only the name
  // called in the lambda decides where the data goes.
  HRESULT AddPtdLinkDocLink(const VEKUnicodeString& id, const VEKUnicodeString* sourceId,
                            const VEKUnicodeString* relativeId,
                            const VEKUnicodeString* type) override {
    return Forward(
        [&](VEKPexXMLFactory& c) { return c.AddPtdLinkDocLink(id, sourceId, relativeId, type); });
  }
  HRESULT AddPointedObject(const VEKUnicodeString& id, const VEKUnicodeString* sourceId,
                           const VEKUnicodeString* relativeId,
                           const VEKUnicodeString* type) override {
    return Forward(
        [&](VEKPexXMLFactory& c) { return c.AddPointedObject(id, sourceId, relativeId, type); });
  }
  // Parallel to AddAppObjectAttribute, with the same three texts; the two must stay separate calls
  // because the arguments do not say which object is meant.
  HRESULT AddPtdLinkAttribute(const VEKUnicodeString& name, const VEKUnicodeString& value,
                              const VEKUnicodeString& type) override {
    return Forward([&](VEKPexXMLFactory& c) { return c.AddPtdLinkAttribute(name, value, type); });
  }
  HRESULT AddPtdLinkData(const VEKUnicodeString& application,
                         const VEKUnicodeString& data) override {
    return Forward([&](VEKPexXMLFactory& c) { return c.AddPtdLinkData(application, data); });
  }
};

// A new TIE of class Tie bound to impl, or to a new component when impl is
// null. Null when no memory is left or impl is not an export component.
template <class Tie>
VEKBaseUnknown* CreateTie(VEKBaseUnknown* impl, VEKBaseUnknown* outer) {
  // Tested before anything is allocated, so a refusal has nothing to undo. A null impl passes,
  // since it asks for a new component.
  if (impl && !dynamic_cast<VEKPexXMLFactory*>(impl)) return nullptr;
  Tie* tie = new Tie();  // VEKBaseUnknown's operator new: null when no memory is left
  if (!tie) return nullptr;
  using Traits = typename Tie::Traits;
  // Each TIE class keeps the context of its first creation; creators may be
  // called on several threads at once.
  static std::mutex creating;
  // The static mutex exists once per TIE class, so creations of different classes do not hold each
  // other up. It covers the read of the stored context, the construction and the store. It is not
  // recursive: Tie_Construct must not lead to another creation of the same TIE class on this
  // thread.
  std::lock_guard<std::mutex> lock(creating);
  VEKTieContext* context = nullptr;
  try {
    // On the first creation the stored context is null; later ones pass in what an earlier
    // creation stored. CreateExportComponent is handed over as a function, so the framework can
    // make the component itself when impl is null.
    context = Tie_Construct(tie->state, Traits::Meta(), &CLSID_VEKPexXMLFactory,
                            TypeOfClass_Implementation, Traits::context, &CreateExportComponent,
                            impl, outer);
  } catch (...) {
    // Turns an exception into the same null that a plain failure gives, so both take the one
    // clean-up path below and nothing is thrown out of the extern "C" creators.
    context = nullptr;
  }
  if (!context) {
    // Deleted directly and not through Release, because the TIE was never handed out and its state
    // may not hold a usable count.
    delete tie;  // releases impl if it was bound
    return nullptr;
  }
  // Stored only after success, so a failed creation leaves the earlier context in force. Forward
  // reads it without the mutex, which is why the variable is atomic.
  Traits::context = context;
  return tie;
}

}  // namespace

extern "C" {

// The creators have C linkage, so their exported names are free of C++ mangling and overloading is
// impossible; each interface therefore needs a name of its own. Called with two nulls, this one
// returns a TIE on a new component; called with an impl of another class, it returns null.
VEK_EXPORT VEKBaseUnknown* CreateTIEVEKICreateInstanceVEKPexXMLFactory(VEKBaseUnknown* impl,
                                                                       VEKBaseUnknown* outer) {
  return CreateTie<TIEVEKICreateInstanceVEKPexXMLFactory>(impl, outer);
}

VEK_EXPORT VEKBaseUnknown* CreateTIEVEKIExportDocumentLinksVEKPexXMLFactory(VEKBaseUnknown* impl,
                                                                            VEKBaseUnknown* outer) {
  return CreateTie<TIEVEKIExportDocumentLinksVEKPexXMLFactory>(impl, outer);
}

// Each creator must name the TIE class of its own interface. All return VEKBaseUnknown, so the
// compiler would accept a wrong class here.
VEK_EXPORT VEKBaseUnknown* CreateTIEVEKIExportProductStructureVEKPexXMLFactory(
    VEKBaseUnknown* impl, VEKBaseUnknown* outer) {
  return CreateTie<TIEVEKIExportProductStructureVEKPexXMLFactory>(impl, outer);
}

VEK_EXPORT VEKBaseUnknown* CreateTIEVEKIExportTechObjectVEKPexXMLFactory(VEKBaseUnknown* impl,
                                                                         VEKBaseUnknown* outer) {
  return CreateTie<TIEVEKIExportTechObjectVEKPexXMLFactory>(impl, outer);
}

VEK_EXPORT VEKBaseUnknown* CreateTIEVEKITXIPersistentVEKPexXMLFactory(VEKBaseUnknown* impl,
                                                                      VEKBaseUnknown* outer) {
  return CreateTie<TIEVEKITXIPersistentVEKPexXMLFactory>(impl, outer);
}

// Returns 1 without reading any state, so the result does not depend on whether the registrations
// below have run.
VEK_EXPORT int CORVANE_KBX2_INTERNAL_VEKORBXML() { return 1; }

}  // extern "C"

// Registration at module load: the two text constants first, then one
// dictionary entry per interface, in this order.
namespace {

// Called for the side effect alone: the comma operator runs both calls from left to right, drops
// their results and yields true. Objects of one source file are initialised in the order of their
// definition, so this line must stay above the dictionary entries to run before them.
const bool g_constantsBuilt =
    (VEKPexXMLFactory::GetTarnexVersionName(), VEKPexXMLFactory::GetTarnexVersion(), true);

// The constructor does the registering; the objects themselves are not read again. All five
// creators have the same function type, so pairing an interface with the wrong creator would
// compile and show up only when a client asks for that interface.
const VEKFillDictionary g_fillCreateInstance(VEKPexXMLFactory::MetaObject(),
                                             VEKICreateInstance::MetaObject(),
                                             &CreateTIEVEKICreateInstanceVEKPexXMLFactory, nullptr,
                                             1);
const VEKFillDictionary g_fillDocumentLinks(VEKPexXMLFactory::MetaObject(),
                                            VEKIExportDocumentLinks::MetaObject(),
                                            &CreateTIEVEKIExportDocumentLinksVEKPexXMLFactory,
                                            nullptr, 1);
const VEKFillDictionary g_fillProductStructure(VEKPexXMLFactory::MetaObject(),
                                               VEKIExportProductStructure::MetaObject(),
                                               &CreateTIEVEKIExportProductStructureVEKPexXMLFactory,
                                               nullptr, 1);
const VEKFillDictionary g_fillTechObject(VEKPexXMLFactory::MetaObject(),
                                         VEKIExportTechObject::MetaObject(),
                                         &CreateTIEVEKIExportTechObjectVEKPexXMLFactory, nullptr,
                                         1);
// A further interface needs a traits line, a TIE class, a creator and an entry like this one;
// leaving out the entry still builds.
const VEKFillDictionary g_fillPersistent(VEKPexXMLFactory::MetaObject(),
                                         VEKITXIPersistent::MetaObject(),
                                         &CreateTIEVEKITXIPersistentVEKPexXMLFactory, nullptr, 1);

}  // namespace
