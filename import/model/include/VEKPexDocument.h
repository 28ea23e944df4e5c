// VEKPexDocument: a document of an E-BOM file (a "Document" element or the
// target of a "DocLink"), with its links to other documents and its
// attributes. Created and owned by the loader; PointsTo and IssuedFrom
// targets are not owned.
#pragma once

#include "VEKPexAttributeList.h"
#include "VEKPexDocumentList.h"
#include "VEKUnicodeString.h"

class VEK_EXPORT VEKPexDocument {
 public:
  // Destroys the attribute list; never the linked documents.
  virtual ~VEKPexDocument() = default;
  // Copy-out getters: copy the stored text into out; true.
  virtual bool GetIdentifier(VEKUnicodeString& out) const = 0;
  virtual bool GetSourceUuid(VEKUnicodeString& out) const = 0;
  virtual bool SetSourceUuid(const VEKUnicodeString& text) = 0;
  virtual bool GetName(VEKUnicodeString& out) const = 0;
  virtual bool SetName(const VEKUnicodeString& text) = 0;
  virtual bool GetFilePath(VEKUnicodeString& out) const = 0;
  virtual bool SetFilePath(const VEKUnicodeString& text) = 0;
  virtual bool GetType(VEKUnicodeString& out) const = 0;
  virtual bool SetType(const VEKUnicodeString& text) = 0;
  virtual int GetPointsToCount() const = 0;
  // The same document may be added more than once.
  virtual bool AddPointsTo(VEKPexDocument* target) = 0;
  // Removes the first link to target; false when none.
  virtual bool RemovePointsTo(VEKPexDocument* target) = 0;
  // *out := the document's own PointsTo list (entries are VEKPexDocument*); true.
  virtual bool GetPointsToList(VEKPexDocumentList** out) = 0;
  // The flag is set when the document's element holds an "Exposition".
  virtual bool SetExposition(bool exposition) = 0;
  virtual bool IsExposition() const = 0;
  // Null: false, the earlier link stays. Else replaces the link; true.
  virtual bool SetIssuedFrom(VEKPexDocument* source) = 0;
  // No link: false, *out untouched.
  virtual bool GetIssuedFrom(VEKPexDocument** out) const = 0;
  // Adds an attribute of Type "String"; false when the attribute list cannot
  // be created.
  virtual bool AddAttribute(const VEKUnicodeString& name, const VEKUnicodeString& value) = 0;
  // True only when at least one attribute exists; else *out untouched.
  virtual bool GetAttributes(VEKPexAttributeList** out) = 0;
};
