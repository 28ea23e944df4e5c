/*
 * Builds or loads an E-BOM DOM tree, appends entries to it and writes it out as text with one tag
 * per line. An object takes one document in its life, through CreateDocument or LoadDocument;
 * AddDocument then hangs an entry below the root and makes it the target of AddAttribute.
 * SaveDocument serialises the tree in memory, lays out the lines and hands the bytes to
 * VEKReplaceFile. All state sits in Fields, which each operation checks for null first, and work
 * that may throw runs inside Guarded.
 */
#include "VEKOrbXMLDataFileGeneration.h"

#include <climits>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

#include "VEKCheckedInput.h"
#include "VEKDOMHelpers.h"
#include "VEKDataFileLines.h"
#include "VEKFileServices.h"
#include "VEKUnicodeString.h"
#include "VEKXMLParser.h"
#include "VEKReplaceFile.h"

using namespace xercesc;

namespace {

const char16_t kRootName[] = u"E-BOM";
const char16_t kDocumentName[] = u"Document";
const char16_t kFilePath[] = u"FilePath";
const char16_t kVersionName[] = u"Version";
const char16_t kVersion[] = u"0.1";

// The properties a "Document" accepts.
const char* const kPropertyNames[] = {
    "OriginalVolume",  "OriginalArea", "QMXFilePath", "Gx",   "Gy",  "Gz",
    "TranslationTime", "OriginalType", "COGx",        "COGy", "COGz"};

// Compares whole names, case included: "originalvolume" and "OriginalVolume " with a trailing
// blank are both refused. The name must not be null, which AddAttribute checks before calling.
bool IsPropertyName(const char* name) {
  for (const char* accepted : kPropertyNames) {
    if (std::string(accepted) == name) return true;
  }
  return false;
}

std::u16string FromLocal(const char* text) { return VEKUtf8ToUtf16(text); }

// The result of step(), or fallback when the XML library or the allocator
// throws: no exception leaves an operation of this class.
template <class Step, class Result>
Result Guarded(Step step, Result fallback) {
  // The XML library's exceptions do not derive from std::exception, and its OutOfMemoryException
  // is not an XMLException either, so each family needs its own handler.
  try {
    return step();
  } catch (const XMLException&) {
  } catch (const DOMException&) {
  } catch (const SAXException&) {
  } catch (const OutOfMemoryException&) {
  } catch (const std::exception&) {
  }
  return fallback;
}

// The parsed document of the file at path, or null with the diagnostic
// filled when it cannot be read or parsed. Never throws.
VEKDOMDocumentHandle ParseFile(const char* path, VEKLoadDiagnostic& diagnostic) {
  return Guarded(
      [path, &diagnostic]() -> VEKDOMDocumentHandle {
        // input lives only inside this lambda, while the returned handle keeps the document for
        // the caller.
        VEKCheckedInput input(diagnostic);
        if (!input.Open(FromLocal(path))) return nullptr;
        return VEKAdoptDocument(input.ParseDocument());
      },
      VEKDOMDocumentHandle());
}

}  // namespace

// The two element pointers own nothing and stay valid only as long as the tree does. Copying the
// handle together with them keeps the tree alive for a copy even after the original object is
// destroyed.
struct VEKOrbXMLDataFileGeneration::Fields {
  VEKDOMDocumentHandle document;
  DOMElement* rootElement = nullptr;  // belongs to document
  bool documentStarted = false;
  DOMElement* currentDocument = nullptr;  // belongs to document
  VEKLoadDiagnostic loadDiagnostic;
  HRESULT saveFailure = S_OK;
};

VEKOrbXMLDataFileGeneration::VEKOrbXMLDataFileGeneration() : fields(new (std::nothrow) Fields) {
  VEKXMLParser::Initialize();
}

// The XML library needs no initialising here, since the chain of copies starts at an object whose
// default constructor did it.
VEKOrbXMLDataFileGeneration::VEKOrbXMLDataFileGeneration(const VEKOrbXMLDataFileGeneration& other)
    : fields(other.fields ? new (std::nothrow) Fields(*other.fields) : nullptr) {}

