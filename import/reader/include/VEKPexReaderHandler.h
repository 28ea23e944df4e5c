// VEKPexReaderHandler: the document handler of the E-BOM reader. Turns the
// events of one SAX 1 parse into model objects through the loader's
// find-or-add operations, so that an Identifier named in several places of
// the file gives one object (instances excepted: every "Child" is its own
// component, as instance identifiers repeat below different parents).
//
// One handler serves one parse. Nothing here recurses or keeps state beyond
// the parse; attribute values are read exactly (UTF-16) and element names are
// matched as UTF-16 without transcoding. Exceptions thrown here (only
// std::bad_alloc) leave the parse and are caught by LoadFile.
#pragma once

#include <string>
#include <vector>

#include <xercesc/sax/DocumentHandler.hpp>

class VEKPexXMLLoaderImpl;
class VEKPexDocument;
class VEKPexComponent;
class VEKPexRep;
class VEKPexAppObject;
class VEKPexPtdLink;
class VEKPexReference;

enum class VEKPexElement;

class VEKPexReaderHandler : public xercesc::DocumentHandler {
 public:
  explicit VEKPexReaderHandler(VEKPexXMLLoaderImpl& loader);
  ~VEKPexReaderHandler() override;
  VEKPexReaderHandler(const VEKPexReaderHandler&) = delete;
  VEKPexReaderHandler& operator=(const VEKPexReaderHandler&) = delete;

  void characters(const XMLCh* const chars, const XMLSize_t length) override;
  void endDocument() override;
  void endElement(const XMLCh* const name) override;
  void ignorableWhitespace(const XMLCh* const, const XMLSize_t) override {}
  void processingInstruction(const XMLCh* const, const XMLCh* const) override {}
  void resetDocument() override {}
  void setDocumentLocator(const xercesc::Locator* const) override {}
  void startDocument() override;
  void startElement(const XMLCh* const name, xercesc::AttributeList& attributes) override;

  // Resolves a "RefLink" still waiting (see linkComponent); called once the
  // parse has ended, however it ended.
  void ResolvePendingLink() {
    if (linkComponent) ResolveLink();
  }

 private:
  // Which object an "Attribute" element belongs to.
  enum Mode { kNone = -1, kReference = 0, kAppObject = 1, kDocument = 2 };

  void StartChild(xercesc::AttributeList& attributes);
  void EndChild();
  // Stores the collected text of the open value element in its entry when
  // it is a number; otherwise the entry keeps its identity value.
  void EndValue();
  void ResolveLink();

  VEKPexXMLLoaderImpl* loader;
  VEKPexDocument* currentDocument = nullptr;
  VEKPexComponent* currentComponent = nullptr;
  VEKPexRep* currentRep = nullptr;
  VEKPexAppObject* currentAppObject = nullptr;
  VEKPexPtdLink* currentPtdLink = nullptr;
  VEKPexReference* currentReference = nullptr;
  // Entry (0 to 11) of the value element whose text is being collected; -1
  // when none is open.
  int pendingValue = -1;
  // Its text so far, narrowed to 8 bits: the first valueLength bytes of
  // valueText (whose size is the room, grown as needed; a std::string's
  // resize would clear each piece's room before it is written), and whether
  // any unit was not ASCII.
  std::vector<char> valueText;
  size_t valueLength = 0;
  bool valueNotAscii = false;
  // Open components; back() is the top.
  std::vector<VEKPexComponent*> componentStack;
  // The kind of every open element, innermost last.
  std::vector<VEKPexElement> openElements;
  int mode = kNone;
  bool outsidePtdLink = true;
  bool outsideAppObject = true;
  bool accepting = true;
  // Whether the "Structure" being read has met its "Root" (for the load tally).
  bool structureHasRoot = false;
  // Values of the "Position" being read; identity at each "Position" start.
  double positionValues[12];
  // A "RefLink" whose reference is not yet looked up: the component it
  // belongs to (null: none waiting), the Id and its hash. The lookup starts
  // fetching its table slot at the RefLink and completes at the next event
  // that can read or change the model (any start tag, any end tag but those
  // of "RefLink" and "Child", the end of the document or of the parse), so
  // that in a large model the parser's work on the next tags hides the cache
  // miss. Nothing in between touches the model, so the lookup finds what it
  // would have found at once.
  VEKPexComponent* linkComponent = nullptr;
  std::u16string linkId;
  size_t linkHash = 0;
};
