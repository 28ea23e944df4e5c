/*
 * Turns a DOM tree into UTF-8 text and saves it by way of a descriptor that VEKReplaceFile hands
 * out. WriteDocumentToFile attaches that descriptor to a VEKXmlOutputFile and calls WriteNode,
 * which walks the tree with OpenNode before a node's children and CloseNode after them. Both
 * append to one VEKXmlOutput, which passes its text on in large pieces. Content held outside the
 * DOM is found through a global table guarded by a mutex. The walk reads that table once, at its
 * start, so content has to be attached before it and stay alive until it ends.
 */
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
  // Zeroes a handle that came from Attach, so that the close below reaches only a file that Open
  // opened.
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
  // Zero is the mark for "no file": Write, WriteBytes and Close test it, so whatever a failed open
  // left in the handle must not remain.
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
  // Capacity and byte count are unsigned int. The longest text that passes has 1073741822 units
  // (need 4294967292); one unit more gives 4294967296 and is refused.
  if (need > UINT_MAX) return E_FAIL;
  // Example: a first text of 10 units needs 44 bytes and gets 1024. A text of 300 units then needs
  // 1204, and the buffer grows by half to 1536. One of 1000 units needs 4004, more than the 2304
  // that growing by half gives, so it gets exactly 4004.
  if (need >= bufferCapacity) {
    unsigned long long size = need;
    if (!buffer) {
      if (size < 1024) size = 1024;
    } else {
      unsigned long long grown = static_cast<unsigned long long>(bufferCapacity) * 3 / 2;
      if (grown > size) size = grown;
      // Growing by half may pass the limit although the text itself fits; need was checked above.
      if (size > UINT_MAX) size = need;
      // Freed rather than reallocated, because the buffer holds one text at a time and nothing in
      // it has to be kept. Pointer and capacity are reset together, so after a failed malloc the
      // next Write starts from a consistent empty state.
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

HRESULT VEKXmlOutputFile::WriteBytes(const char* bytes, size_t count) {
  if (fileHandle == 0) return E_FAIL;
  if (count > UINT_MAX) return E_FAIL;
  unsigned int written = 0;
  return VEKFWrite(fileHandle, bytes, static_cast<unsigned int>(count), &written);
}

HRESULT VEKXmlOutputFile::Close() {
  if (fileHandle == 0) return E_FAIL;
  // A borrowed descriptor is let go without being closed, so there is no close result to report.
  if (attached) {
    Detach();
    return S_OK;
  }
  HRESULT r = VEKFClose(fileHandle);
  // Zeroed even when the close failed, so that the destructor does not close the same handle
  // again.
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

HRESULT VEKXmlOutput::Flush() {
  if (pending_.empty()) return S_OK;
  HRESULT r = file_.WriteBytes(pending_.data(), pending_.size());
  // Cleared after a failed write too: the piece is not kept for another try, so a caller has to
  // stop at the first failure.
  pending_.clear();
  return r;
}

void VEKAppendUtf8(std::u16string_view units, std::string& out) {
  const size_t at = out.size();
  out.resize(at + 3 * units.size());  // a unit gives at most 3 bytes, a pair 4
  // Cuts the text back to the bytes really produced: one unit for "é" reserves 3 bytes and uses 2.
  // With no units, out[at] is the string's terminating NUL, which may be addressed.
  out.resize(at + VEKEncodeUtf8(units.data(), units.size(), &out[at]));
}

std::string VEKAttributeUtf8Of(const VEKUnicodeString& value) {
  std::string out;
  VEKAppendUtf8(VEKAttributeUnitsOf(value), out);
  return out;
}

namespace {

// The bytes that may need a reference: 1 in text and in attributes, 2 in
// attributes only.
struct EscapeTable {
  unsigned char needs[256] = {};
  EscapeTable() {
    for (unsigned char c : {'"', '&', '<', '>', '\r'}) needs[c] = 1;
    needs[static_cast<unsigned char>('\t')] = 2;
    needs[static_cast<unsigned char>('\n')] = 2;
  }
};
const EscapeTable kEscapes;

}  // namespace

// Copies the stretches between replaced bytes whole. For "a<b" the loop stops at index 1, appends
// "a" and "&lt;", and sets from to 2; the append after the loop adds "b". Bytes of multi-byte
// characters have a zero entry in the table and pass unchanged.
void VEKAppendEscapedUtf8(std::string_view text, std::string& out, bool inAttribute) {
  const unsigned char limit = inAttribute ? 2 : 1;
  size_t from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char need = kEscapes.needs[static_cast<unsigned char>(text[i])];
    // A tab has the entry 2: above the limit 1 in text, where it stays as it is, and within the
    // limit 2 in an attribute.
    if (need == 0 || need > limit) continue;
    out.append(text.data() + from, i - from);
    switch (text[i]) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      // Only the carriage return is left here; every other byte with an entry has its own case. A
      // byte added to the table needs a case too.
      default: out += "&#13;"; break;
    }
    from = i + 1;
  }
  out.append(text.data() + from, text.size() - from);
}

// OpenNode writes DOM attributes in this same form, with blanks around the equals sign; the two
// have to change together.
void VEKAppendAttributeUtf8(const char* name, std::string_view value, std::string& out) {
  out += ' ';
  out += name;
  out += " = \"";
  VEKAppendEscapedUtf8(value, out, true);
  out += '"';
}

namespace {

// Ends with a line feed, and an element's start tag begins with another, so an empty line
// separates the header from a root element that follows it.
const char kHeader[] =
    "<?xml version='1.0' encoding='UTF-8' ?>\n"
    "<!--  data generated with VEKPexXMLGenerator WK-23-Y-2003 -->\n"
    "<!--  edited by Corvane -->\n"
    "<!--  position matrices are RELATIVE  -->\n";

// The held content of each document that has some. Kept here rather than as
// the document's DOM user data: a document with user data makes Xerces-C
// look for handlers on every node it releases, the whole tree included.
std::mutex g_heldContentLock;
// The key is the document's address. Detach the content before the document is released, or a
// later document at the same address would find it.
std::unordered_map<const DOMDocument*, std::vector<const VEKXmlHeldContent*>> g_heldContent;

// Gives a copy, so the lock is not held while the walk calls into the contents, and attaching or
// detaching meanwhile does not disturb the loop. A document node has no owner document, hence the
// separate case.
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

// The cast holds because OpenNode sets trailing for elements only and leaves it null for other
// nodes.
HRESULT WriteTrailing(const DOMNode* node, const VEKXmlHeldContent* trailing, VEKXmlOutput& out) {
  if (!trailing) return S_OK;
  return trailing->WriteTrailingChildren(static_cast<const DOMElement*>(node), out);
}

// The walk's texts from the DOM: escaped in UTF-16 first (scratch), then
// encoded onto the output.
class DomText {
 public:
  void Append(const XMLCh* value, std::string& out) {
    if (value) VEKAppendUtf8(value, out);
  }
  void AppendEscaped(const XMLCh* value, std::string& out, bool inAttribute) {
    if (!value) return;
    scratch_.clear();
    VEKAppendXMLEscaped(scratch_, value, inAttribute);
    VEKAppendUtf8(scratch_, out);
  }

 private:
  // A member rather than a local, so its storage is reused from one text to the next.
  std::u16string scratch_;
};

// Writes what stands before a node's children. descend tells whether its
// DOM children are to be written next; trailing is the held content whose
// trailing children follow them. heldChildren is scratch storage for the
// children that held content gives.
HRESULT OpenNode(const DOMNode* node, VEKXmlOutput& out, DomText& dom, bool& descend,
                 const VEKXmlHeldContent*& trailing,
                 const std::vector<const VEKXmlHeldContent*>& held, std::string& heldChildren) {
  // WriteNode passes the same variables for every node, so values from the node before must not
  // survive.
  descend = false;
  trailing = nullptr;
  std::string& t = out.Text();
  switch (node->getNodeType()) {
    case DOMNode::ELEMENT_NODE: {
      t += "\n<";
      dom.Append(node->getNodeName(), t);
      const DOMNamedNodeMap* attrs = node->getAttributes();
      for (XMLSize_t i = 0; attrs && i < attrs->getLength(); ++i) {
        const DOMNode* a = attrs->item(i);
        t += ' ';
        dom.Append(a->getNodeName(), t);
        t += " = \"";
        dom.AppendEscaped(a->getNodeValue(), t, true);
        t += '"';
      }
      heldChildren.clear();
      // Held attributes go straight into the open start tag; held children wait in heldChildren
      // until its ">" is written.
      for (const VEKXmlHeldContent* content : held) {
        if (content->AppendHeld(static_cast<const DOMElement*>(node), t, heldChildren)) break;
      }
      trailing = TrailingOf(static_cast<const DOMElement*>(node), held);
      descend = node->hasChildNodes();
      if (descend) {
        t += '>';
        t += heldChildren;
      } else if (!heldChildren.empty() || trailing) {
        t += '>';
        t += heldChildren;
        HRESULT r = WriteTrailing(node, trailing, out);
        if (FAILED(r)) return r;
        std::string& after = out.Text();
        after += "</";
        dom.Append(node->getNodeName(), after);
        after += '>';
      } else {
        t += "/>";
      }
      return out.Drain();
    }
    case DOMNode::TEXT_NODE:
      dom.AppendEscaped(node->getNodeValue(), t, false);
      return out.Drain();
    case DOMNode::CDATA_SECTION_NODE:
      t += "<![CDATA[";
      dom.Append(node->getNodeValue(), t);
      t += "]]>";
      return out.Drain();
    // Leaves no mark of its own: its children are written in its place.
    case DOMNode::ENTITY_REFERENCE_NODE:
      descend = node->hasChildNodes();
      return S_OK;
    case DOMNode::PROCESSING_INSTRUCTION_NODE:
      t += "<?";
      dom.Append(node->getNodeName(), t);
      t += ' ';
      dom.Append(node->getNodeValue(), t);
      t += "?>";
      return out.Drain();
    case DOMNode::COMMENT_NODE:
      t += "<!--";
      dom.Append(node->getNodeValue(), t);
      t += "-->";
      return out.Drain();
    case DOMNode::DOCUMENT_NODE: {
      t += kHeader;
      HRESULT r = out.Drain();
      descend = SUCCEEDED(r) && node->hasChildNodes();
      return r;
    }
    // Other types, such as a document type or a fragment, write nothing, and their children are
    // not visited.
    default:
      return S_OK;
  }
}

// Writes what stands after a node's DOM children: the trailing children held
// for it and the end tag of an element.
HRESULT CloseNode(const DOMNode* node, const VEKXmlHeldContent* trailing, VEKXmlOutput& out,
                  DomText& dom, HRESULT lastChildResult) {
  switch (node->getNodeType()) {
    case DOMNode::ELEMENT_NODE: {
      HRESULT r = WriteTrailing(node, trailing, out);
      if (FAILED(r)) return r;
      std::string& t = out.Text();
      t += "</";
      dom.Append(node->getNodeName(), t);
      t += '>';
      return out.Drain();
    }
    case DOMNode::DOCUMENT_NODE:
      return lastChildResult;
    default:
      return S_OK;
  }
}

// Flushes, then gives result unless the flush failed.
HRESULT Finish(VEKXmlOutput& out, HRESULT result) {
  HRESULT r = out.Flush();
  return FAILED(r) ? r : result;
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
  VEKXmlOutput out(file);
  DomText dom;
  const std::vector<const VEKXmlHeldContent*> held = HeldContentOf(node);
  std::string heldChildren;
  bool descend = false;
  const VEKXmlHeldContent* trailing = nullptr;
  HRESULT r = OpenNode(node, out, dom, descend, trailing, held, heldChildren);
  // Failures return without Finish: text still gathered is dropped, not written.
  if (FAILED(r)) return r;
  if (!descend) return Finish(out, r);
  std::vector<Frame> stack;
  stack.push_back({node, node->getFirstChild(), r, trailing});
  // Each round either closes the top node or opens its next child. An element a with one empty
  // child b gives "\n<a>", "\n<b/>" and "</a>" in three rounds or steps, the first of them before
  // the loop.
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (!top.next) {
      HRESULT closed = CloseNode(top.node, top.trailing, out, dom, top.last);
      stack.pop_back();
      if (FAILED(closed)) return closed;
      if (stack.empty()) return Finish(out, closed);
      r = closed;
    } else {
      const DOMNode* child = top.next;
      // Advanced before the push below, which may move the stack's storage and leave top dangling.
      top.next = child->getNextSibling();
      r = OpenNode(child, out, dom, descend, trailing, held, heldChildren);
      if (FAILED(r)) return r;
      if (descend) {
        stack.push_back({child, child->getFirstChild(), r, trailing});
        // The child is not finished yet: the steps below run for it once its own frame is closed.
        continue;
      }
    }
    // A child of the document is followed by one line feed.
    Frame& parent = stack.back();
    if (parent.node->getNodeType() == DOMNode::DOCUMENT_NODE) {
      out.Text() += '\n';
      r = out.Drain();
      if (FAILED(r)) return r;
    }
    parent.last = r;
  }
  return Finish(out, r);
}

void VEKAttachHeldContent(DOMDocument* document, const VEKXmlHeldContent* content) {
  if (!document || !content) return;
  std::lock_guard<std::mutex> hold(g_heldContentLock);
  std::vector<const VEKXmlHeldContent*>& list = g_heldContent[document];
  // Content attached twice is listed once, so one detach removes it. The order of attaching is the
  // order in which contents are asked.
  if (std::find(list.begin(), list.end(), content) == list.end()) list.push_back(content);
}

void VEKDetachHeldContent(DOMDocument* document, const VEKXmlHeldContent* content) {
  std::lock_guard<std::mutex> hold(g_heldContentLock);
  auto it = g_heldContent.find(document);
  if (it == g_heldContent.end()) return;
  it->second.erase(std::remove(it->second.begin(), it->second.end(), content), it->second.end());
  // No empty list stays behind under the address of a document that may soon be gone.
  if (it->second.empty()) g_heldContent.erase(it);
}

HRESULT WriteDocumentToFile(const VEKUnicodeString& path, const DOMNode* document) {
  return VEKReplaceFile(path, [document](int descriptor) {
    VEKXmlOutputFile file;
    file.Attach(descriptor);
    HRESULT r = WriteNode(document, file);
    // Comes on top of the line feed after each child of the document, so the file ends with an
    // empty line. A null document gives a file holding just this line feed.
    if (SUCCEEDED(r)) r = file.WriteBytes("\n", 1);
    // VEKReplaceFile goes on using the descriptor, to flush a new file before renaming it, so it
    // has to stay open.
    file.Detach();
    return r;
  });
}