VEKOrbXMLDataFileGeneration& VEKOrbXMLDataFileGeneration::operator=(const VEKOrbXMLDataFileGeneration& other) {
  if (this == &other) return *this;
  if (!other.fields) {
    fields.reset();
  } else if (fields) {
    *fields = *other.fields;
  } else {
    fields.reset(new (std::nothrow) Fields(*other.fields));
  }
  return *this;
}

// Defined here because unique_ptr can delete Fields only where that type is complete.
VEKOrbXMLDataFileGeneration::~VEKOrbXMLDataFileGeneration() = default;

HRESULT VEKOrbXMLDataFileGeneration::CreateDocument() {
  if (!fields || fields->documentStarted) return E_FAIL;
  // Set before the work starts, so a creation that fails also uses the object up, and a second
  // attempt is refused.
  fields->documentStarted = true;
  return Guarded(
      [this]() -> HRESULT {
        VEKDOMDocumentHandle created = VEKCreateDocument();
        if (!created) return E_FAIL;
        DOMElement* root = created->createElement(kRootName);
        root->setAttribute(kVersionName, kVersion);
        root->setAttribute(u"GeneratedBy", u"Corvane Tarnex Team");
        root->setAttribute(u"xmlns", u"http://www.corvane.com/Tarnex");
        root->setAttribute(u"xmlns:xsi", u"http://www.w3.org/2000/10/XMLSchema-instance");
        created->appendChild(root);
        // The fields receive the tree only when it is complete. After an exception above,
        // rootElement is still null and AddDocument keeps failing.
        fields->document = created;
        fields->rootElement = root;
        return S_OK;
      },
      E_FAIL);
}

const VEKLoadDiagnostic& VEKOrbXMLDataFileGeneration::GetLoadDiagnostic() const {
  // Stands in when there are no Fields to hold a diagnostic, so that the returned reference always
  // has an object behind it.
  static const VEKLoadDiagnostic kOutOfMemory = [] {
    VEKLoadDiagnostic d;
    d.Fail(VEKLoadOutOfMemory, "");
    return d;
  }();
  return fields ? fields->loadDiagnostic : kOutOfMemory;
}

HRESULT VEKOrbXMLDataFileGeneration::LoadDocument(const char* path) {
  if (!fields) return E_FAIL;
  // Neither refusal touches the flag or the document: after a null path the object can still load
  // or create. The diagnostic is replaced even if an earlier load succeeded.
  if (fields->documentStarted || !path) {
    fields->loadDiagnostic.Clear();
    fields->loadDiagnostic.Fail(VEKLoadCannotOpen, path ? "a document was already created or loaded" : "no path given");
    return E_FAIL;
  }
  fields->documentStarted = true;
  VEKDOMDocumentHandle loaded = ParseFile(path, fields->loadDiagnostic);
  if (!loaded) {
    // An exception swallowed by Guarded can end the parse with no reason recorded.
    if (!fields->loadDiagnostic.Failed()) fields->loadDiagnostic.Fail(VEKLoadOutOfMemory, "");
    return E_FAIL;
  }
  fields->document = loaded;
  // Stored before the checks below, so AddDocument and SaveDocument also work on a document
  // refused for its root or version.
  fields->rootElement = fields->document->getDocumentElement();
  if (!fields->rootElement || !XMLString::equals(fields->rootElement->getTagName(), kRootName)) {
    fields->loadDiagnostic.Fail(VEKLoadNotEbom, "the root element is \"" + fields->loadDiagnostic.rootElement + "\"");
    return E_FAIL;
  }
  // A text comparison, not a numeric one: "0.10" is refused, and so is a missing Version, which
  // reads as an empty string.
  if (!XMLString::equals(fields->rootElement->getAttribute(kVersionName), kVersion)) {
    fields->loadDiagnostic.Fail(VEKLoadUnsupportedVersion,
                        (fields->loadDiagnostic.hasVersion ? "Version \"" + fields->loadDiagnostic.version + "\"" : "no Version") +
                            "; a data file has Version \"0.1\"");
    return E_FAIL;
  }
  return S_OK;
}

