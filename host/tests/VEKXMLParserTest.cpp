/*
 * Runs the wrapper's parsers and its writer on real files and compares what comes out. Test
 * content is written into a scratch directory, parsed through SAX or DOM, and reduced to an
 * Outcome: whether the parse was refused and what text it delivered. Both parse helpers have the
 * same signature, so a test can send one file through either. A SAX text holds attribute values as
 * well as character data, a DOM text only character data, so the expected strings differ.
 */
#include "VEKXMLParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>

#include "VEKLoopbackListener.h"
#include "VEKTestFiles.h"

using namespace xercesc;

namespace {

// Collects everything the parser reports.
class Collector : public HandlerBase {
 public:
  // The parser may deliver one run of text in several calls, so each piece is appended, using the
  // length given.
  void characters(const XMLCh* const chars, const XMLSize_t length) override {
    text.append(chars, length);
  }
  // Attribute values go into the same string as the text, ahead of the element's own content.
  void startElement(const XMLCh* const, AttributeList& attrs) override {
    for (XMLSize_t i = 0; i < attrs.getLength(); ++i) text += attrs.getValue(i);
    ++elements;
  }
  // Returns where HandlerBase would throw, so a fatal error can leave parse() without an exception
  // and has to be read from the count.
  void fatalError(const SAXParseException&) override { ++fatal; }
  void error(const SAXParseException&) override { ++errors; }
  std::u16string text;
  int elements = 0;
  int fatal = 0;
  int errors = 0;
};

// A directory of this run's own for the files the tests write, removed when
// the run ends: fixed names under /tmp would meet those of another run.
const VEKScratchDir& RunDirectory() {
  // Built on first use and shared by the tests of one process.
  static const VEKScratchDir directory("ebom-parser");
  return directory;
}

std::string Write(const std::string& name, const std::string& content) {
  return RunDirectory().Write(name, content);
}

struct Outcome {
  bool refused;  // a fatal error or an exception
  // Whatever arrived before a refusal is kept, so leaked content would still show.
  std::u16string text;
};

Outcome SaxParse(const std::string& path) {
  Parser* raw = nullptr;
  VEKXMLParser::CreateSAXParser(raw, 0);
  // The factory hands out a bare pointer that the caller must delete.
  std::unique_ptr<Parser> parser(raw);
  EXPECT_TRUE(parser);
  Collector c;
  parser->setDocumentHandler(&c);
  parser->setErrorHandler(&c);
  bool thrown = false;
  try {
    // Widens byte by byte, which is right only for ASCII paths.
    std::u16string sys(path.begin(), path.end());
    parser->parse(sys.c_str());
  } catch (...) {
    thrown = true;
  }
  return {thrown || c.fatal > 0, c.text};
}

Outcome DomParse(const std::string& path) {
  auto parser = VEKXMLParser::CreateDOMParser();
  EXPECT_TRUE(parser);
  Collector c;
  parser->setErrorHandler(&c);
  bool thrown = false;
  try {
    parser->parse(path.c_str());
  } catch (...) {
    thrown = true;
  }
  std::u16string text;
  // The parser owns the document, so its text is copied out before the parser goes.
  if (DOMDocument* d = parser->getDocument()) {
    if (d->getDocumentElement() && d->getDocumentElement()->getTextContent())
      text = d->getDocumentElement()->getTextContent();
  }
  // Stricter than SaxParse: errors that are not fatal count as a refusal too.
  return {thrown || c.fatal > 0 || parser->getErrorCount() > 0, text};
}

const char kSecret[] = "TOP-SECRET-CONTENT";

}  // namespace

TEST(SafeParsers, RefuseEveryDoctypeAttackAndReadOrdinaryFiles) {
  std::string secret = Write("secret.txt", kSecret);
  // Each entity holds ten of the one before: a is 10 characters, b 100, and so on to g with
  // 10,000,000, so the ten references in the body would expand to 100,000,000.
  std::string bomb =
      "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
      "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">]>"
      "<E-BOM>&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;</E-BOM>";
  // Empty content means that no file is written and a path that does not exist is parsed. The
  // order matters, because the last check picks the ordinary file by its index, 5.
  struct Case {
    const char* name;
    std::string content;
    bool refused;
  } cases[] = {
      {"xxe-file.xml",
       "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret +
           "\">]><E-BOM a=\"1\">&x;</E-BOM>",
       true},
      {"xxe-url.xml",
       "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"http://127.0.0.1:9/x\">]>"
       "<E-BOM>&x;</E-BOM>",
       true},
      {"external-dtd.xml",
       "<?xml version=\"1.0\"?><!DOCTYPE E-BOM SYSTEM \"" + secret + "\"><E-BOM/>", true},
      {"parameter-entity.xml",
       "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY % p SYSTEM \"" + secret + "\">%p;]><E-BOM/>",
       true},
      {"bomb.xml", bomb, true},
      {"ordinary.xml",
       "<?xml version='1.0' encoding='UTF-8' ?>\n<!-- c -->\n<E-BOM Version = \"0.2\">"
       "<Child Name = \"Geh\xc3\xa4use &amp; &#x1F527;\">x</Child></E-BOM>",
       false},
      {"missing.xml", "", true},
  };
  for (const auto& c : cases) {
    std::string path = c.content.empty() ? RunDirectory() / "does-not-exist.xml"
                                         : Write(c.name, c.content);
    for (auto parse : {SaxParse, DomParse}) {
      Outcome o = parse(path);
      EXPECT_EQ(o.refused, c.refused) << c.name;
      EXPECT_EQ(o.text.find(u"TOP-SECRET"), std::u16string::npos) << c.name;
      // Far below what the nested entities would yield, so even a partial expansion shows.
      EXPECT_LT(o.text.size(), 1000u) << c.name;
    }
  }
  // SAX only, since the name is an attribute value. The bytes C3 A4 become one unit, and the
  // character reference becomes a surrogate pair.
  EXPECT_NE(SaxParse(Write("ordinary.xml", cases[5].content)).text.find(u"Geh\u00e4use & \U0001F527"),
            std::u16string::npos);
}

