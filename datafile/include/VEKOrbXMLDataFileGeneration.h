// VEKOrbXMLDataFileGeneration: writes a small E-BOM data file of Version "0.1",
// one "Document" element per file with a fixed set of optional properties.
//
//   VEKOrbXMLDataFileGeneration gen;
//   gen.CreateDocument();                 // or gen.LoadDocument("old.xml")
//   gen.AddDocument("/parts/bolt.part");
//   gen.AddAttribute("OriginalVolume", "12.5");
//   gen.SaveDocument("data.xml");
//
// Texts passed in are C strings in the local code page (UTF-8 here). Results:
// 0 success, 0x80004005 failure. Copies share one document tree and keep their
// own started flags.
#pragma once

#include <memory>

#include "VEKHostTypes.h"
#include "VEKLoadDiagnostic.h"

class VEK_EXPORT VEKOrbXMLDataFileGeneration {
 public:
  // Initialises the XML library; no document yet.
  VEKOrbXMLDataFileGeneration();
  VEKOrbXMLDataFileGeneration(const VEKOrbXMLDataFileGeneration& other);
  VEKOrbXMLDataFileGeneration& operator=(const VEKOrbXMLDataFileGeneration& other);
  virtual ~VEKOrbXMLDataFileGeneration();

  // A new document with its "E-BOM" root. 0x80004005 when this object already
  // created or loaded one.
  virtual HRESULT CreateDocument();
  // Loads the file at path. 0 when its root is "E-BOM" with Version "0.1".
  // 0x80004005 for a null path, an object that already created or loaded a
  // document, a file that cannot be read or parsed (then no document is
  // kept), or another root or version (then the file's document is kept).
  virtual HRESULT LoadDocument(const char* path);
  // Writes the document to path, one tag per line. 0x80004005, and nothing
  // written, for a null or unresolvable path, no document, a file that cannot
  // be opened for writing (a read-only one) or not be written completely; a
  // previous file then stays as it was. A replaced file keeps its permissions.
  virtual HRESULT SaveDocument(const char* path);
  // Appends a "Document" element with that "FilePath"; it receives the next
  // properties. 0x80004005 without a document, for a null path, or for a
  // path holding a character that XML cannot hold (a control character other
  // than tab, line feed and carriage return).
  virtual HRESULT AddDocument(const char* filePath);
  // Sets a property of the latest "Document" (a second value replaces the
  // first). 0x80004005 for a null name or value, a value holding a character
  // that XML cannot hold, no "Document" yet, or a name
  // other than "OriginalVolume", "OriginalArea", "QMXFilePath", "Gx", "Gy",
  // "Gz", "TranslationTime", "OriginalType", "COGx", "COGy", "COGz".
  virtual HRESULT AddAttribute(const char* name, const char* value);
  // Why the latest LoadDocument failed (reason, line and column where
  // known), and what it saw of the root element; no failure after a load
  // that succeeded or before any.
  virtual const VEKLoadDiagnostic& GetLoadDiagnostic() const;
  // Why the latest SaveDocument failed, which itself says only 0x80004005:
  // 0x8007xxxx with errno in the low bits for a system call of the save (a
  // directory or a named pipe that no process reads as the target, a full
  // disk, a read-only file), 0x80004005 for its other refusals; 0 after a
  // save that succeeded or before any. Not virtual: the table of virtual
  // operations stays as it is.
  HRESULT GetSaveFailure() const;

 private:
  // The document, its root element, the started flag, the latest "Document"
  // element, the load diagnostic and the save failure; null only when no memory was left at
  // construction, and then every operation fails. A copy copies them all.
  struct Fields;
  std::unique_ptr<Fields> fields;
};
