#include "VEKXmlServer.h"

#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <set>
#include <utility>
#include <unordered_map>
#include <vector>

#include "VEKPexXMLLoader.h"
#include "VEKXmlRecordArrays.h"

VEKXmlServer* VEKXmlServer::_current = nullptr;

namespace {

std::vector<unsigned short> RecordText(const VEKUnicodeString& text) {
  return vekxml::ToRecordText(text.Units());
}

// The children of component in reading order, taken in one walk of its list.
std::vector<VEKPexComponent*> ChildrenOf(VEKPexComponent* component) {
  std::vector<VEKPexComponent*> children;
  VEKPexComponentList* list = nullptr;
  if (!component->GetChildren(&list) || !list) return children;
  list->ResetCursor();
  void* item = nullptr;
  while (list->Next(&item)) children.push_back(static_cast<VEKPexComponent*>(item));
  return children;
}

}  // namespace

VEKXmlServer* VEKXmlServer::GetCurrentServer() {
  if (_current) {
    _current->AddRef();
    return _current;
  }
  _current = new (std::nothrow) VEKXmlServer();
  return _current;
}

int VEKXmlServer::AddRef() { return ++referenceCount; }

int VEKXmlServer::Release() {
  const int count = --referenceCount;
  if (count != 0) return count;
  if (_current == this) _current = nullptr;
  delete this;
  return 0;
}

VEKXmlServer::~VEKXmlServer() {
  delete root;
  delete loader;
  for (int i = 0; i < documentCount; ++i) delete documents[i];
  std::free(static_cast<void*>(documents));
}

HRESULT VEKXmlServer::LoadXmlFile(const unsigned short* path) {
  lastDiagnostic.Clear();
  if (!path) {
    lastDiagnostic.Fail(VEKLoadCannotOpen, "no path given");
    return E_FAIL;
  }
  std::u16string units;
  for (const unsigned short* p = path; *p; ++p) units.push_back(static_cast<char16_t>(*p));
  const VEKUnicodeString file(std::move(units));
  return Load([&file](VEKPexXMLLoader& l) { return l.LoadFile(file); });
}

HRESULT VEKXmlServer::LoadXmlDescriptor(int fd, const unsigned short* name) {
  lastDiagnostic.Clear();
  std::u16string units;
  for (const unsigned short* p = name; p && *p; ++p) units.push_back(static_cast<char16_t>(*p));
  const VEKUnicodeString file(std::move(units));
  return Load([fd, &file](VEKPexXMLLoader& l) { return l.LoadDescriptor(fd, file); });
}

const VEKLoadDiagnostic& VEKXmlServer::GetLoadDiagnostic() const { return lastDiagnostic; }

template <class Read>
HRESULT VEKXmlServer::Load(Read read) {
  HRESULT result = E_FAIL;
  try {
    loader = VEKPexXMLLoader::GetXMLLoaderInstance();
    if (!loader) {
      lastDiagnostic.Fail(VEKLoadOutOfMemory, "no loader could be made");
    } else if (read(*loader)) {
      lastDiagnostic = loader->GetLoadDiagnostic();
      if (VEKPexComponent* top = loader->GetRoot()) {
        result = TransferComponent(top, root);
      } else if (lastDiagnostic.rootSeen && lastDiagnostic.rootElement != "E-BOM") {
        lastDiagnostic.Fail(VEKLoadNotEbom, "the root element is \"" + lastDiagnostic.rootElement + "\"");
      } else {
        lastDiagnostic.Fail(VEKLoadNoProductStructure, "the file has no \"Root\" element");
      }
    } else {
      lastDiagnostic = loader->GetLoadDiagnostic();
    }
  } catch (const std::exception&) {
    result = E_FAIL;  // no memory: what was transferred so far stays
    lastDiagnostic.Fail(VEKLoadOutOfMemory, "");
  }
  delete loader;
  loader = nullptr;
  return result;
}

HRESULT VEKXmlServer::GetRootComponent(VEKXmlComponent*& out) const {
  if (!root) return E_FAIL;
  out = root;
  return S_OK;
}

HRESULT VEKXmlServer::CreateNewDoc(const VEKUnicodeString& storageName) {
  if (storageName.IsEmpty()) return E_FAIL;
  if (!vekxml::MakeRoom(documents, documentCount, documentCapacity)) return E_FAIL;
  VEKXmlDocument* doc = new (std::nothrow) VEKXmlDocument();
  if (!doc) return E_FAIL;
  try {
    documentIndex.emplace(storageName.Units(), documentCount);  // keeps the first of a name
  } catch (const std::exception&) {
    delete doc;
    return E_FAIL;
  }
  doc->SetStorageName(RecordText(storageName).data());
  documents[documentCount++] = doc;
  return S_OK;
}

VEKXmlDocument* VEKXmlServer::DocumentFor(const VEKUnicodeString& storageName) {
  if (storageName.IsEmpty()) return nullptr;
  auto found = documentIndex.find(storageName.Units());
  if (found != documentIndex.end()) return documents[found->second];
  if (FAILED(CreateNewDoc(storageName))) return nullptr;
  return documents[documentCount - 1];
}

