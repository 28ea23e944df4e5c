#include "VEKXmlWriter.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include <xercesc/dom/DOMNamedNodeMap.hpp>

#include "VEKFileServices.h"
#include "VEKXMLParser.h"

using namespace xercesc;

// --- VEKXmlOutputFile ---

VEKXmlOutputFile::~VEKXmlOutputFile() {
  Detach();
  if (fileHandle != 0) VEKFClose(fileHandle);
  std::free(buffer);
  fileHandle = 0;
  bufferCapacity = 0;
  buffer = nullptr;
}

HRESULT VEKXmlOutputFile::Open(const VEKUnicodeString& path) {
  Detach();
  VEKUnicodeString copy(path);
  HRESULT r = VEKFOpen(copy, "wb", &fileHandle);
  if (FAILED(r)) fileHandle = 0;
  return r;
}

void VEKXmlOutputFile::Attach(int descriptor) {
  if (fileHandle != 0) VEKFClose(fileHandle);
  fileHandle = VEKFHandleOfDescriptor(descriptor);
  attached = true;
}

void VEKXmlOutputFile::Detach() {
  if (attached) fileHandle = 0;
  attached = false;
}

HRESULT VEKXmlOutputFile::Write(const VEKUnicodeString& text) {
  if (fileHandle == 0) return E_FAIL;
  // Room for the UTF-8 form: at most 4 bytes a unit, and the terminating NUL.
  unsigned long long need = 4ull * static_cast<unsigned>(text.GetLengthInChar()) + 4;
  if (need > UINT_MAX) return E_FAIL;
  if (need >= bufferCapacity) {
    unsigned long long size = need;
    if (!buffer) {
      if (size < 1024) size = 1024;
    } else {
      unsigned long long grown = static_cast<unsigned long long>(bufferCapacity) * 3 / 2;
      if (grown > size) size = grown;
      if (size > UINT_MAX) size = need;
      std::free(buffer);
      buffer = nullptr;
      bufferCapacity = 0;
    }
    buffer = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
    if (!buffer) return E_FAIL;
    bufferCapacity = static_cast<unsigned int>(size);
  }
  int bytes = 0;
  text.ConvertToUTF8(buffer, bytes);
  unsigned int written = 0;
  return VEKFWrite(fileHandle, buffer, static_cast<unsigned int>(bytes), &written);
}

HRESULT VEKXmlOutputFile::Close() {
  if (fileHandle == 0) return E_FAIL;
  if (attached) {
    Detach();
    return S_OK;
  }
  HRESULT r = VEKFClose(fileHandle);
  fileHandle = 0;
  return r;
}

// --- Escaping ---

void AppendEscaped(const XMLCh* value, VEKUnicodeString& text, bool inAttribute) {
  VEKAppendXMLEscaped(text.Units(), value, inAttribute);
}

void AppendEscaped(const VEKDOMString& value, VEKUnicodeString& text, bool inAttribute) {
  if (!value.HasBuffer() || value.Length() < 1) return;
  AppendEscaped(value.c_str(), text, inAttribute);
}

// --- Serialising ---

namespace {

const char16_t kHeader[] =
    u"<?xml version='1.0' encoding='UTF-8' ?>\n"
    u"<!--  data generated with VEKPexXMLGenerator WK-23-Y-2003 -->\n"
    u"<!--  edited by Corvane -->\n"
    u"<!--  position matrices are RELATIVE  -->\n";

// Gathers the many small texts of a walk and hands them to the file in large
// pieces: one file-service write per tag costs a system call per few bytes,
// which made the save of a large export the slowest part of it.
class ChunkedOutput {
 public:
  explicit ChunkedOutput(VEKXmlOutputFile& file) : file_(file) {}
  HRESULT Write(const VEKUnicodeString& text) { return Write(text.Units()); }
  HRESULT Write(const std::u16string& text) {
    pending_.Units() += text;
    return pending_.GetLengthInChar() >= kChunkUnits ? Flush() : S_OK;
  }
  HRESULT Flush() {
    if (pending_.IsEmpty()) return S_OK;
    HRESULT r = file_.Write(pending_);
    pending_.Units().clear();
    return r;
  }
  // Flushes, then gives result unless the flush failed.
  HRESULT Finish(HRESULT result) {
    HRESULT r = Flush();
    return FAILED(r) ? r : result;
  }

