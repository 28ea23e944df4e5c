// The texts the export holds outside the DOM (documents, links, the whole
// product structure) are kept in UTF-8 and written from there: read back by
// a parser they are the texts the host gave, whatever their characters, and
// what is changed after a save is written changed by the next one.
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNodeList.hpp>

#include <map>
#include <set>
#include <string>

#include "VEKExportTestSupport.h"
#include "VEKXMLParser.h"

using namespace vektest;

namespace {

// Element tag and attribute name -> every value that the file gives it.
using Values = std::map<std::pair<std::u16string, std::u16string>, std::multiset<std::u16string>>;

Values ReadValues(const std::string& path) {
  Values values;
  std::unique_ptr<xercesc::XercesDOMParser> parser = VEKXMLParser::CreateDOMParser();
  EXPECT_TRUE(parser);
  if (!parser) return values;
  parser->parse(path.c_str());
  EXPECT_EQ(parser->getErrorCount(), 0u) << path;
  xercesc::DOMDocument* document = parser->getDocument();
  if (!document) return values;
  xercesc::DOMNodeList* all = document->getElementsByTagName(u"*");
  for (XMLSize_t i = 0; i < all->getLength(); ++i) {
    auto* element = static_cast<xercesc::DOMElement*>(all->item(i));
    xercesc::DOMNamedNodeMap* attributes = element->getAttributes();
    for (XMLSize_t a = 0; a < attributes->getLength(); ++a) {
      xercesc::DOMNode* attribute = attributes->item(a);
      values[{element->getTagName(), attribute->getNodeName()}].insert(attribute->getNodeValue());
    }
  }
  return values;
}

bool Has(const Values& values, const char16_t* tag, const char16_t* name,
         const std::u16string& value) {
  auto it = values.find({tag, name});
  return it != values.end() && it->second.count(value) > 0;
}

class HeldTextsTest : public ExportTest {};

// Every kind of held text with characters of one, two, three and four bytes
// in UTF-8 (a surrogate pair among them), the characters that the file
// escapes, and a tail after a NUL that no DOM text would keep.
TEST_F(HeldTextsTest, ComeBackWhole) {
  const std::u16string texts[] = {
      u"\u00e9\u4e2d\U0001F600\U0010FFFD",
      u"a\"&<>'\t\n\rb",
      u"\u00a0x\uFFFD\U00010000y",
  };
  int round = 0;
  for (const std::u16string& t : texts) {
    SCOPED_TRACE(round);
    ExportComponent component;
    ASSERT_TRUE(component.Ok());
    const std::u16string k = std::u16string(1, static_cast<char16_t>(u'a' + round++));
    const VEKUnicodeString text(t), withTail(t + u'\0' + u"tail");
    const VEKUnicodeString top(u"/d/" + k + t + u".VEKProduct"), part(u"/d/" + k + t + u"p.VEKPart");
    const VEKUnicodeString partRef(t + u"p"), partId(t + u"1"), rep(u"/r/" + k + t + u".stp");
    const double m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.25, -2, 1.0 / 3};
    int mode = 0;
    ASSERT_EQ(component.ps->BeginProductStructure(mode), S_OK);
    ASSERT_EQ(component.ps->AddAssembly(text, nullptr, &top, nullptr, nullptr, &text, &withTail), S_OK);
    ASSERT_EQ(component.ps->AddProductAttribute(text, withTail, text), S_OK);
    ASSERT_EQ(component.ps->AddPart(partRef, nullptr, &part, m, nullptr, &partId, &withTail), S_OK);
    ASSERT_EQ(component.ps->AddProductAttribute(withTail, text, withTail), S_OK);
    ASSERT_EQ(component.ps->AddRepresentationFile(rep, nullptr), S_OK);
    ASSERT_EQ(component.ps->EndProductStructure(), S_OK);
    const VEKUnicodeString assembly(u"/x/" + k + t + u".asm"), linked(u"/x/" + k + t + u".prt");
    const VEKUnicodeString assemblyId(t + u"x");
    ASSERT_EQ(component.links->AddAssemblyDocument(assembly, nullptr, &assemblyId, &withTail, nullptr), S_OK);
    ASSERT_EQ(component.links->AddPartDocument(linked, nullptr, nullptr, &text, nullptr), S_OK);
    ASSERT_EQ(component.links->SetDocumentSource(linked, &text, &withTail), S_OK);
    const std::string path = Path("held" + std::to_string(round) + ".xml");
    ASSERT_EQ(component.persist->Save(VEKUnicodeString(path.c_str())), S_OK);

    const Values v = ReadValues(path);
    EXPECT_TRUE(Has(v, u"Root", u"Identifier", t));
    EXPECT_TRUE(Has(v, u"Root", u"Name", t));
    EXPECT_TRUE(Has(v, u"Attribute", u"Name", t));
    EXPECT_TRUE(Has(v, u"Attribute", u"Value", t));
    EXPECT_TRUE(Has(v, u"Attribute", u"Type", t));
    EXPECT_EQ(v.at({u"Attribute", u"Value"}).size(), 2u);
    EXPECT_TRUE(Has(v, u"Child", u"Identifier", partId.Units()));
    EXPECT_TRUE(Has(v, u"Child", u"Name", t));
    EXPECT_TRUE(Has(v, u"RefLink", u"Id", partRef.Units()));
    EXPECT_TRUE(Has(v, u"Reference", u"Identifier", partRef.Units()));
    EXPECT_TRUE(Has(v, u"Rep", u"Identifier", u"Rep_id_" + rep.Units()));
    EXPECT_TRUE(Has(v, u"Shape", u"Id", rep.Units()));
    EXPECT_TRUE(Has(v, u"Document", u"FilePath", top.Units()));
    EXPECT_TRUE(Has(v, u"Document", u"Identifier", assemblyId.Units()));
    EXPECT_TRUE(Has(v, u"Document", u"Name", t));
    EXPECT_TRUE(Has(v, u"Document", u"Name", k + t + u"p"));
    // The key is the file's name, ";", the second and the first qualifier:
    // the second's NUL ends it.
    EXPECT_TRUE(Has(v, u"Document", u"SourceUuid", k + t + u".prt;" + t));
    EXPECT_TRUE(Has(v, u"DocLink", u"Id", linked.Units()));
    for (const auto& entry : v)
      for (const std::u16string& value : entry.second)
        EXPECT_EQ(value.find(u"tail"), std::u16string::npos);
  }
}

