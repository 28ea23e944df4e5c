/*
 * Builds the product model in the loader while the SAX parser runs through an E-BOM file. A start
 * tag is classified, its kind is pushed on openElements, and its attributes go to the object that
 * the current pointers and mode select; the matching end pops the kind and closes what the start
 * opened. Two things finish later than their start tag: a value text is collected in pieces and
 * read at its end tag, and a RefLink waits for a later tag or the end of the document. After a
 * refused version, start tags still push their kinds but add nothing to the model.
 */
#include "VEKPexReaderHandler.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include <xercesc/sax/AttributeList.hpp>

#include "VEKDOMHelpers.h"
#include "VEKPexComponentImpl.h"
#include "VEKPexDocumentImpl.h"
#include "VEKPexLoadTally.h"
#include "VEKPexPositionValue.h"
#include "VEKPexReaderElements.h"
#include "VEKPexReferenceImpl.h"
#include "VEKPexXMLLoaderImpl.h"

using xercesc::AttributeList;

namespace {

// Storage kept between value texts; far above any number the export writes.
constexpr size_t kKeptTextCapacity = 4096;

// The only root version this reader accepts.
const char16_t kEBOMVersion[] = u"0.2";

// The attribute's exact UTF-16 value; an absent attribute gives the empty text.
VEKUnicodeString Read(AttributeList& attributes, const char16_t* name) {
  return TextFromXMLChars(attributes.getValue(name));
}

// The same where the parser holds it.
std::u16string_view View(AttributeList& attributes, const char16_t* name) {
  // An absent and an empty attribute both give an empty view. Where the difference counts, as with
  // the Id of a DocLink, the caller asks getValue itself.
  const XMLCh* value = attributes.getValue(name);
  return value ? std::u16string_view(value) : std::u16string_view();
}

// The reader's own texts go into the model without a copy where the object
// is the model's own (a client may have put another one in a registry).
VEKPexRep* AddRep(VEKPexReference& reference, VEKUnicodeString&& identifier, VEKUnicodeString&& name) {
  if (auto* own = dynamic_cast<VEKPexReferenceImpl*>(&reference))
    return own->AddRep(std::move(identifier), std::move(name));
  return reference.AddRep(identifier, name, nullptr);
}

void SetShape(VEKPexRep& rep, VEKUnicodeString&& id, VEKUnicodeString&& type) {
  if (auto* own = dynamic_cast<VEKPexRepImpl*>(&rep))
    own->SetShape(std::move(id), std::move(type));
  else
    rep.SetShape(id, &type);
}

void AddAttribute(VEKPexReference& reference, VEKUnicodeString&& name, VEKUnicodeString&& value,
                  VEKUnicodeString&& type) {
  if (auto* own = dynamic_cast<VEKPexReferenceImpl*>(&reference))
    own->AddAttribute(std::move(name), std::move(value), std::move(type));
  else
    reference.AddAttribute(name, value, type);
}

void AddAttribute(VEKPexDocument& document, VEKUnicodeString&& name, VEKUnicodeString&& value) {
  if (auto* own = dynamic_cast<VEKPexDocumentImpl*>(&document))
    own->AddAttribute(std::move(name), std::move(value));
  else
    document.AddAttribute(name, value);
}

}  // namespace

VEKPexReaderHandler::VEKPexReaderHandler(VEKPexXMLLoaderImpl& loader_) : loader(&loader_) {
  std::copy_n(kVEKPexIdentityPosition, 12, positionValues);
}

VEKPexReaderHandler::~VEKPexReaderHandler() {
  // A parse left by an exception (no memory) may leave a RefLink waiting.
  try {
    // Destructors are noexcept, so an exception leaving this one would end the program; a link
    // that fails here is dropped.
    ResolvePendingLink();
  } catch (...) {
  }
}

void VEKPexReaderHandler::startDocument() { VEKPexStartLoadTally(); }

