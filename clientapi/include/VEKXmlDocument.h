// VEKXmlDocument: one document of the client tree, with its storage name (the
// document's file path) and the attributes of the references it shows.
// Created and owned by VEKXmlServer; read-only for client code.
#pragma once

#include "VEKHostTypes.h"
#include "VEKXmlAttribute.h"

class VEK_EXPORT VEKXmlDocument {
 public:
  // Sets array to null and count to 0 first. No attributes: 0x80004005. Else
  // the document's own array (entries 0 to count - 1 in order of addition; an
  // entry may be null) and its count, 0. The array belongs to the document.
  HRESULT GetAttributes(VEKXmlAttribute**& array, int& count) const;
  // As VEKXmlAttribute::GetName, for the storage name.
  HRESULT GetStorageName(unsigned short*& out) const;

 protected:
  friend class VEKXmlServer;
  friend class VEKXmlRecordAccess;  // white-box access for the module's own tests
  friend class VEKXmlRecordArena;   // the server's records, laid in its memory

  VEKXmlDocument() = default;
  // Deep copies: the storage name and every attribute.
  VEKXmlDocument(const VEKXmlDocument& source);
  VEKXmlDocument& operator=(const VEKXmlDocument& source);
  ~VEKXmlDocument();

  // As VEKXmlAttribute::SetName, for the storage name.
  HRESULT SetStorageName(const unsigned short* text);
  // See VEKXmlAttribute::AppendTo.
  HRESULT AddAttribute(const unsigned short* name, const unsigned short* value,
                       const unsigned short* type);

 private:
  int attributeCount = 0;
  int attributeCapacity = 0;
  VEKXmlAttribute** attributes = nullptr;
  unsigned short* storageName = nullptr;
};
