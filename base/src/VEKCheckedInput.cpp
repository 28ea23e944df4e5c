/*
 * Joins three sources of failure into one diagnostic: the byte scanner, the parser's error reports
 * and exceptions that end the parse. The parser pulls bytes through CheckedStream, which feeds
 * them to the scanner and hands on only what it lets through, while RecordingErrors keeps the
 * first reports. Conclude then weighs these findings against each other by position. Source,
 * stream and Conclude share the one scanner in Parts, so an object serves a single parse, in the
 * order open, parse, conclude.
 */
#include "VEKCheckedInput.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "VEKUnicodeString.h"
#include "VEKXMLParser.h"

using namespace xercesc;

namespace {

std::string Utf8(const XMLCh* text) { return text ? VEKUtf16ToUtf8(std::u16string(text)) : std::string(); }

}  // namespace

namespace {

class CheckedStream : public BinInputStream {
 public:
  CheckedStream(int fd_, VEKInputScanner& scanner_, VEKInputObserver* observer_)
      : fd(fd_), scanner(scanner_), observer(observer_) {}
  XMLFilePos curPos() const override { return position; }
  const XMLCh* getContentType() const override { return nullptr; }

  XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override {
    // Zero tells the parser that the input has ended, which is how a fault cuts the parse short.
    if (ended || scanner.Faulted() || maxToRead == 0) return 0;
    // The first read gathers the head of the input, from which the scanner
    // tells the encoding.
    const size_t head = VEKInputScanner::kHeadBytes;
    // The least to gather, not the most: with room for 4096 bytes, a pipe giving 200 and then 400
    // is read twice and stops at 600. Later calls return after any successful read, so a slow
    // writer does not hold back bytes already there.
    const size_t enough = first ? (maxToRead < head ? maxToRead : head) : 1;
    first = false;
    size_t got = 0;
    bool atEnd = false;
    while (got < enough) {
      ssize_t n = ::read(fd, toFill + got, maxToRead - got);
      if (n > 0) {
        got += static_cast<size_t>(n);
        continue;
      }
      if (n == 0) {
        atEnd = true;
        break;
      }
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // A pipe whose writer has not written yet: wait for it.
        pollfd p{fd, POLLIN, 0};
        // Waits without a time limit; an interrupted wait just goes back to the read.
        if (::poll(&p, 1, -1) < 0 && errno != EINTR) {
          scanner.ReadFailed(errno);
          ended = true;
          break;
        }
        continue;
      }
      scanner.ReadFailed(errno);
      ended = true;
      break;
    }
    size_t passed = scanner.Feed(toFill, got);
    // Finish must follow the Feed of the last bytes, since only then can a sequence cut short at
    // the end be told. A failed read ends the stream without it.
    if (atEnd) {
      scanner.Finish();
      ended = true;
    }
    // Counts only the bytes handed to the parser, not those read from the descriptor.
    position += passed;
    if (observer && passed > 0) observer->Bytes(reinterpret_cast<const char*>(toFill), passed);
    return passed;
  }

 private:
  int fd;
  VEKInputScanner& scanner;
  VEKInputObserver* observer;
  XMLFilePos position = 0;
  bool first = true;
  bool ended = false;
};

class CheckedSource : public InputSource {
 public:
  CheckedSource(int fd_, VEKInputScanner& scanner_, const std::u16string& name)
      : fd(fd_), scanner(scanner_) {
    setSystemId(name.c_str());
  }
  // The parser takes ownership of the stream. The descriptor is not rewound, so a second stream
  // would go on where the first stopped, with the scanner's state carried over.
  BinInputStream* makeStream() const override {
    return new (getMemoryManager()) CheckedStream(fd, scanner, observer);
  }
  // Copied into the stream when it is made, so it has to be set before the parse starts.
  VEKInputObserver* observer = nullptr;

 private:
  int fd;
  VEKInputScanner& scanner;
};

// The first error and fatal error of a parse, passed on to the next handler.
class RecordingErrors : public ErrorHandler {
 public:
  struct Report {
    bool seen = false;
    std::string message;
    unsigned long long line = 0, column = 0;
    // Later reports are dropped, as they are often consequences of the first.
    void Take(const SAXParseException& e) {
      if (seen) return;
      seen = true;
      message = Utf8(e.getMessage());
      line = e.getLineNumber();
      column = e.getColumnNumber();
    }
  };
  void warning(const SAXParseException& e) override {
    if (next) next->warning(e);
  }
  void error(const SAXParseException& e) override {
    firstError.Take(e);
    if (next) next->error(e);
  }
  void fatalError(const SAXParseException& e) override {
    firstFatal.Take(e);
    if (next) next->fatalError(e);
  }
  void resetErrors() override {
    if (next) next->resetErrors();
  }
  ErrorHandler* next = nullptr;
  Report firstError;
  Report firstFatal;
};

bool Before(unsigned long long line, unsigned long long column, const VEKLoadDiagnostic& than) {
  if (than.line == 0) return false;
  return line < than.line || (line == than.line && column < than.column);
}

}  // namespace

// The source refers to the scanner and is declared after it, so it is destroyed first. The
// descriptor is closed only when Open made it.
struct VEKCheckedInput::Parts {
  int fd = -1;
  bool owned = false;
  VEKInputScanner scanner;
  std::unique_ptr<CheckedSource> source;
  RecordingErrors errors;
  bool threw = false;
  std::string thrownMessage;
  bool outOfMemory = false;