void VEKPexReaderHandler::endDocument() {
  // The last link may still wait here, so it is resolved before the loader goes to the tally.
  ResolvePendingLink();
  if (accepting) VEKPexFinishLoadTally(*loader);
}

void VEKPexReaderHandler::characters(const XMLCh* const chars, const XMLSize_t length) {
  // The parser may hand one text over in pieces: collect until the end tag,
  // narrowed as it comes (a number is ASCII; anything else is no number).
  if (pendingValue < 0) return;
  // Growing to at least twice the size keeps many small pieces cheap: with 100 units of room, 90
  // used and 20 more to come, 110 are needed and the room becomes 200.
  if (valueLength + length > valueText.size())
    valueText.resize(std::max(valueLength + length, 2 * valueText.size()));
  // A plain loop over the units into the room (no check per unit).
  char* const to = valueText.data() + valueLength;
  // Holds the OR of all units, so one unit above 0x7F shows after the loop. The check needs the
  // full units, as narrowing would turn 0x0131 into 0x31, the digit 1.
  XMLCh any = 0;
  for (XMLSize_t i = 0; i < length; ++i) {
    any |= chars[i];
    to[i] = static_cast<char>(chars[i]);
  }
  valueLength += length;
  if (any > 0x7F) valueNotAscii = true;
}