VEKPexReference* VEKXmlServer::GetReference(VEKPexComponent* component) {
  VEKPexReference* reference = nullptr;
  if (component) component->GetReference(&reference);
  return reference;
}

HRESULT VEKXmlServer::GetShapePathInfo(VEKPexComponent* component, VEKUnicodeString& path) {
  if (!component || !loader) return E_FAIL;
  VEKPexReference* reference = GetReference(component);
  if (!reference) return E_FAIL;
  VEKPexRepList* reps = nullptr;
  if (!reference->GetReps(&reps) || !reps) return E_FAIL;
  reps->ResetCursor();
  VEKPexRep* rep = nullptr;
  while (reps->Next(&rep)) {
    VEKPexShape* shape = rep ? rep->GetShape() : nullptr;
    if (!shape) continue;
    if (VEKPexDocument* doc = loader->LookupDocument(*shape->GetId())) {
      doc->GetFilePath(path);
      return S_OK;
    }
  }
  return E_FAIL;
}

HRESULT VEKXmlServer::AddReferenceAttributes(VEKPexReference* reference, VEKXmlDocument* doc) {
  if (!reference || !doc) return E_FAIL;
  VEKPexAttributeList* list = nullptr;
  if (reference->GetAttributeCount() < 1 || !reference->GetAttributes(&list) || !list) {
    return S_OK;
  }
  // All pairs first, then the types: a lookup by name may use the list's
  // cursor, which must not move during the walk.
  std::vector<VEKUnicodeString> names;
  std::vector<VEKUnicodeString> values;
  list->ResetCursor();
  VEKUnicodeString name;
  VEKUnicodeString value;
  while (list->NextAttribute(name, value)) {
    names.push_back(name);
    values.push_back(value);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    VEKUnicodeString type;
    list->GetAttributeType(names[i], type);
    doc->AddAttribute(RecordText(names[i]).data(), RecordText(values[i]).data(),
                      RecordText(type).data());
  }
  return S_OK;
}

HRESULT VEKXmlServer::TransferComponent(VEKPexComponent* top, VEKXmlComponent* parent) {
  // The walk keeps its own list of open components instead of recursing, so
  // that any depth fits. The model is a tree: every "Child" is a component of
  // its own.
  struct Open {
    VEKXmlComponent* stored;
    std::vector<VEKPexComponent*> children;
    size_t next;
  };
  std::vector<Open> open;
  // The document of each reference's shape, found once: the components of a
  // reference share it (null when it has none), and the model does not
  // change during the walk.
  std::unordered_map<VEKPexReference*, VEKXmlDocument*> documentOfReference;

  // Copies one component below under (null: as the root). Its children are
  // opened to be transferred next; the result then stays a failure unless
  // one of them is transferred, so that the walk's result is that of the last
  // component transferred.
  auto transferOne = [&](VEKPexComponent* component, VEKXmlComponent* under) -> HRESULT {
    if (!component) return E_FAIL;
    VEKUnicodeString name;
    component->GetName(name);
    double position[12];
    component->GetPosition(position);
    VEKPexReference* reference = GetReference(component);
    VEKXmlDocument* doc = nullptr;
    auto known = reference ? documentOfReference.find(reference) : documentOfReference.end();
    if (known != documentOfReference.end()) {
      doc = known->second;  // and its attributes were seen to when it was found
    } else {
      VEKUnicodeString shapePath;
      GetShapePathInfo(component, shapePath);  // stays empty when no document is found
      doc = DocumentFor(shapePath);
      // A document receives a reference's attributes once, however many
      // components share them and however often a file naming the same
      // reference is loaded into this server.
      if (doc && reference && reference->GetIdentifier() &&
          attributed.emplace(reference->GetIdentifier()->Units(), doc).second) {
        AddReferenceAttributes(reference, doc);
      }
      // A document that could not be made is tried again for the next one.
      if (reference && (doc || shapePath.IsEmpty())) documentOfReference.emplace(reference, doc);
    }

    VEKXmlComponent temporary;
    if (!name.IsEmpty()) temporary.SetPartNumber(RecordText(name).data());
    temporary.SetPosition(position);
    if (doc) temporary.SetDocument(doc);
    VEKXmlComponent* stored = nullptr;
    if (under) {
      stored = under->AddChild(&temporary);
    } else {
      stored = new (std::nothrow) VEKXmlComponent(temporary);
      if (stored) root = stored;
    }
    if (!stored) return E_FAIL;
    if (component->GetChildCount() < 1) return S_OK;
    open.push_back(Open{stored, ChildrenOf(component), 0});
    return E_FAIL;
  };

  HRESULT result = transferOne(top, parent);
  while (!open.empty()) {
    Open& last = open.back();
    if (last.next == last.children.size()) {
      open.pop_back();
      continue;
    }
    VEKPexComponent* child = last.children[last.next++];
    result = transferOne(child, last.stored);  // may grow open: last is not used after
  }
  return result;
}
