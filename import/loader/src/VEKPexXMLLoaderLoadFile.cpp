// VEKPexXMLLoaderImpl::LoadFile: one SAX parse of an E-BOM file into the
// loader's model.
#include <memory>
#include <new>
#include <string>

#include <xercesc/sax/Parser.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "VEKCheckedInput.h"
#include "VEKDOMHelpers.h"
#include "VEKPexReaderErrorHandler.h"
#include "VEKPexReaderHandler.h"
#include "VEKNumericLocale.h"
#include "VEKPexXMLLoaderImpl.h"
#include "VEKXMLParser.h"

bool VEKPexXMLLoaderImpl::LoadFile(const VEKUnicodeString& path) {
  if (path.IsEmpty()) return GetLoadError() == 0;
  return Load([&path](VEKCheckedInput& input) { return input.Open(path.Units()); });
}

bool VEKPexXMLLoaderImpl::LoadDescriptor(int fd, const VEKUnicodeString& name) {
  return Load([fd, &name](VEKCheckedInput& input) { return input.UseDescriptor(fd, name.Units()); });
}

const VEKLoadDiagnostic& VEKPexXMLLoaderImpl::GetLoadDiagnostic() { return diagnostic; }

// One checked parse: the input is opened once and its bytes are checked as
// the parser reads them. The diagnostic of this load replaces the kept one
// unless an earlier load failed: like the load error, the first failure stays.
template <class OpenInput>
bool VEKPexXMLLoaderImpl::Load(OpenInput open) {
  VEKLoadDiagnostic found;
  const int errorBefore = GetLoadError();
  try {
    VEKNumericLocaleScope locale;
    VEKPexReaderHandler handler(*this);
    VEKPexReaderErrorHandler errors(this);
    VEKCheckedInput input(found);
    xercesc::Parser* created = nullptr;
    VEKXMLParser::CreateSAXParser(created, 0);
    // Declared after the handlers: the parser goes first.
    std::unique_ptr<xercesc::Parser> parser(created);
    if (!parser) {
      // Nothing is parsed and nothing is recorded, as without a path.
    } else if (!open(input)) {
      SetLoadError(VEKPexLoadParseFailed);
    } else {
      parser->setDocumentHandler(&handler);
      parser->setErrorHandler(&input.ErrorsTo(&errors));
      // A file that cannot be read as a whole is never reported as loaded:
      // every exception that stops the parse records load error 2.
      try {
        parser->parse(input.Source());
      } catch (const xercesc::XMLException& e) {
        VEKPexPrintParseException(e.getMessage());
        input.Threw(e.getMessage());
        SetLoadError(VEKPexLoadParseFailed);
      } catch (const xercesc::SAXException& e) {  // SAXParseException included
        VEKPexPrintParseException(e.getMessage());
        input.Threw(e.getMessage());
        SetLoadError(VEKPexLoadParseFailed);
      } catch (const xercesc::OutOfMemoryException&) {
        input.Threw(nullptr);
        SetLoadError(VEKPexLoadParseFailed);
      }
      handler.ResolvePendingLink();
      // The version refusal of this parse comes before anything the
      // checks or the parser found later in the file.
      if (errorBefore == 0 && GetLoadError() == VEKPexLoadVersionRefused) {
        found.Fail(VEKLoadUnsupportedVersion, "", 0, 0);
      }
      if (!input.Conclude(false)) SetLoadError(VEKPexLoadParseFailed);
      if (found.reason == VEKLoadUnsupportedVersion) {
        found.detail = found.hasVersion ? "Version \"" + found.version + "\"; this loader reads \"0.2\""
                                        : "no Version; this loader reads \"0.2\"";
      }
    }
  } catch (...) {  // std::bad_alloc from the reader, anything else
    SetLoadError(VEKPexLoadParseFailed);
    found.Fail(VEKLoadOutOfMemory, "");
  }
  if (!diagnostic.Failed()) diagnostic = found;
  return GetLoadError() == 0;
}