  ~Parts() {
    if (owned && fd >= 0) ::close(fd);
  }
};

VEKCheckedInput::VEKCheckedInput(VEKLoadDiagnostic& diagnostic_) : parts(new Parts()), diagnostic(diagnostic_) {
  diagnostic.Clear();
}

VEKCheckedInput::~VEKCheckedInput() = default;

bool VEKCheckedInput::Open(const std::u16string& path, VEKInputKinds kinds) {
  int fd = VEKOpenInput(path, kinds, diagnostic);
  if (fd < 0) return false;
  parts->fd = fd;
  parts->owned = true;
  parts->source.reset(new CheckedSource(fd, parts->scanner, path));
  return true;
}

bool VEKCheckedInput::UseDescriptor(int fd, const std::u16string& name) {
  if (fd < 0) {
    diagnostic.Fail(VEKLoadCannotOpen, "no open descriptor");
    return false;
  }
  if (!VEKCheckDescriptor(fd, VEKAnyReadable, diagnostic)) return false;
  parts->fd = fd;
  parts->owned = false;
  parts->source.reset(new CheckedSource(fd, parts->scanner, name));
  return true;
}

InputSource& VEKCheckedInput::Source() { return *parts->source; }

void VEKCheckedInput::ObserveBytes(VEKInputObserver* observer) {
  if (parts->source) parts->source->observer = observer;
}

VEKInputObserver::~VEKInputObserver() = default;

ErrorHandler& VEKCheckedInput::ErrorsTo(ErrorHandler* next) {
  parts->errors.next = next;
  return parts->errors;
}

// Only the first call counts; a later one changes neither the message nor the out-of-memory mark.
void VEKCheckedInput::Threw(const XMLCh* message) {
  if (parts->threw) return;
  parts->threw = true;
  if (message) {
    parts->thrownMessage = Utf8(message);
  } else {
    parts->outOfMemory = true;
  }
}

bool VEKCheckedInput::Conclude(bool errorsFail) {
  // The root facts are copied before any return, so that a refused file still reports them.
  const VEKLoadDiagnostic& found = parts->scanner.Findings();
  diagnostic.rootSeen = found.rootSeen;
  diagnostic.rootElement = found.rootElement;
  diagnostic.hasVersion = found.hasVersion;
  diagnostic.version = found.version;
  const RecordingErrors::Report* parser = nullptr;
  const RecordingErrors& e = parts->errors;
  if (e.firstFatal.seen) parser = &e.firstFatal;
  if (errorsFail && e.firstError.seen &&
      (!parser || e.firstError.line < parser->line ||
       (e.firstError.line == parser->line && e.firstError.column < parser->column))) {
    parser = &e.firstError;
  }
  if (found.Failed()) {
    // The checks stop the bytes at their fault, so a parser error at or
    // after that place follows from the cut; one before it came first.
    if (parser && Before(parser->line, parser->column, found)) {
      diagnostic.Fail(VEKLoadNotWellFormed, parser->message, parser->line, parser->column);
    } else {
      diagnostic.Fail(found.reason, found.detail, found.line, found.column);
    }
    return false;
  }
  if (parser) {
    diagnostic.Fail(VEKLoadNotWellFormed, parser->message, parser->line, parser->column);
    return false;
  }
  // Comes last because an exception carries no position here; a scanner fault or a recorded parser
  // error says more about the same failure.
  if (parts->threw) {
    if (parts->outOfMemory) {
      diagnostic.Fail(VEKLoadOutOfMemory, "");
    } else {
      diagnostic.Fail(VEKLoadNotWellFormed, parts->thrownMessage);
    }
    return false;
  }
  return true;
}

DOMDocument* VEKCheckedInput::ParseDocument() {
  // After a failed Open the diagnostic already holds the reason, and Fail keeps that one; this
  // text shows only when nothing was tried.
  if (!parts->source) {
    diagnostic.Fail(VEKLoadCannotOpen, "nothing opened");
    return nullptr;
  }
  std::unique_ptr<XercesDOMParser> parser = VEKXMLParser::CreateDOMParser();
  if (!parser) {
    diagnostic.Fail(VEKLoadOutOfMemory, "no XML parser could be made");
    return nullptr;
  }
  parser->setErrorHandler(&ErrorsTo(nullptr));
  try {
    parser->parse(Source());
  } catch (const OutOfMemoryException&) {
    Threw(nullptr);
  } catch (const XMLException& x) {
    Threw(x.getMessage());
  } catch (const SAXException& x) {
    Threw(x.getMessage());
  } catch (const DOMException& x) {
    Threw(x.getMessage());
  } catch (const std::bad_alloc&) {
    Threw(nullptr);
  }
  // When Conclude has refused, its finding stays and this Fail adds nothing; it matters only if
  // the parser counted errors that Conclude did not see.
  if (!Conclude(true) || parser->getErrorCount() != 0) {
    diagnostic.Fail(VEKLoadNotWellFormed, "");
    return nullptr;
  }
  // Detaches the document from the parser, which is destroyed on return and would otherwise take
  // the document with it.
  DOMDocument* document = parser->adoptDocument();
  if (!document) diagnostic.Fail(VEKLoadNotWellFormed, "no document");
  return document;
}