 private:
  // 64 Ki code units: system calls no longer count, and the conversion buffer
  // stays at a few hundred kilobytes.
  static constexpr int kChunkUnits = 64 * 1024;
  VEKXmlOutputFile& file_;
  VEKUnicodeString pending_;
};

// The held content of each document that has some. Kept here rather than as
// the document's DOM user data: a document with user data makes Xerces-C
// look for handlers on every node it releases, the whole tree included.
std::mutex g_heldContentLock;
std::unordered_map<const DOMDocument*, std::vector<const VEKXmlHeldContent*>> g_heldContent;

std::vector<const VEKXmlHeldContent*> HeldContentOf(const DOMNode* node) {
  const DOMDocument* document = node->getNodeType() == DOMNode::DOCUMENT_NODE
                                    ? static_cast<const DOMDocument*>(node)
                                    : node->getOwnerDocument();
  std::lock_guard<std::mutex> hold(g_heldContentLock);
  auto it = g_heldContent.find(document);
  return it == g_heldContent.end() ? std::vector<const VEKXmlHeldContent*>() : it->second;
}

// The held content that has trailing children for element, or null.
const VEKXmlHeldContent* TrailingOf(const DOMElement* element,
                                    const std::vector<const VEKXmlHeldContent*>& held) {
  for (const VEKXmlHeldContent* content : held) {
    if (content->HasTrailingChildren(element)) return content;
  }
  return nullptr;
}

HRESULT WriteTrailing(const DOMNode* node, const VEKXmlHeldContent* trailing, ChunkedOutput& file) {
  if (!trailing) return S_OK;
  return trailing->WriteTrailingChildren(static_cast<const DOMElement*>(node),
                                         [&file](const std::u16string& text) { return file.Write(text); });
}

// Writes what stands before a node's children. descend tells whether its
// DOM children are to be written next; trailing is the held content whose
// trailing children follow them. heldChildren is scratch storage for the
// children that held content gives.
HRESULT OpenNode(const DOMNode* node, ChunkedOutput& file, VEKUnicodeString& text, bool& descend,
                 const VEKXmlHeldContent*& trailing,
                 const std::vector<const VEKXmlHeldContent*>& held,
                 std::u16string& heldChildren) {
  descend = false;
  trailing = nullptr;
  text.Units().clear();
  std::u16string& t = text.Units();
  switch (node->getNodeType()) {
    case DOMNode::ELEMENT_NODE: {
      t += u"\n<";
      t += node->getNodeName();
      const DOMNamedNodeMap* attrs = node->getAttributes();
      for (XMLSize_t i = 0; attrs && i < attrs->getLength(); ++i) {
        const DOMNode* a = attrs->item(i);
        t += u" ";
        t += a->getNodeName();
        t += u" = \"";
        AppendEscaped(a->getNodeValue(), text, true);
        t += u"\"";
      }
      heldChildren.clear();
      for (const VEKXmlHeldContent* content : held) {
        if (content->AppendHeld(static_cast<const DOMElement*>(node), t, heldChildren)) break;
      }
      trailing = TrailingOf(static_cast<const DOMElement*>(node), held);
      descend = node->hasChildNodes();
      if (descend) {
        t += u">";
        t += heldChildren;
      } else if (!heldChildren.empty() || trailing) {
        t += u">";
        t += heldChildren;
        HRESULT r = file.Write(text);
        if (SUCCEEDED(r)) r = WriteTrailing(node, trailing, file);
        if (FAILED(r)) return r;
        text.Units().clear();
        t += u"</";
        t += node->getNodeName();
        t += u">";
      } else {
        t += u"/>";
      }
      return file.Write(text);
    }
    case DOMNode::TEXT_NODE:
      AppendEscaped(node->getNodeValue(), text, false);
      return file.Write(text);
    case DOMNode::CDATA_SECTION_NODE:
      t += u"<![CDATA[";
      if (node->getNodeValue()) t += node->getNodeValue();
      t += u"]]>";
      return file.Write(text);
    case DOMNode::ENTITY_REFERENCE_NODE:
      descend = node->hasChildNodes();
      return S_OK;
    case DOMNode::PROCESSING_INSTRUCTION_NODE:
      t += u"<?";
      t += node->getNodeName();
      t += u" ";
      if (node->getNodeValue()) t += node->getNodeValue();
      t += u"?>";
      return file.Write(text);
    case DOMNode::COMMENT_NODE:
      t += u"<!--";
      if (node->getNodeValue()) t += node->getNodeValue();
      t += u"-->";
      return file.Write(text);
    case DOMNode::DOCUMENT_NODE: {
      t += kHeader;
      HRESULT r = file.Write(text);
      descend = SUCCEEDED(r) && node->hasChildNodes();
      return r;
    }
    default:
      return S_OK;
  }
}

// Writes what stands after a node's DOM children: the trailing children held
// for it and the end tag of an element.
HRESULT CloseNode(const DOMNode* node, const VEKXmlHeldContent* trailing, ChunkedOutput& file,
                  VEKUnicodeString& text, HRESULT lastChildResult) {
  switch (node->getNodeType()) {
    case DOMNode::ELEMENT_NODE: {
      HRESULT r = WriteTrailing(node, trailing, file);
      if (FAILED(r)) return r;
      text.Units().clear();
      text.Units() += u"</";
      text.Units() += node->getNodeName();
      text.Units() += u">";
      return file.Write(text);
    }
    case DOMNode::DOCUMENT_NODE:
      return lastChildResult;
    default:
      return S_OK;
  }
}

}  // namespace

