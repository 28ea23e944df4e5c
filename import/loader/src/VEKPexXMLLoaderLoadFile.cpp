// VEKPexXMLLoaderImpl::LoadFile: one SAX parse of an E-BOM file into the
// loader's model.
#include <sys/stat.h>

#include <memory>
#include <new>
#include <string>

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/sax/Parser.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "VEKDOMHelpers.h"
#include "VEKPexReaderErrorHandler.h"
#include "VEKPexReaderHandler.h"
#include "VEKPexXMLLoaderImpl.h"
#include "VEKNumericLocale.h"
#include "VEKXMLParser.h"

namespace {

// Only a regular file reaches the parser: Xerces-C opens a directory, fails to
// read it and leaks the reader it made for it; a named pipe would block the
// open until someone writes to it, and a device may never end.
bool IsNotRegularFile(const VEKUnicodeString& path) {
  struct stat info;
  return ::stat(VEKUtf16ToUtf8(path.Units()).c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

}  // namespace

bool VEKPexXMLLoaderImpl::LoadFile(const VEKUnicodeString& path) {
  try {
    VEKNumericLocaleScope locale;
    VEKPexReaderHandler handler(*this);
    VEKPexReaderErrorHandler errors(this);
    xercesc::Parser* created = nullptr;
    VEKXMLParser::CreateSAXParser(created, 0);
    // Declared after the handlers: the parser goes first.
    std::unique_ptr<xercesc::Parser> parser(created);
    if (!parser) return GetLoadError() == 0;
    parser->setDocumentHandler(&handler);
    parser->setErrorHandler(&errors);
    VEKDOMString systemId = DOMStringFromText(path);
    if (!systemId.HasBuffer()) return GetLoadError() == 0;
    if (IsNotRegularFile(path)) {
      SetLoadError(VEKPexLoadParseFailed);
      return false;
    }
    // A file that cannot be read as a whole is never reported as loaded:
    // every exception that stops the parse records load error 2.
    try {
      // The path names a local file: read as a system identifier, a URL
      // would make the parser open a network connection.
      xercesc::LocalFileInputSource source(systemId.RawBuffer());
      parser->parse(source);
    } catch (const xercesc::XMLException& e) {
      VEKPexPrintParseException(e.getMessage());
      SetLoadError(VEKPexLoadParseFailed);
    } catch (const xercesc::SAXException& e) {  // SAXParseException included
      VEKPexPrintParseException(e.getMessage());
      SetLoadError(VEKPexLoadParseFailed);
    } catch (const xercesc::OutOfMemoryException&) {
      SetLoadError(VEKPexLoadParseFailed);
    }
  } catch (...) {  // std::bad_alloc from the reader, anything else
    SetLoadError(VEKPexLoadParseFailed);
  }
  return GetLoadError() == 0;
}
