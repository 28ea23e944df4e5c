// VEKXmlServer: the shared entry point for client code that reads an E-BOM file
// as a plain tree of VEKXmlComponent, VEKXmlDocument and VEKXmlAttribute
// records.
//
//   VEKXmlServer* server = VEKXmlServer::GetCurrentServer();
//   if (server && server->LoadXmlFile(path) == 0) {
//     VEKXmlComponent* root = nullptr;
//     server->GetRootComponent(root);
//     ... walk root with the record getters ...
//   }
//   if (server) server->Release();  // one Release per GetCurrentServer
//
// The server owns the tree and the documents until its last Release. One
// thread at a time: the shared server and its count are plain values.
#pragma once

#include "VEKHostTypes.h"
#include "VEKLoadDiagnostic.h"
#include "VEKUnicodeString.h"
#include "VEKXmlComponent.h"
#include "VEKXmlDocument.h"

class VEKPexComponent;
class VEKPexReference;
class VEKPexXMLLoader;
class VEKXmlRecordArena;
class VEKXmlServerTables;

class VEK_EXPORT VEKXmlServer {
 public:
  // The shared server with its reference count raised by 1; created on first
  // use with count 1. Null when it cannot be created.
  static VEKXmlServer* GetCurrentServer();
  // Count - 1; returns the new count. At 0 the server is destroyed with its
  // tree and documents, and the next GetCurrentServer makes a new one.
  int Release();
  // Reads the E-BOM file at path (UTF-16, null-terminated) and copies its
  // component tree: the first successful load makes the root, later loads add
  // the file's top component as the last child of that root. 0, or 0x80004005
  // for a null path, a file that cannot be read, no root component, or no
  // memory.
  HRESULT LoadXmlFile(const unsigned short* path);
  // As LoadXmlFile, reading from the open descriptor fd (a pipe, standard
  // input or a file the caller opened; it stays open and the caller's). name
  // (UTF-16, may be null) stands for the input in messages.
  HRESULT LoadXmlDescriptor(int fd, const unsigned short* name);
  // Why the latest LoadXmlFile or LoadXmlDescriptor failed (reason, line and
  // column where known), and what it saw of the root element.
  const VEKLoadDiagnostic& GetLoadDiagnostic() const;
  // No root: 0x80004005, out unchanged. Else out = the root (owned by the
  // server), 0.
  HRESULT GetRootComponent(VEKXmlComponent*& out) const;

 protected:
  VEKXmlServer() = default;
  virtual ~VEKXmlServer();
  // Count + 1; returns the new count.
  int AddRef();

 private:
  // One shared server owns one tree: never copied.
  VEKXmlServer(const VEKXmlServer&) = delete;
  VEKXmlServer& operator=(const VEKXmlServer&) = delete;

  // Appends a document with that storage name. E_FAIL for an empty name or no
  // memory.
  HRESULT CreateNewDoc(const VEKUnicodeString& storageName);
  // The component's reference, or null (also for a null component).
  VEKPexReference* GetReference(VEKPexComponent* component);
  // The file path of the first document that a Rep of the component's
  // reference names by its Shape Id. E_FAIL, path unchanged, when there is
  // none (or no loader).
  HRESULT GetShapePathInfo(VEKPexComponent* component, VEKUnicodeString& path);
  // Adds the reference's attributes (name, value, type) to the document.
  HRESULT AddReferenceAttributes(VEKPexReference* reference, VEKXmlDocument* doc);
  // Copies component and its subtree below parent (null: as the root). The
  // walk iterates, so any depth fits. The result is that of the last component
  // transferred, as the records are filled in order.
  HRESULT TransferComponent(VEKPexComponent* component, VEKXmlComponent* parent);
  // The first document of that storage name, or one made for it; null for an
  // empty name or no memory.
  VEKXmlDocument* DocumentFor(const VEKUnicodeString& storageName);
  // One load through a new loader; read runs the loader's reading entry.
  template <class Read>
  HRESULT Load(Read read);

  static VEKXmlServer* _current;

  int referenceCount = 1;
  int documentCount = 0;
  int documentCapacity = 0;
  VEKXmlDocument** documents = nullptr;
  VEKXmlComponent* root = nullptr;
  VEKPexXMLLoader* loader = nullptr;
  // Holds the tree's and the documents' records (made on the first
  // transfer); they go with it.
  VEKXmlRecordArena* arena = nullptr;
  // The document of each storage name, and which reference gave which
  // document its attributes.
  VEKXmlServerTables* tables = nullptr;
  VEKLoadDiagnostic lastDiagnostic;
};