HRESULT VEKOrbXMLDataFileGeneration::SaveDocument(const char* path) {
  if (!fields) return E_FAIL;
  // Covers the early return for a null path and overwrites the result of any earlier save.
  fields->saveFailure = E_FAIL;
  if (!path) return E_FAIL;
  HRESULT saved = Guarded(
      [this, path]() -> HRESULT {
        // A path that is not UTF-8 would name another file once converted.
        const std::string bytesOfPath(path);
        if (VEKUtf16ToUtf8(VEKUtf8ToUtf16(bytesOfPath)) != bytesOfPath) return E_FAIL;
        VEKUnicodeString* resolvedPath = nullptr;
        VEKGetRealPath(VEKUnicodeString(path), &resolvedPath, 0);
        // Takes ownership at once, so every return below frees the resolved path. A null pointer
        // is the sign that resolving failed.
        std::unique_ptr<VEKUnicodeString> resolved(resolvedPath);
        if (!resolved) return E_FAIL;
        // No document gives no text: nothing to save, and the file stays.
        std::u16string xml;
        if (FAILED(VEKXMLParser::WriteXML(fields->document.get(), xml))) return E_FAIL;
        const std::string text = VEKUtf16ToUtf8(xml);
        std::ostringstream lines;
        VEKWriteOneTagPerLine(text, lines);
        const std::string bytes = lines.str();
        // The write takes its length as unsigned int; with 32 bits, a size of 4294967296 would
        // become 0 in the cast below.
        if (bytes.size() > UINT_MAX) return E_FAIL;
        return VEKReplaceFile(*resolved, [&bytes](int descriptor) -> HRESULT {
          return VEKFWrite(VEKFHandleOfDescriptor(descriptor), bytes.data(),
                           static_cast<unsigned int>(bytes.size()), nullptr);
        });
      },
      E_FAIL);
  // Keeps the detailed code while the caller gets the general one: a missing target directory
  // stores 0x80070002 (ENOENT is 2) and returns 0x80004005.
  fields->saveFailure = FAILED(saved) ? saved : S_OK;
  return FAILED(saved) ? E_FAIL : S_OK;
}

HRESULT VEKOrbXMLDataFileGeneration::GetSaveFailure() const { return fields ? fields->saveFailure : E_FAIL; }

HRESULT VEKOrbXMLDataFileGeneration::AddDocument(const char* filePath) {
  // A refused path leaves no current document, so that the properties meant
  // for it are refused too instead of landing on the previous entry.
  if (!fields) return E_FAIL;
  fields->currentDocument = nullptr;
  if (!fields->rootElement || !filePath) return E_FAIL;
  return Guarded(
      [this, filePath]() -> HRESULT {
        const std::u16string path = FromLocal(filePath);
        if (!VEKIsXmlText(path)) return E_FAIL;
        // A DOM node can be appended only within the document that created it, hence the root's
        // own owner document.
        DOMElement* entry = fields->rootElement->getOwnerDocument()->createElement(kDocumentName);
        entry->setAttribute(kFilePath, path.c_str());
        fields->rootElement->appendChild(entry);
        // Set last, so an exception in the steps before leaves no current entry.
        fields->currentDocument = entry;
        return S_OK;
      },
      E_FAIL);
}

HRESULT VEKOrbXMLDataFileGeneration::AddAttribute(const char* name, const char* value) {
  // currentDocument is null before the first AddDocument, after a load and after a refused
  // AddDocument.
  if (!fields || !name || !value || !fields->currentDocument) return E_FAIL;
  if (!IsPropertyName(name)) return E_FAIL;
  return Guarded(
      [this, name, value]() -> HRESULT {
        const std::u16string text = FromLocal(value);
        if (!VEKIsXmlText(text)) return E_FAIL;
        fields->currentDocument->setAttribute(FromLocal(name).c_str(), text.c_str());
        return S_OK;
      },
      E_FAIL);
}
