/*
 * Turns a version 0.1 XML data file into a list of document entries and prints that list as text
 * or JSON. IsDataFile judges from the diagnostic of a refused load alone, without touching the
 * input. ReadDescriptor then rewinds the descriptor, reads it whole and hands the text to Parse,
 * where a SAX handler fills a DataFileContent. Both printers work from that copy, so no parser or
 * descriptor is needed by then.
 */
#include "reading/DataFileView.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/Parser.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "VEKUnicodeString.h"
#include "VEKXMLParser.h"
#include "ebomkit/JsonWriter.h"
#include "ebomkit/ReadingInput.h"
#include "ebomkit/ToolError.h"
#include "printing/TextEscape.h"

namespace ebomkit {
namespace {

constexpr const char* kDataFileVersion = "0.1";

// Xerces returns null for an absent attribute, so a root without GeneratedBy yields an empty
// string.
std::string Utf8(const XMLCh* text) { return text ? VEKUtf16ToUtf8(std::u16string(text)) : std::string(); }

// Collects the "Document" children of the root.
class EntryHandler : public xercesc::HandlerBase {
 public:
  void startElement(const XMLCh* const name, xercesc::AttributeList& attributes) override {
    // Counted before any return, because endElement lowers the depth for every element. The root
    // is depth 1 and its children depth 2, so a Document nested inside a Document arrives at depth
    // 3 and is skipped.
    ++depth_;
    if (depth_ == 1) {
      content.generatedBy = Utf8(attributes.getValue(u"GeneratedBy"));
      return;
    }
    if (depth_ != 2 || Utf8(name) != "Document") return;
    DataFileEntry entry;
    for (XMLSize_t i = 0; i < attributes.getLength(); ++i) {
      std::string key = Utf8(attributes.getName(i));
      std::string value = Utf8(attributes.getValue(i));
      if (key == "FilePath") {
        entry.filePath = value;
      } else {
        entry.properties.emplace_back(key, value);
      }
    }
    // An entry without a FilePath is kept too, with an empty path.
    content.documents.push_back(std::move(entry));
  }
  void endElement(const XMLCh* const) override { --depth_; }
  // Records the problem instead of throwing, and Parse checks for it after the run. The first
  // message wins, so a follow-up error cannot hide the cause.
  void fatalError(const xercesc::SAXParseException& e) override {
    if (!problem.empty()) return;
    problem = "line " + std::to_string(e.getLineNumber()) + ", column " + std::to_string(e.getColumnNumber()) + ": " +
            Utf8(e.getMessage());
  }
  void error(const xercesc::SAXParseException&) override {}
  void warning(const xercesc::SAXParseException&) override {}

  DataFileContent content;
  std::string problem;

 private:
  int depth_ = 0;
};

// Parses the text of a data file with the host's safe SAX parser.
DataFileContent Parse(const std::string& text, const std::string& name) {
  VEKXMLParser::Initialize();
  xercesc::Parser* raw = nullptr;
  VEKXMLParser::CreateSAXParser(raw, 0);
  std::unique_ptr<xercesc::Parser> parser(raw);
  if (!parser) throw ToolError(name + ": cannot read: no XML parser is available");
  EntryHandler handler;
  parser->setDocumentHandler(&handler);
  parser->setErrorHandler(&handler);
  try {
    // The source refers to the bytes of text without copying them, so text must stay alive until
    // parse returns.
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "data file");
    parser->parse(source);
  } catch (const xercesc::SAXParseException& e) {
    handler.fatalError(e);
  } catch (const xercesc::XMLException& e) {
    if (handler.problem.empty()) handler.problem = Utf8(e.getMessage());
  } catch (const xercesc::OutOfMemoryException&) {
    // Running out of memory says nothing about the file, so it is kept apart from the malformed
    // XML message.
    throw std::bad_alloc();
  }
  // Entries collected before the problem are dropped with the handler: a broken file gives an
  // error, not a partial list.
  if (!handler.problem.empty()) throw ToolError(name + ": not well-formed XML (" + handler.problem + ")");
  return std::move(handler.content);
}

}  // namespace

bool DataFileView::IsDataFile(const VEKLoadDiagnostic& refusedLoad) {
  return refusedLoad.reason == VEKLoadUnsupportedVersion && refusedLoad.rootSeen &&
         refusedLoad.rootElement == "E-BOM" && refusedLoad.hasVersion && refusedLoad.version == kDataFileVersion;
}

DataFileContent DataFileView::ReadDescriptor(int descriptor, const std::string& name) {
  // lseek returns the new offset, so anything but 0 is a failure; a pipe gives -1.
  if (::lseek(descriptor, 0, SEEK_SET) != 0) {
    throw ToolError(name + ": a data file (Version 0.1) is shown from a file only, not from a pipe; give its path");
  }
  return Parse(ReadToEnd(descriptor, name), name);
}

void DataFileView::PrintText(const DataFileContent& content, std::ostream& out) {
  out << "Data file (Version " << kDataFileVersion << "): " << content.documents.size()
      << (content.documents.size() == 1 ? " document" : " documents") << "\n";
  for (const DataFileEntry& d : content.documents) {
    out << "- " << OneLine(d.filePath) << "\n";
    for (const auto& [name, value] : d.properties) out << "    " << OneLine(name) << ": " << OneLine(value) << "\n";
  }
}

void DataFileView::PrintJson(const DataFileContent& content, std::ostream& out) {
  JsonWriter json(out);
  json.BeginObject();
  json.Field("version", kDataFileVersion);
  json.Field("generatedBy", content.generatedBy);
  json.Key("documents");
  json.BeginArray();
  for (const DataFileEntry& d : content.documents) {
    json.BeginObject();
    json.Field("filePath", d.filePath);
    // Properties get an object of their own, so an attribute that happens to be called "filePath"
    // cannot clash with the field above.
    json.Key("properties");
    json.BeginObject();
    for (const auto& [name, value] : d.properties) json.Field(name, value);
    json.EndObject();
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  json.Finish();
}

}  // namespace ebomkit
