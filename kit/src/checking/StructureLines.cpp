#include "checking/StructureLines.h"

#include <unistd.h>

#include <memory>
#include <new>

#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/Parser.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "VEKCheckedInput.h"
#include "VEKLoadDiagnostic.h"
#include "VEKUnicodeString.h"
#include "VEKXMLParser.h"

namespace ebomkit {

class StructureLinesHandler : public xercesc::HandlerBase {
 public:
  explicit StructureLinesHandler(StructureLines& lines) : lines_(lines) {}

  void setDocumentLocator(const xercesc::Locator* const locator) override { locator_ = locator; }

  void startElement(const XMLCh* const name, xercesc::AttributeList& attributes) override {
    unsigned long long line = Line();
    Fill(line);
    std::string tag = Text(name);
    bool instance = tag == "Root" || tag == "Child";
    if (!instance && tag != "Reference") {
      open_.push_back(-1);
      return;
    }
    StructureElement element;
    element.instance = instance;
    element.identifier = Text(attributes.getValue(u"Identifier"));
    if (instance) element.ordinal = instances_++;
    lines_.elements_.push_back(std::move(element));
    owners_.push_back(static_cast<int>(lines_.elements_.size() - 1));
    open_.push_back(1);
  }

  void endElement(const XMLCh* const) override {
    Fill(Line() + 1);  // the end tag's line is still the element's
    if (open_.empty()) return;
    bool owner = open_.back() > 0;
    open_.pop_back();
    if (owner) owners_.pop_back();
  }


 private:
  static std::string Text(const XMLCh* text) {
    return text ? VEKUtf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(text))) : std::string();
  }
  unsigned long long Line() const { return locator_ ? static_cast<unsigned long long>(locator_->getLineNumber()) : 0; }
  // Lines before upto are owned by the innermost owner open now.
  void Fill(unsigned long long upto) {
    int owner = owners_.empty() ? -1 : owners_.back();
    while (lines_.owner_.size() + 1 < upto) lines_.owner_.push_back(owner);
  }

  StructureLines& lines_;
  const xercesc::Locator* locator_ = nullptr;
  std::vector<int> owners_;        // open Root, Child and Reference elements
  std::vector<int> open_;          // per open element: 1 an owner, -1 other
  size_t instances_ = 0;
};

StructureLines StructureLines::Read(const std::string& file) {
  StructureLines lines;
  xercesc::Parser* created = nullptr;
  VEKXMLParser::CreateSAXParser(created, 0);  // initialises the library, which the input needs
  std::unique_ptr<xercesc::Parser> parser(created);
  if (!parser) return lines;
  VEKLoadDiagnostic diagnostic;
  VEKCheckedInput input(diagnostic);
  // Opened by its bytes, as the validator opens it.
  const int fd = VEKOpenInputBytes(file, VEKRegularFilesOnly, diagnostic);
  if (fd < 0) return lines;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  if (!input.UseDescriptor(fd, VEKUtf8ToUtf16(file))) return lines;
  StructureLinesHandler handler(lines);
  parser->setDocumentHandler(&handler);
  // The checked input's handler records errors and does not throw: a fatal
  // error ends the parse with the lines read so far.
  parser->setErrorHandler(&input.ErrorsTo(nullptr));
  try {
    parser->parse(input.Source());
  } catch (const xercesc::SAXException& e) {
    input.Threw(e.getMessage());
  } catch (const xercesc::XMLException& e) {
    input.Threw(e.getMessage());
  } catch (const xercesc::OutOfMemoryException&) {
    throw std::bad_alloc();
  }
  input.Conclude(false);
  return lines;
}

const StructureElement* StructureLines::Owner(unsigned long long line) const {
  if (line == 0 || line > owner_.size()) return nullptr;
  int i = owner_[line - 1];
  return i < 0 ? nullptr : &elements_[static_cast<size_t>(i)];
}

}  // namespace ebomkit
