#include "VEKXMLParser.h"

#include <mutex>
#include <new>
#include <vector>

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLNetAccessor.hpp>
#include <xercesc/util/XMLUni.hpp>

using namespace xercesc;

namespace {

// Refuses every external entity or DTD the file names: nothing is opened.
class RefuseExternal : public EntityResolver {
 public:
  InputSource* resolveEntity(const XMLCh* const, const XMLCh* const) override {
    throw SAXException("external entities are not allowed");
  }
};

// Holds what a parser needs during every parse; a base class so that it is
// built before the parser and destroyed after it.
//
// No entity expansion limit is set. Every parser here refuses a DOCTYPE, so
// no file can declare an entity, and the only references left are the
// predefined entities and character references, which expand to one
// character each: their number is bounded by the file's size. The library's
// limit counts those too (its well-formedness scanner stops after 1000), so
// any limit would refuse ordinary files that the export writes, with names
// such as "R&D" or "<x>".
struct SafetyHolder {
  RefuseExternal resolver;
};

template <class P>
void Harden(P& parser, SafetyHolder& safety) {
  parser.setValidationScheme(P::Val_Never);
  parser.setDoNamespaces(false);
  parser.setDoSchema(false);
  parser.setLoadExternalDTD(false);
  parser.setDisableDefaultEntityResolution(true);
  parser.setEntityResolver(&safety.resolver);
}

class VEKSafeSAXParser : private SafetyHolder, public SAXParser {
 public:
  VEKSafeSAXParser() {
    // Xerces-C's well-formedness scanner: nothing read through this parser
    // is validated and no DTD is allowed, so the standard scanner's grammar
    // and validator bookkeeping would be paid for nothing (a share of a
    // parse). Events and error reports are those of the standard scanner.
    useScanner(XMLUni::fgWFXMLScanner);
    Harden(static_cast<SAXParser&>(*this), *this);
    // Any DOCTYPE is a fatal error.
    const_cast<XMLScanner&>(getScanner()).setDisallowDTD(true);
  }
};

class VEKSafeDOMParser : private SafetyHolder, public XercesDOMParser {
 public:
  VEKSafeDOMParser() {
    Harden(static_cast<XercesDOMParser&>(*this), *this);
    setCreateEntityReferenceNodes(false);
    getScanner()->setDisallowDTD(true);
  }
};

// Validates against grammars loaded by the caller only; the file's
// schemaLocation hints are never followed.
class VEKSchemaSAXParser : private SafetyHolder, public SAXParser {
 public:
  VEKSchemaSAXParser() {
    Harden(static_cast<SAXParser&>(*this), *this);
    setDoNamespaces(true);
    setDoSchema(true);
    setValidationScheme(Val_Always);
    setLoadSchema(false);
    useCachedGrammarInParse(true);
    setIdentityConstraintChecking(false);  // E-BOM grammars declare none
    const_cast<XMLScanner&>(getScanner()).setDisallowDTD(true);
  }
};

bool g_initialized = false;

// --- WriteXML ---

// Iterative walk: no recursion, whatever the depth of the tree.
void WriteTree(const DOMNode* top, std::u16string& out) {
  struct Frame {
    const DOMNode* node;
    bool closing;
  };
  std::vector<Frame> stack{{top, false}};
  while (!stack.empty()) {
    Frame f = stack.back();
    stack.pop_back();
    const DOMNode* n = f.node;
    if (f.closing) {
      out += u"</";
      out += n->getNodeName();
      out += u">";
      continue;
    }
    switch (n->getNodeType()) {
      case DOMNode::DOCUMENT_NODE:
        out += u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        break;
      case DOMNode::ELEMENT_NODE: {
        out += u"<";
        out += n->getNodeName();
        const DOMNamedNodeMap* attrs = n->getAttributes();
        for (XMLSize_t i = 0; attrs && i < attrs->getLength(); ++i) {
          const DOMNode* a = attrs->item(i);
          out += u" ";
          out += a->getNodeName();
          out += u"=\"";
          VEKAppendXMLEscaped(out, a->getNodeValue(), true);
          out += u"\"";
        }
        if (!n->hasChildNodes()) {
          out += u"/>";
          continue;
        }
        out += u">";
        stack.push_back({n, true});
        break;
      }
      case DOMNode::TEXT_NODE:
        VEKAppendXMLEscaped(out, n->getNodeValue(), false);
        continue;
      case DOMNode::CDATA_SECTION_NODE:
        out += u"<![CDATA[";
        if (n->getNodeValue()) out += n->getNodeValue();
        out += u"]]>";
        continue;
      case DOMNode::COMMENT_NODE:
        out += u"<!--";
        if (n->getNodeValue()) out += n->getNodeValue();
        out += u"-->";
        continue;
      case DOMNode::PROCESSING_INSTRUCTION_NODE:
        out += u"<?";
        out += n->getNodeName();
        out += u" ";
        if (n->getNodeValue()) out += n->getNodeValue();
        out += u"?>";
        continue;
      case DOMNode::ENTITY_REFERENCE_NODE:
      case DOMNode::DOCUMENT_FRAGMENT_NODE:
        break;  // children only
      default:
        continue;
    }
    // Children in document order: push them in reverse.
    std::vector<const DOMNode*> children;
    for (const DOMNode* c = n->getFirstChild(); c; c = c->getNextSibling()) children.push_back(c);
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, false});
  }
}

}  // namespace