// What the interfaces still change once an element was first sent, and a
// save wrote it: a Document's SourceUuid, a Reference's Attributes and Reps
// (a later instance with another file), a Document's links
// and the instances below an assembly. The second save writes them changed;
// the first file stays as it was written.
TEST_F(HeldTextsTest, ChangesAfterASaveAreWrittenByTheNext) {
  int mode = 0;
  ASSERT_EQ(c.ps->BeginProductStructure(mode), S_OK);
  const VEKUnicodeString top("/p/top.VEKProduct"), first("/p/bolt.VEKPart"), second("/p/bolt.qmx");
  const VEKUnicodeString i1("I1"), i2("I2"), i3("I3");
  ASSERT_EQ(c.ps->AddAssembly("Top", nullptr, &top, nullptr, nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(c.ps->AddPart("Bolt", nullptr, &first, nullptr, nullptr, &i1, nullptr), S_OK);
  ASSERT_EQ(c.ps->AddProductAttribute("Mass", "1", "Double"), S_OK);
  ASSERT_EQ(c.links->AddAssemblyDocument("/p/top.VEKProduct", nullptr, nullptr, nullptr, nullptr),
            S_OK);
  ASSERT_EQ(c.links->AddAssemblyDocument("/p/sub.asm", nullptr, nullptr, nullptr, nullptr), S_OK);
  const std::string before = Saved("before.xml");

  ASSERT_EQ(c.links->SetDocumentSource("/q/other.VEKPart", nullptr, nullptr), S_OK);
  ASSERT_EQ(c.links->AddPartDocument("/p/nut.VEKPart", nullptr, nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(c.ps->AddPart("Bolt", nullptr, &second, nullptr, nullptr, &i2, nullptr), S_OK);
  ASSERT_EQ(c.ps->AddProductAttribute("Colour", "grey", "String"), S_OK);
  ASSERT_EQ(c.ps->AddPart("Bolt", nullptr, &first, nullptr, nullptr, &i3, nullptr), S_OK);
  const std::string after = Saved("after.xml");

  EXPECT_EQ(VEKReadWholeFile(Path("before.xml")), before);
  EXPECT_NE(before.find("Name = \"sub\" SourceUuid = \"sub.asm\" Type = \"Assembly\"/>"),
            std::string::npos)
      << before;
  EXPECT_NE(after.find("Name = \"sub\" SourceUuid = \"other.VEKPart\" Type = \"Assembly\">" +
                       std::string("\n<PointsTo>\n<DocLink Id = \"/p/nut.VEKPart\" Type = "
                                   "\"Part\"/></PointsTo></Document>")),
            std::string::npos)
      << after;
  const std::string shape = "\n<Shape Id = \"/p/bolt.VEKPart\" Type = \"VEKPart\"/></Rep>";
  const std::string mass = "\n<Attribute Name = \"Mass\" Type = \"Double\" Value = \"1\"/>";
  const std::string reference = "\n<Reference Identifier = \"Bolt\" Name = \"Bolt\">\n<Rep "
                                "Identifier = \"Rep_id_/p/bolt.VEKPart\" Name = \"DETAILED\">";
  EXPECT_NE(before.find(reference + shape + mass + "</Reference>"), std::string::npos) << before;
  EXPECT_NE(after.find(reference + shape + mass +
                       "\n<Rep Identifier = \"Rep_id_/p/bolt.qmx\" Name = \"LIGHT\">\n<Shape Id = "
                       "\"/p/bolt.qmx\" Type = \"qmx\"/></Rep>\n<Attribute Name = \"Colour\" "
                       "Type = \"String\" Value = \"grey\"/></Reference>"),
            std::string::npos)
      << after;
  EXPECT_EQ(before.find("Identifier = \"I2\""), std::string::npos);
  EXPECT_NE(after.find("<Child Identifier = \"I3\""), std::string::npos);
}

}  // namespace
