// VEKPexReaderErrorHandler: the error handler of the E-BOM reader. A fatal
// error records load error 2 in the loader. Warnings and errors record
// nothing. All three print the parser's message (kind, message, line and
// column) to standard output, but only in the host's development mode.
#pragma once

#include <xercesc/sax/ErrorHandler.hpp>

class VEKPexXMLLoader;

class VEKPexReaderErrorHandler : public xercesc::ErrorHandler {
 public:
  explicit VEKPexReaderErrorHandler(VEKPexXMLLoader* loader_) : loader(loader_) {}
  ~VEKPexReaderErrorHandler() override = default;
  void warning(const xercesc::SAXParseException& exc) override;
  void error(const xercesc::SAXParseException& exc) override;
  void fatalError(const xercesc::SAXParseException& exc) override;
  void resetErrors() override {}

 private:
  VEKPexXMLLoader* loader;
};

// Writes "\n Message is : <message>\n" for an exception that stopped a
// parse, whatever the development mode. A null message prints nothing.
void VEKPexPrintParseException(const XMLCh* message);
