// How every reading entry of the module opens and checks its input.
//
// A path is opened once, without blocking, and the opened descriptor is
// checked (no stat-then-open race); the XML parser reads from that descriptor
// through a stream that checks the bytes as they pass: valid UTF-8 (or UTF-16
// with a byte order mark), no NUL, no DOCTYPE, no element with more than
// VEKMaxAttributesPerElement attributes, not a JSON text. A fault stops the
// bytes there, and after the parse the diagnostic names whichever came first
// in the file: the stream's fault or the parser's error.
//
//   VEKLoadDiagnostic diagnostic;
//   VEKCheckedInput input(diagnostic);
//   if (input.Open(path)) {
//     parser->setErrorHandler(&input.ErrorsTo(&myHandler));
//     parser->parse(input.Source());   // exceptions: input.Threw(...)
//     ok = input.Conclude(false);
//   }
#pragma once

#include <memory>
#include <string>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/InputSource.hpp>

#include "VEKInputScanner.h"
#include "VEKLoadDiagnostic.h"
#include "VEKLocalPath.h"

// Receives the bytes of an input as they reach the parser.
class VEK_EXPORT VEKInputObserver {
 public:
  virtual ~VEKInputObserver();
  virtual void Bytes(const char* bytes, size_t count) = 0;
};

class VEK_EXPORT VEKCheckedInput {
 public:
  // Findings go to diagnostic, which must outlive this object; it is cleared.
  explicit VEKCheckedInput(VEKLoadDiagnostic& diagnostic);
  ~VEKCheckedInput();
  VEKCheckedInput(const VEKCheckedInput&) = delete;
  VEKCheckedInput& operator=(const VEKCheckedInput&) = delete;

  // Opens path with VEKOpenInput. False, diagnostic filled, when it cannot be
  // read.
  bool Open(const std::u16string& path, VEKInputKinds kinds = VEKRegularFilesOnly);
  // Reads from fd, which stays the caller's (not closed here); name is the
  // system identifier for the parser's messages. False for a descriptor that
  // is not open or is a directory.
  bool UseDescriptor(int fd, const std::u16string& name);
  // What the parser reads, after Open or UseDescriptor succeeded; one parse.
  xercesc::InputSource& Source();
  // Also hands every chunk of bytes that reaches the parser to observer, in
  // order (null: none); for a check that follows the text byte by byte. The
  // observer must outlive the parse.
  void ObserveBytes(VEKInputObserver* observer);
  // The error handler for the parser: records the first error and fatal
  // error and passes every report on to next (may be null).
  xercesc::ErrorHandler& ErrorsTo(xercesc::ErrorHandler* next);
  // An exception ended the parse (null message: out of memory).
  void Threw(const XMLCh* message);
  // After the parse: true when neither the checks nor the parser found a
  // fault (a fatal error; also an error when errorsFail). Otherwise the
  // diagnostic names the fault that comes first in the file. The root facts
  // are filled either way.
  bool Conclude(bool errorsFail);
  // Parses the opened input with the host's safe DOM parser: the document
  // (the caller releases it), or null with the diagnostic filled. Every
  // error of the parser counts.
  xercesc::DOMDocument* ParseDocument();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts;
  VEKLoadDiagnostic& diagnostic;
};
