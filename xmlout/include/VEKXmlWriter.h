// The module's XML text writer: turns a DOM document into UTF-8 text in the one
// fixed E-BOM layout (a declaration line, three comment lines, every start tag
// at the beginning of a line, no indentation, end tags directly after the last
// child).
#pragma once

#include <string>
#include <string_view>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include "VEKDOMHelpers.h"
#include "VEKHostTypes.h"
#include "VEKReplaceFile.h"
#include "VEKUnicodeString.h"

// Output file over the host's file service; writes texts as UTF-8 through one
// conversion buffer that grows geometrically and is reused.
class VEKXmlOutputFile {
 public:
  VEKXmlOutputFile() = default;
  virtual ~VEKXmlOutputFile();
  VEKXmlOutputFile(const VEKXmlOutputFile&) = delete;
  VEKXmlOutputFile& operator=(const VEKXmlOutputFile&) = delete;

  // Opens path for binary writing; the file service's result (negative on
  // failure, and then no file is open).
  HRESULT Open(const VEKUnicodeString& path);
  // Writes text as UTF-8; E_FAIL when no file is open or no buffer could be
  // obtained, else the file service's result.
  HRESULT Write(const VEKUnicodeString& text);
  // Writes bytes as they are; E_FAIL when no file is open.
  HRESULT WriteBytes(const char* bytes, size_t count);
  // E_FAIL when no file is open, else the close result.
  HRESULT Close();
  // Writes to a descriptor that the caller opened and keeps: Close, Detach
  // and the destructor leave it open.
  void Attach(int descriptor);
  void Detach();

  unsigned int BufferCapacity() const { return bufferCapacity; }

 private:
  unsigned int fileHandle = 0;
  unsigned int bufferCapacity = 0;
  char* buffer = nullptr;
  bool attached = false;
};

// Appends value to text with '"', '&', '<', '>' replaced by entity references.
// When inAttribute, tab, line feed and carriage return become "&#9;", "&#10;",
// "&#13;"; in text, carriage return becomes "&#13;". Those characters would
// otherwise not survive a read of the file.
void AppendEscaped(const VEKDOMString& value, VEKUnicodeString& text, bool inAttribute = false);
void AppendEscaped(const XMLCh* value, VEKUnicodeString& text, bool inAttribute = false);

// UTF-8 text gathered for a file and handed to it in large pieces: one
// write per tag would cost a system call per few bytes. Writers append to
// Text() and call Drain() between pieces; Flush() writes the rest.
class VEKXmlOutput {
 public:
  explicit VEKXmlOutput(VEKXmlOutputFile& file) : file_(file) {}
  VEKXmlOutput(const VEKXmlOutput&) = delete;
  VEKXmlOutput& operator=(const VEKXmlOutput&) = delete;
  std::string& Text() { return pending_; }
  // Writes what is gathered once it is at least a piece.
  HRESULT Drain() { return pending_.size() >= kPieceBytes ? Flush() : S_OK; }
  HRESULT Flush();

 private:
  static constexpr size_t kPieceBytes = 128 * 1024;
  VEKXmlOutputFile& file_;
  std::string pending_;
};

// Parts of elements that the owner of a document keeps outside the DOM and
// that the writer writes as if they were there: held attributes after the
// element's DOM attributes, held children before its DOM children. A large
// export holds the bulk of its content this way, its texts already in UTF-8
// (an instance is nine DOM nodes otherwise, a position 24 more, each with
// UTF-16 copies of its texts). Attached to a document, it is asked about
// every element of that document that the writer reaches.
class VEKXmlHeldContent {
 public:
  virtual ~VEKXmlHeldContent() = default;
  // For an element held here: appends its held attributes (' Name = "value"',
  // escaped, in name order) to attributes and its held children, in the
  // writer's layout, to children, both UTF-8, and returns true. False, both
  // unchanged, for any other element.
  virtual bool AppendHeld(const xercesc::DOMElement* element, std::string& attributes,
                          std::string& children) const = 0;
  // Held children that follow an element's DOM children, too many to be
  // given as one text (a Root's instances): whether element has some, and
  // writing them, in the writer's layout, to out (the first failing write
  // stops it and is returned).
  virtual bool HasTrailingChildren(const xercesc::DOMElement* /*element*/) const { return false; }
  virtual HRESULT WriteTrailingChildren(const xercesc::DOMElement* /*element*/,
                                        VEKXmlOutput& /*out*/) const {
    return S_OK;
  }
};

// Appends UTF-8 text escaped as AppendEscaped escapes (the characters it
// replaces are all ASCII, so escaping before or after the encoding gives the
// same bytes).
void VEKAppendEscapedUtf8(std::string_view text, std::string& out, bool inAttribute);
// Appends ' name = "value"' as the writer lays out an attribute, value (UTF-8)
// escaped; for held content.
void VEKAppendAttributeUtf8(const char* name, std::string_view value, std::string& out);
// Appends the UTF-8 form of units (a lone surrogate as U+FFFD, as the file
// gets it).
void VEKAppendUtf8(std::u16string_view units, std::string& out);
// The UTF-8 form of what a DOM attribute keeps of value: up to its first NUL.
std::string VEKAttributeUtf8Of(const VEKUnicodeString& value);
// What a DOM attribute keeps of value: the units up to its first NUL.
inline std::u16string_view VEKAttributeUnitsOf(const VEKUnicodeString& value) {
  return std::u16string_view(value.Units().c_str());
}

// Attaches content to document, beside any other held content of it; it must
// stay alive until it is detached. The first content that holds an element
// gives its held parts.
void VEKAttachHeldContent(xercesc::DOMDocument* document, const VEKXmlHeldContent* content);
void VEKDetachHeldContent(xercesc::DOMDocument* document, const VEKXmlHeldContent* content);

// Writes node and its subtree; the first failing write stops it and is returned.
HRESULT WriteNode(const xercesc::DOMNode* node, VEKXmlOutputFile& file);

// Writes document to path (already resolved by the caller) through
// VEKReplaceFile: the previous file is replaced only when everything was
// written and flushed, and stays as it was on failure. 0 on success, else the
// first failure.
HRESULT WriteDocumentToFile(const VEKUnicodeString& path, const xercesc::DOMNode* document);
