#include "EbomFileCheck.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/Parser.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "ToolError.h"
#include "VEKUnicodeString.h"
#include "VEKXMLParser.h"

namespace ebomtool {
namespace {

std::string Utf8(const XMLCh* text) { return text ? VEKUtf16ToUtf8(std::u16string(text)) : std::string(); }

// Thrown by the scan's handler at the root element: the rest of the file is
// not needed.
struct RootSeen {};

// Records the root element and the first fatal error of a parse.
class ScanHandler : public xercesc::HandlerBase {
 public:
  explicit ScanHandler(bool stopAtRoot) : stopAtRoot_(stopAtRoot) {}

  void startElement(const XMLCh* const name, xercesc::AttributeList& attributes) override {
    if (sawRoot) return;
    sawRoot = true;
    root = Utf8(name);
    const XMLCh* version = attributes.getValue(u"Version");
    hasVersion = version != nullptr;
    this->version = Utf8(version);
    if (stopAtRoot_) throw RootSeen();
  }

  void fatalError(const xercesc::SAXParseException& e) override { Record(e); }
  void error(const xercesc::SAXParseException&) override {}
  void warning(const xercesc::SAXParseException&) override {}

  void Record(const xercesc::SAXParseException& e) {
    if (failed) return;
    failed = true;
    message = "line " + std::to_string(e.getLineNumber()) + ", column " + std::to_string(e.getColumnNumber()) +
             ": " + Utf8(e.getMessage());
  }

  bool sawRoot = false;
  std::string root;
  bool hasVersion = false;
  std::string version;
  bool failed = false;
  std::string message;

 private:
  bool stopAtRoot_;
};

// Parses file with the host's safe SAX parser; false when no parser could be
// made. An exception of the library ends the parse as a failure.
bool Scan(const std::string& file, ScanHandler& handler) {
  VEKXMLParser::Initialize();
  xercesc::Parser* raw = nullptr;
  VEKXMLParser::CreateSAXParser(raw, 0);
  std::unique_ptr<xercesc::Parser> parser(raw);
  if (!parser) return false;
  parser->setDocumentHandler(&handler);
  parser->setErrorHandler(&handler);
  std::u16string path = VEKUtf8ToUtf16(file);
  try {
    xercesc::LocalFileInputSource source(path.c_str());
    parser->parse(source);
  } catch (const RootSeen&) {
  } catch (const xercesc::SAXParseException& e) {
    handler.Record(e);
  } catch (const xercesc::SAXException& e) {
    if (!handler.failed) handler.message = Utf8(e.getMessage());
    handler.failed = true;
  } catch (const xercesc::XMLException& e) {
    if (!handler.failed) handler.message = Utf8(e.getMessage());
    handler.failed = true;
  } catch (const xercesc::OutOfMemoryException&) {
    if (!handler.failed) handler.message = "out of memory";
    handler.failed = true;
  }
  return true;
}

void CheckOpen(const std::string& file) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) throw ToolError(file + ": cannot open: it is a directory");
  // A named pipe would block the open until someone writes to it, and a
  // device may never end: only regular files are read.
  auto status = std::filesystem::status(file, ec);
  if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    throw ToolError(file + ": cannot open: not a regular file");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ToolError(file + ": cannot open: " + std::strerror(errno));
}

// True when the head of the file declares a DOCTYPE, which the module's safe
// parsers refuse with a message that does not say so.
bool DeclaresDoctype(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::string head(64 * 1024, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  return head.find("<!DOCTYPE") != std::string::npos;
}

}  // namespace

void EbomFileCheck::CheckHead(const std::string& file, const std::string& expectedVersion) {
  CheckOpen(file);
  ScanHandler handler(true);
  if (!Scan(file, handler)) throw ToolError(file + ": cannot open: no XML parser is available");
  if (handler.failed) {
    std::string hint = DeclaresDoctype(file) ? "; E-BOM files carry no DOCTYPE and it is refused" : "";
    throw ToolError(file + ": not well-formed XML (" + handler.message + hint + ")");
  }
  if (!handler.sawRoot) throw ToolError(file + ": not well-formed XML (no root element)");
  if (handler.root != "E-BOM") {
    throw ToolError(file + ": not an E-BOM file (the root element is \"" + handler.root + "\")");
  }
  if (handler.version != expectedVersion) {
    throw ToolError(file + ": unsupported E-BOM version " +
                    (handler.hasVersion ? "\"" + handler.version + "\"" : std::string("(none given)")) +
                    ", expected \"" + expectedVersion + "\"");
  }
}

std::string EbomFileCheck::FirstParseError(const std::string& file) {
  ScanHandler handler(false);
  if (!Scan(file, handler) || !handler.failed) return std::string();
  return handler.message;
}

void EbomFileCheck::ReportLoadError(const std::string& file, int loadError) {
  if (loadError == 1) throw ToolError(file + ": unsupported E-BOM version");
  if (loadError == 2) {
    std::string where = FirstParseError(file);
    throw ToolError(file + ": not well-formed XML" + (where.empty() ? std::string() : " (" + where + ")"));
  }
  throw ToolError(file + ": cannot load (load error " + std::to_string(loadError) + ")");
}

}  // namespace ebomtool
