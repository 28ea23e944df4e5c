// VEKXmlAttribute: one name, value and type of a client tree record.
//
// Records are read-only for client code: only the getters are public. Texts
// are null-terminated UTF-16 arrays owned by the record; a text field is either
// null or holds at least one character.
#pragma once

#include "VEKHostTypes.h"

class VEKXmlComponent;
class VEKXmlDocument;
class VEKXmlServer;
class VEKXmlRecordAccess;
class VEKXmlRecordArena;

class VEK_EXPORT VEKXmlAttribute {
 public:
  // Each getter sets out to null first, then returns 0x80004005 when the field
  // is null, else stores the record's own text in out and returns 0. The text
  // belongs to the record: do not free or change it; it stays valid until the
  // record is destroyed.
  HRESULT GetName(unsigned short*& out) const;
  HRESULT GetValue(unsigned short*& out) const;
  HRESULT GetType(unsigned short*& out) const;

 protected:
  friend class VEKXmlComponent;
  friend class VEKXmlDocument;
  friend class VEKXmlServer;
  friend class VEKXmlRecordAccess;  // white-box access for the module's own tests
  friend class VEKXmlRecordArena;   // the server's records, laid in its memory

  VEKXmlAttribute() = default;
  // Copies each field of source that holds a text; the others stay null.
  VEKXmlAttribute(const VEKXmlAttribute& source);
  // Deep copy: the two records never share a text.
  VEKXmlAttribute& operator=(const VEKXmlAttribute& source);
  ~VEKXmlAttribute();

  // Null or empty text: 0x80004005, field unchanged. Else the field becomes a
  // copy of text: 0; out of memory: 0x80004005 with the field null.
  HRESULT SetName(const unsigned short* text);
  HRESULT SetValue(const unsigned short* text);
  HRESULT SetType(const unsigned short* text);

  // Appends a new attribute (name, value, type) to an attribute array that
  // grows by 10 entries when full. Name or value null, or no memory to grow:
  // 0x80004005 and nothing changed. An empty name, value or type (or a null
  // type) leaves that field of the new attribute null; no memory for the new
  // attribute stores a null entry. Else 0.
  static HRESULT AppendTo(VEKXmlAttribute**& array, int& count, int& capacity,
                          const unsigned short* name, const unsigned short* value,
                          const unsigned short* type);
  // Destroys the count attributes of array and frees it.
  static void DestroyArray(VEKXmlAttribute**& array, int& count, int& capacity);

 private:
  unsigned short* name = nullptr;
  unsigned short* value = nullptr;
  unsigned short* type = nullptr;
};
