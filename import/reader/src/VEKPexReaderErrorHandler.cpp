/*
 * Prints what the XML parser reports, with its line and column, and on a fatal error also tells
 * the loader that the load failed.
 */
#include "VEKPexReaderErrorHandler.h"

#include <cstdio>

#include <xercesc/sax/SAXParseException.hpp>

#include "VEKDOMHelpers.h"
#include "VEKFileServices.h"
#include "VEKPexXMLLoader.h"

namespace {

void Report(const char* kind, const xercesc::SAXParseException& exc) {
  const XMLCh* message = exc.getMessage();
  // Development stage 0 keeps the parser reports silent.
  if (!message || VEKDevelopmentStage(0) == 0) return;
  VEKUnicodeString text = TextFromXMLChars(message);
  std::printf("%s : %s\n\tLine : %llu - Column : %llu\n", kind, text.ConvertToChar(),
              static_cast<unsigned long long>(exc.getLineNumber()),
              static_cast<unsigned long long>(exc.getColumnNumber()));
  std::fflush(stdout);
}

}  // namespace

void VEKPexReaderErrorHandler::warning(const xercesc::SAXParseException& exc) { Report("Warning", exc); }

void VEKPexReaderErrorHandler::error(const xercesc::SAXParseException& exc) { Report("Error", exc); }

void VEKPexReaderErrorHandler::fatalError(const xercesc::SAXParseException& exc) {
  // Set ahead of the report and outside its stage check, so the failure is recorded even when
  // nothing is printed; without a loader only the report is left.
  if (loader) loader->SetLoadError(VEKPexLoadParseFailed);
  Report("Fatal Error", exc);
}

void VEKPexPrintParseException(const XMLCh* message) {
  if (!message) return;
  std::printf("\n Message is : %s\n", TextFromXMLChars(message).ConvertToChar());
  std::fflush(stdout);
}
