// The host's wrapper of the XML library (Xerces-C).
//
// Every parser handed out here is in the safe configuration: no validation, no
// external DTD or entity is ever opened (no file read, no connection), any
// DOCTYPE is refused (E-BOM files never carry one, and refusing it stops entity
// bombs and quadratic blow-ups), and an entity expansion limit stays as a
// second guard. An error handler must still be set on every parser: without
// one, Xerces-C fails silently.
#pragma once

#include <memory>
#include <string>

#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/Parser.hpp>

#include "VEKHostTypes.h"

class VEK_EXPORT VEKXMLParser {
 public:
  // Initialises Xerces-C; repeat calls are harmless. 0, or E_FAIL when the
  // library cannot be initialised.
  static HRESULT Initialize();
  // Stores a new SAX 1 parser (owned by the caller, delete it) in parser, or
  // leaves it null. flag is unused (0).
  static HRESULT CreateSAXParser(xercesc::Parser*& parser, int flag);
  // A new DOM parser in the same safe settings. Null when the library cannot be
  // initialised. The caller sets an error handler and, to keep the document
  // beyond the parser, calls adoptDocument().
  static std::unique_ptr<xercesc::XercesDOMParser> CreateDOMParser();
  // A SAX 1 parser in the same safe settings that validates against XML
  // Schema grammars the caller loads into it (loadGrammar, cached): namespaces
  // and schema processing on, every element validated, and no schema ever
  // loaded from a location that the file names. Null when the library cannot
  // be initialised.
  static std::unique_ptr<xercesc::SAXParser> CreateSchemaSAXParser();
  // The XML text of node and its subtree: a declaration line when node is a
  // document, then the tree with no added white space. "<", ">", "&" and the
  // quotation mark are escaped in attribute values and text; tab, line feed
  // and carriage return in attribute values as character references. A null
  // node gives the empty text and E_FAIL.
  static HRESULT WriteXML(const xercesc::DOMNode* node, std::u16string& text);
};

// Appends value (null: nothing) with '"', '&', '<', '>' as entity references
// and carriage return as "&#13;"; when inAttribute, also tab and line feed as
// "&#9;" and "&#10;". Those characters would otherwise not survive a read.
VEK_EXPORT void VEKAppendXMLEscaped(std::u16string& out, const XMLCh* value, bool inAttribute);