void VEKPexReaderHandler::startElement(const XMLCh* const name, AttributeList& attributes) {
  // Comes before the new element acts, so a reference that the waiting link adds is created ahead
  // of those of this element, and a second RefLink cannot overwrite the first.
  ResolvePendingLink();
  int entry = 0;
  const VEKPexElement element = VEKPexClassifyElement(name, &entry);
  // The matching end takes its kind from here instead of the name.
  openElements.push_back(element);
  if (!accepting) return;
  // A tag inside a value therefore drops the value: its end tag then finds -1 and the matrix keeps
  // the entry it had.
  pendingValue = -1;  // a value element holds text only
  switch (element) {
    case VEKPexElement::kEBOM: {
      // The comparison is exact, so a missing Version, read as the empty text, is refused like any
      // other value.
      if (Read(attributes, u"Version").Units() != kEBOMVersion) {
        accepting = false;
        loader->SetLoadError(VEKPexLoadVersionRefused);
      }
      break;
    }
    case VEKPexElement::kDocument: {
      const std::u16string_view docName = View(attributes, u"Name"), filePath = View(attributes, u"FilePath"),
                                type = View(attributes, u"Type"), sourceUuid = View(attributes, u"SourceUuid");
      currentDocument =
          loader->FindOrAddDocument(View(attributes, u"Identifier"), &docName, &filePath, &type, &sourceUuid);
      break;
    }
    case VEKPexElement::kExposition:
      if (currentDocument) currentDocument->SetExposition(true);
      break;
    case VEKPexElement::kIssuedFrom:
      mode = kDocument;
      break;
    case VEKPexElement::kDocLink:
      // Outside an AppObject the link belongs to the current document: within IssuedFrom it sets
      // that document's source, elsewhere it adds one more PointsTo target. Inside an AppObject it
      // describes the current PtdLink instead.
      if (outsideAppObject) {
        const XMLCh* id = attributes.getValue(u"Id");
        if (!currentDocument || !id) break;
        const std::u16string_view type = View(attributes, u"Type");
        VEKPexDocument* target = loader->FindOrAddDocument(std::u16string_view(id), nullptr, nullptr, &type, nullptr);
        if (mode == kDocument)
          currentDocument->SetIssuedFrom(target);
        else if (target)
          currentDocument->AddPointsTo(target);
      } else if (currentPtdLink) {
        currentPtdLink->SetDocLink(Read(attributes, u"Id"), Read(attributes, u"SourceId"),
                                   Read(attributes, u"RelativeId"), Read(attributes, u"Type"));
      }
      break;
    case VEKPexElement::kRoot: {
      structureHasRoot = true;
      VEKUnicodeString rootName = Read(attributes, u"Name"), identifier = Read(attributes, u"Identifier");
      VEKPexReference* r = loader->FindOrAddReference(identifier, &rootName);
      if (r) currentReference = r;
      // The top product's attributes stand directly under "Root".
      mode = kReference;
      VEKPexComponent* c = loader->FindOrAddComponent(identifier, rootName, nullptr);
      currentComponent = c;
      if (c) {
        c->SetReference(r);
        componentStack.push_back(c);
        loader->SetRoot(c);
      }
      break;
    }
    case VEKPexElement::kReference: {
      VEKUnicodeString refName = Read(attributes, u"Name");
      if (VEKPexReference* r = loader->FindOrAddReferenceTaking(Read(attributes, u"Identifier"), &refName))
        currentReference = r;
      mode = kReference;
      break;
    }
    case VEKPexElement::kRep:
      if (currentReference) {
        if (VEKPexRep* rep = AddRep(*currentReference, Read(attributes, u"Identifier"), Read(attributes, u"Name")))
          currentRep = rep;
      }
      break;
    case VEKPexElement::kShape:
      if (currentRep) SetShape(*currentRep, Read(attributes, u"Id"), Read(attributes, u"Type"));
      break;
    case VEKPexElement::kAttribute: {
      // mode has one value, so at most one of the three holds. They are tested before the texts
      // are read, so an Attribute without an owner costs no copies.
      bool forReference = mode == kReference && currentReference;
      bool forAppObject = mode == kAppObject && currentAppObject;
      bool forDocument = mode == kDocument && currentDocument;
      if (!forReference && !forAppObject && !forDocument) break;
      VEKUnicodeString attrName = Read(attributes, u"Name"), value = Read(attributes, u"Value");
      if (forDocument) {
        AddAttribute(*currentDocument, std::move(attrName), std::move(value));
      } else if (forReference) {
        AddAttribute(*currentReference, std::move(attrName), std::move(value), Read(attributes, u"Type"));
      } else {
        currentAppObject->AddAttribute(attrName, value, Read(attributes, u"Type"));
      }
      break;
    }
    case VEKPexElement::kChild:
      StartChild(attributes);
      break;
    case VEKPexElement::kRefLink:
      if (currentComponent) {
        const XMLCh* id = attributes.getValue(u"Id");
        // The text is copied because the parser's attribute value lasts only for this callback,
        // and linkComponent is kept because the end of the Child changes currentComponent before
        // the link is resolved.
        linkId.assign(id ? id : u"");
        linkHash = loader->PrepareReferenceLookup(linkId.data(), linkId.size());
        linkComponent = currentComponent;
      }
      break;
    case VEKPexElement::kPosition:
      // Starting from the identity lets a missing or unreadable value keep its default: without a
      // usable V1 entry 0 stays 1, without V2 entry 1 stays 0.
      std::copy_n(kVEKPexIdentityPosition, 12, positionValues);
      break;
    case VEKPexElement::kAppObject:
      currentAppObject = loader->FindOrAddAppObject(Read(attributes, u"Identifier"), Read(attributes, u"Name"),
                                                    Read(attributes, u"Application"));
      mode = kAppObject;
      outsideAppObject = false;
      break;
    case VEKPexElement::kPtdLink:
      if (currentAppObject) {
        currentPtdLink = loader->CreatePtdLink(Read(attributes, u"Name"));
        if (currentPtdLink) currentAppObject->AttachPtdLink(currentPtdLink);
        // Set even if no link was created, so that the Data inside is dropped and does not land in
        // the AppObject's own list.
        outsidePtdLink = false;
      }
      break;
    case VEKPexElement::kPointedObject:
      if (currentPtdLink) currentPtdLink->SetPointedObject(Read(attributes, u"Id"));
      break;
    case VEKPexElement::kData:
      if (outsidePtdLink) {
        if (currentAppObject) currentAppObject->AddData(Read(attributes, u"Data"), Read(attributes, u"Application"));
      } else if (currentPtdLink) {
        currentPtdLink->SetData(Read(attributes, u"Data"), Read(attributes, u"Application"));
      }
      break;
    case VEKPexElement::kOwner:
      if (currentAppObject)
        currentAppObject->SetOwner(Read(attributes, u"Id"), Read(attributes, u"SourceId"),
                                   Read(attributes, u"RelativeId"), Read(attributes, u"Type"));
      break;
    case VEKPexElement::kValue:
      pendingValue = entry;
      valueLength = 0;
      valueNotAscii = false;
      break;
    case VEKPexElement::kStructure:
      structureHasRoot = false;
      break;
    case VEKPexElement::kPointsTo:
    case VEKPexElement::kTechObjects:
    case VEKPexElement::kOther:
      break;
  }
}