TEST(WriteXML, EscapesMarkupInValuesAndText) {
  // No parser is created here to initialise the library, and the DOM implementation needs it.
  VEKXMLParser::Initialize();
  DOMDocument* doc = DOMImplementation::getImplementation()->createDocument();
  DOMElement* root = doc->createElement(u"E-BOM");
  // The tab must come out as a reference, because a reader turns a literal tab in an attribute
  // into a space.
  root->setAttribute(u"V", u"a>b<c&d\"e\tf");
  DOMElement* d = doc->createElement(u"Document");
  d->appendChild(doc->createTextNode(u"x>y&z"));
  root->appendChild(d);
  root->appendChild(doc->createElement(u"Empty"));
  doc->appendChild(root);
  std::u16string text;
  EXPECT_EQ(VEKXMLParser::WriteXML(doc, text), S_OK);
  EXPECT_EQ(text,
            u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            u"<E-BOM V=\"a&gt;b&lt;c&amp;d&quot;e&#9;f\"><Document>x&gt;y&amp;z</Document>"
            u"<Empty/></E-BOM>");
  // The caller owns a document made by createDocument; release frees its nodes with it.
  doc->release();
  // The string still holds the earlier output, so this also shows that a failed call clears it.
  EXPECT_EQ(VEKXMLParser::WriteXML(nullptr, text), E_FAIL);
  EXPECT_TRUE(text.empty());
}

// Even a URL handed to the parser as the document is never fetched: the
// library has no network access once initialised through the wrapper.
TEST(SafeParsers, NoConnectionForAUrlDocument) {
  VEKLoopbackListener listener;
  ASSERT_TRUE(listener.Listening());
  std::string url = listener.Url("/doc.xml");
  Outcome sax = SaxParse(url);
  Outcome dom = DomParse(url);
  EXPECT_TRUE(sax.refused);
  EXPECT_TRUE(dom.refused);
  EXPECT_FALSE(listener.SomebodyConnected()) << "the parser connected to " << url;
}

// No file can declare an entity (a DOCTYPE is refused), so the predefined
// entities and character references are the only references left: however
// many a file holds, every parser reads them all.
TEST(SafeParsers, ReadAnyNumberOfPredefinedEntitiesAndCharacterReferences) {
  const std::string references[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#38;", "&#x3C;"};
  const std::u16string expanded = u"&<>\"'&<";
  constexpr int kEach = 20000;  // 140,000 references in text and as many in one attribute
  std::string all;
  std::u16string expected;
  for (int i = 0; i < kEach; ++i) {
    for (const std::string& r : references) all += r;
    // Seven references give seven UTF-16 units, one each, in the same order.
    expected += expanded;
  }
  const std::string path =
      Write("references.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<E-BOM V=\"" + all + "\">" + all + "</E-BOM>");
  Outcome sax = SaxParse(path);
  EXPECT_FALSE(sax.refused);
  // Attribute first, then text, hence twice the expected string. Comparing inside EXPECT_TRUE
  // keeps a failure from printing 280,000 units.
  EXPECT_TRUE(sax.text == expected + expected) << sax.text.size() << " units read";
  Outcome dom = DomParse(path);
  EXPECT_FALSE(dom.refused);
  // Once only, as the text content leaves the attribute out.
  EXPECT_TRUE(dom.text == expected) << dom.text.size() << " units read";

  // The schema-validating parser: no grammar is loaded, so only its
  // well-formedness findings are fatal.
  std::unique_ptr<SAXParser> schema = VEKXMLParser::CreateSchemaSAXParser();
  ASSERT_TRUE(schema);
  Collector c;
  schema->setDocumentHandler(&c);
  schema->setErrorHandler(&c);
  EXPECT_NO_THROW(schema->parse(path.c_str()));
  // Validation errors are counted apart in errors and do not fail the test.
  EXPECT_EQ(c.fatal, 0);
  EXPECT_TRUE(c.text == expected + expected) << c.text.size() << " units read";
}