// Walks the tree with an explicit stack, so that no depth of nesting can
// exhaust the call stack.
HRESULT WriteNode(const DOMNode* node, VEKXmlOutputFile& file) {
  if (!node) return S_OK;
  struct Frame {
    const DOMNode* node;
    const DOMNode* next;                // next child to write
    HRESULT last;                       // result of the last step inside this node
    const VEKXmlHeldContent* trailing;  // gives the children after the DOM ones
  };
  ChunkedOutput out(file);
  VEKUnicodeString text;
  const VEKUnicodeString lineFeed("\n");
  const std::vector<const VEKXmlHeldContent*> held = HeldContentOf(node);
  std::u16string heldChildren;
  bool descend = false;
  const VEKXmlHeldContent* trailing = nullptr;
  HRESULT r = OpenNode(node, out, text, descend, trailing, held, heldChildren);
  if (FAILED(r)) return r;
  if (!descend) return out.Finish(r);
  std::vector<Frame> stack;
  stack.push_back({node, node->getFirstChild(), r, trailing});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (!top.next) {
      HRESULT closed = CloseNode(top.node, top.trailing, out, text, top.last);
      stack.pop_back();
      if (FAILED(closed)) return closed;
      if (stack.empty()) return out.Finish(closed);
      r = closed;
    } else {
      const DOMNode* child = top.next;
      top.next = child->getNextSibling();
      r = OpenNode(child, out, text, descend, trailing, held, heldChildren);
      if (FAILED(r)) return r;
      if (descend) {
        stack.push_back({child, child->getFirstChild(), r, trailing});
        continue;
      }
    }
    // A child of the document is followed by one line feed.
    Frame& parent = stack.back();
    if (parent.node->getNodeType() == DOMNode::DOCUMENT_NODE) {
      r = out.Write(lineFeed);
      if (FAILED(r)) return r;
    }
    parent.last = r;
  }
  return out.Finish(r);
}

void VEKAppendAttributeText(const char16_t* name, const std::u16string& value, std::u16string& text) {
  VEKAppendAttributeText(name, value.c_str(), text);
}

void VEKAppendAttributeText(const char16_t* name, const char16_t* value, std::u16string& text) {
  text += u" ";
  text += name;
  text += u" = \"";
  VEKAppendXMLEscaped(text, value, true);
  text += u"\"";
}

void VEKAttachHeldContent(DOMDocument* document, const VEKXmlHeldContent* content) {
  if (!document || !content) return;
  std::lock_guard<std::mutex> hold(g_heldContentLock);
  std::vector<const VEKXmlHeldContent*>& list = g_heldContent[document];
  if (std::find(list.begin(), list.end(), content) == list.end()) list.push_back(content);
}

void VEKDetachHeldContent(DOMDocument* document, const VEKXmlHeldContent* content) {
  std::lock_guard<std::mutex> hold(g_heldContentLock);
  auto it = g_heldContent.find(document);
  if (it == g_heldContent.end()) return;
  it->second.erase(std::remove(it->second.begin(), it->second.end(), content), it->second.end());
  if (it->second.empty()) g_heldContent.erase(it);
}

HRESULT WriteDocumentToFile(const VEKUnicodeString& path, const DOMNode* document) {
  return VEKReplaceFile(path, [document](int descriptor) {
    VEKXmlOutputFile file;
    file.Attach(descriptor);
    HRESULT r = WriteNode(document, file);
    if (SUCCEEDED(r)) r = file.Write(VEKUnicodeString("\n"));
    file.Detach();
    return r;
  });
}