void VEKAppendXMLEscaped(std::u16string& out, const XMLCh* value, bool inAttribute) {
  if (!value) return;
  for (; *value; ++value) {
    // The run up to the next character that may need a reference, at once.
    const XMLCh* run = value;
    while (*value && *value != u'"' && *value != u'&' && *value != u'<' && *value != u'>' &&
           *value != u'\t' && *value != u'\n' && *value != u'\r')
      ++value;
    out.append(run, static_cast<size_t>(value - run));
    if (!*value) return;
    switch (*value) {
      case u'"': out += u"&quot;"; break;
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'\t': if (inAttribute) out += u"&#9;"; else out.push_back(*value); break;
      case u'\n': if (inAttribute) out += u"&#10;"; else out.push_back(*value); break;
      case u'\r': out += u"&#13;"; break;
      default: out.push_back(*value);
    }
  }
}

HRESULT VEKXMLParser::Initialize() {
  // Loads and exports may start on several threads at once; the library's
  // own initialisation must run once.
  static std::mutex initializing;
  std::lock_guard<std::mutex> lock(initializing);
  if (g_initialized) return S_OK;
  try {
    XMLPlatformUtils::Initialize();
    // No network access at all: without a net accessor the library cannot
    // fetch any URL, whatever a file or a caller names.
    delete XMLPlatformUtils::fgNetAccessor;
    XMLPlatformUtils::fgNetAccessor = nullptr;
    g_initialized = true;  // never terminated: parsers and documents may live until exit
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT VEKXMLParser::CreateSAXParser(Parser*& parser, int /*flag*/) {
  parser = nullptr;
  if (Initialize() != S_OK) return E_FAIL;
  try {
    parser = new VEKSafeSAXParser();
    return S_OK;
  } catch (...) {
    parser = nullptr;
    return E_FAIL;
  }
}

std::unique_ptr<XercesDOMParser> VEKXMLParser::CreateDOMParser() {
  if (Initialize() != S_OK) return nullptr;
  try {
    return std::unique_ptr<XercesDOMParser>(new VEKSafeDOMParser());
  } catch (...) {
    return nullptr;
  }
}

std::unique_ptr<SAXParser> VEKXMLParser::CreateSchemaSAXParser() {
  if (Initialize() != S_OK) return nullptr;
  try {
    return std::unique_ptr<SAXParser>(new VEKSchemaSAXParser());
  } catch (...) {
    return nullptr;
  }
}

HRESULT VEKXMLParser::WriteXML(const DOMNode* node, std::u16string& text) {
  text.clear();
  if (!node) return E_FAIL;
  try {
    WriteTree(node, text);
    return S_OK;
  } catch (...) {
    text.clear();
    return E_FAIL;
  }
}