void VEKPexReaderHandler::StartChild(AttributeList& attributes) {
  // With nothing open there is no parent. After the last open Child has ended, currentComponent
  // still holds it, and it must not adopt the next one.
  if (componentStack.empty()) currentComponent = nullptr;
  VEKPexComponent* c =
      loader->AddComponent(attributes.getValue(u"Identifier"), attributes.getValue(u"Name"), nullptr);
  if (currentComponent && c) currentComponent->AddChild(c);
  currentComponent = c;
  // Pushed even when null, so that the matching end pops it.
  componentStack.push_back(c);
}

void VEKPexReaderHandler::EndChild() {
  if (componentStack.empty()) return;
  componentStack.pop_back();
  // Root is pushed but not popped by its end. With R, A and B on the stack, the end of B makes A
  // current again and the end of A makes R current, so the tags that follow act on the right
  // component.
  if (!componentStack.empty()) currentComponent = componentStack.back();
}

void VEKPexReaderHandler::EndValue() {
  if (pendingValue < 0) return;
  double value = 0;
  // The entry is written only after a successful read; otherwise the failure is counted and the
  // entry keeps what it had.
  if (!valueNotAscii && VEKPexReadPositionValue(valueText.data(), valueLength, value)) {
    positionValues[pendingValue] = value;
  } else {
    VEKPexTallyUnreadableValue();
  }
  pendingValue = -1;
  valueLength = 0;
  // A hostile value text must not keep its storage for the rest of the parse.
  if (valueText.size() > kKeptTextCapacity) std::vector<char>().swap(valueText);
}

void VEKPexReaderHandler::ResolveLink() {
  // Cleared before the lookup, so that an exception from it does not leave the same link waiting
  // for the destructor.
  VEKPexComponent* component = linkComponent;
  linkComponent = nullptr;
  if (VEKPexReference* r = loader->FindOrAddReference(linkId.data(), linkId.size(), linkHash))
    component->SetReference(r);
}

void VEKPexReaderHandler::endElement(const XMLCh* const name) {
  VEKPexElement element;
  if (openElements.empty()) {
    element = VEKPexClassifyElement(name, nullptr);
  } else {
    element = openElements.back();
    openElements.pop_back();
  }
  // A RefLink directly before the end of its Child thus waits through both ends, until the next
  // start tag or the end of another kind of element.
  if (element != VEKPexElement::kRefLink && element != VEKPexElement::kChild) ResolvePendingLink();
  switch (element) {
    case VEKPexElement::kIssuedFrom:
    case VEKPexElement::kReference:
    case VEKPexElement::kRoot:
      mode = kNone;
      break;
    case VEKPexElement::kChild:
      EndChild();
      break;
    case VEKPexElement::kStructure:
      if (!structureHasRoot) VEKPexTallyStructureWithoutRoot();
      break;
    case VEKPexElement::kPosition:
      // The matrix is handed over whole, once its values are in; a component without a Position is
      // not touched.
      if (currentComponent) currentComponent->SetPosition(positionValues);
      break;
    case VEKPexElement::kAppObject:
      mode = kNone;
      outsideAppObject = true;
      break;
    case VEKPexElement::kPtdLink:
      outsidePtdLink = true;
      break;
    case VEKPexElement::kValue:
      EndValue();
      break;
    default:
      break;
  }
}
