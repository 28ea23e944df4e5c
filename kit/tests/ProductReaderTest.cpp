// The product reader: the streaming read gives the records of the tree
// reader for every file it accepts, leaves to it every file it would refuse,
// and the refusals keep their pointers and words where the two ways of
// reading a file could part (the order of the checks against the order of
// the file, members given twice, syntax, numbers, encodings).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ebomkit/ProductReader.h"
#include "ebomkit/ToolError.h"

namespace ebomkit {
namespace {

// Every field of the records, one line each, so that two reads compare
// whole and a difference shows where it is.
class Describe {
 public:
  // Writes the records in one fixed order and each list in the order it is held, so two swapped
  // entries show as well as a changed value. The where fields are written too, which makes the
  // readers agree on the places they note and not just on the data. A field added to a record has
  // to be written here as well, or two reads that differ in it would compare equal.
  explicit Describe(const ProductDescription& p) {
    Put(p.product);
    // The key and the record's own name are both written, so a reference filed under the wrong key
    // shows.
    for (const auto& [name, r] : p.references) {
      out_ << "ref " << name << "|" << r.name << "|" << int(r.kind) << "|" << Opt(r.document) << "|"
           << Opt(r.issuedFrom) << "|" << r.where << "\n";
      Put(r.documentAttributes);
      Put(r.attributes);
      for (const RepresentationFile& f : r.representations) {
        out_ << "rep " << f.path << "|" << Opt(f.issuedFrom) << "|" << f.where << "\n";
        Put(f.documentAttributes);
      }
      for (const Instance& i : r.instances) Put(i);
    }
    for (const DocumentNode& d : p.documents) Put(d);
    for (const IssuedDocument& d : p.issuedDocuments) {
      out_ << "issued " << d.path << "|" << Opt(d.issuedFrom) << "|" << Opt(d.identifier) << "|" << Opt(d.name)
           << "|" << d.where << "\n";
      Put(d.attributes);
    }
    for (const CoordinateSystemConstraint& c : p.constraints) {
      // The offset goes through Number, so an offset of -0 that one reader turns into 0 is a
      // difference.
      out_ << "constraint " << c.id << "|" << c.name << "|" << c.firstLink.name << "|" << c.firstLink.data << "|"
           << c.secondLink.name << "|" << c.secondLink.data << "|" << Number(c.offset) << "|" << c.firstOrientation
           << "|" << c.secondOrientation << "|" << c.where << "\n";
    }
    for (const AppObject& o : p.appObjects) {
      out_ << "app " << o.identifier << "|" << o.name << "|" << o.application << "|" << Opt(o.sourceId) << "|"
           << Opt(o.alias) << "|" << o.where << "\n";
      Put(o.owners);
      Put(o.attributes);
      Put(o.data);
      // The links of an object follow its own lists, and each link's four lists follow the link's
      // line, so an entry that lands on the wrong link changes the order of the text.
      for (const PtdLink& l : o.ptdLinks) {
        out_ << "ptd " << l.name << "|" << Opt(l.timeStamp) << "|" << Opt(l.syncTimeStamp) << "|" << l.where << "\n";
        Put(l.docLinks);
        Put(l.pointedObjects);
        Put(l.attributes);
        Put(l.data);
      }
    }
  }
  std::string Text() const { return out_.str(); }

 private:
  // Keeps an absent text apart from an empty one: absent gives -, empty gives '', and a text that
  // is itself a hyphen gives '-' in quotes.
  static std::string Opt(const OptionalText& t) { return t ? "'" + *t + "'" : "-"; }
  // Exact: the bits, so that -0 and 0 differ.
  static std::string Number(double v) {
    // Room to spare: a long value such as -0x1.fffffffffffffp+1023 takes 24 characters and the
    // ending zero.
    char text[40];
    std::snprintf(text, sizeof text, "%a", v);
    return text;
  }
  void Put(const Instance& i) {
    out_ << "instance " << int(i.kind) << "|" << i.reference << "|" << Opt(i.id) << "|" << Opt(i.name) << "|";
    // An absent position gives a lone hyphen, while one that is present gives each number with a
    // comma after it, so no position and a position of zeros stay apart.
    if (i.position) {
      for (double v : *i.position) out_ << Number(v) << ",";
    } else {
      out_ << "-";
    }
    out_ << "|" << i.where << "\n";
  }
  void Put(const DocumentNode& d) {
    out_ << "doc " << d.assembly << "|" << d.path << "|" << Opt(d.identifier) << "|" << Opt(d.name) << "|"
         << Opt(d.type) << "|" << d.where << "\n";
    // A document without a source writes no source line at all, so a source with empty texts still
    // differs from none.
    if (d.source) {
      out_ << "source " << d.source->path << "|" << Opt(d.source->firstQualifier) << "|"
           << Opt(d.source->secondQualifier) << "\n";
    }
    for (const DocumentNode& c : d.documents) Put(c);
    // Closes the document after its children, which makes the nesting visible. A child B below A
    // reads "doc A, doc B, end, end", and B beside A reads "doc A, end, doc B, end"; without the
    // end lines both would give the same two lines.
    out_ << "end\n";
  }
  void Put(const std::vector<DocumentAttribute>& as) {
    for (const DocumentAttribute& a : as) out_ << "docattr " << a.name << "|" << a.value << "|" << a.where << "\n";
  }
  void Put(const std::vector<TypedAttribute>& as) {
    for (const TypedAttribute& a : as) {
      out_ << "attr " << a.name << "|" << a.value << "|" << a.type << "|" << a.where << "\n";
    }
  }
  void Put(const std::vector<ObjectLink>& ls) {
    for (const ObjectLink& l : ls) {
      out_ << "link " << l.id << "|" << Opt(l.sourceId) << "|" << Opt(l.relativeId) << "|" << Opt(l.type) << "|"
           << l.where << "\n";
    }
  }
  void Put(const std::vector<ApplicationData>& ds) {
    for (const ApplicationData& d : ds) out_ << "data " << d.application << "|" << d.data << "|" << d.where << "\n";
  }

  std::ostringstream out_;
};

// What a read gives: the records described, or "refused: MESSAGE".
template <class Read>
std::string Outcome(Read read) {
  // The read is passed in as a callable so that it runs inside this try. A refusal then becomes a
  // text that compares like any records. Only ToolError is turned into one: another exception
  // passes through and fails the test.
  try {
    return Describe(read()).Text();
  } catch (const ToolError& e) {
    return std::string("refused: ") + e.what();
  }
}

// Both readers agree on text; returns whether the streaming read took it.
bool ReadersAgree(const std::string& text, const std::string& label) {
  ProductDescription streamed;
  // False leaves the text to the tree reader and is no failure in itself. What streamed holds then
  // means nothing, so it is described only when the read took the text.
  bool took = ProductReader::ReadStreaming(text, "p.json", streamed);
  // The outcome of the tree reader is the measure for both checks below, whether it is records or
  // a refusal.
  std::string tree = Outcome([&] { return ProductReader::ReadTextThroughTree(text, "p.json"); });
  // Checked for every text, taken or not: ReadText has to end with the same records or the same
  // message whichever way it reads.
  EXPECT_EQ(Outcome([&] { return ProductReader::ReadText(text, "p.json"); }), tree) << label;
  // This also catches a streaming read that takes a text the tree reader refuses: described
  // records start with "instance", the refusal with "refused: ", so the two can't be equal.
  if (took) {
    EXPECT_EQ(Describe(streamed).Text(), tree) << label;
  }
  return took;
}

// A member without braces around it, to be spliced into WithTop. It defines A, the reference that
// WithTop names as the product; without an A the file would be refused for that instead of for
// what a case is about.
const std::string kPart = R"("references": {"A": {"kind": "part"}})";

// The rest is one or more members, separated by commas. WithTop(kPart) is 70 bytes long, and
// columns in the messages below count from that: a second document starts at column 71, and the x
// after a space stands at 72. Another space here or in kPart would move them.
std::string WithTop(const std::string& rest) { return R"({"product": {"reference": "A"}, )" + rest + "}"; }

// An assembly A of count part instances with identifiers I0, I1, ...; the
// instance at repeat has the identifier of the one at original.
std::string ManyInstances(int count, int repeat, int original) {
  // ManyInstances(40, 37, 12) writes I0 to I36, then I12 once more, then I38 and I39. Both
  // positions must be below count, and original before repeat, for the instance at repeat to be
  // the one a refusal names.
  std::string list;
  for (int i = 0; i < count; ++i) {
    list += std::string(i ? ", " : "") + R"({"reference": "P", "id": "I)" +
            std::to_string(i == repeat ? original : i) + "\"}";
  }
  return WithTop(R"("references": {"A": {"kind": "assembly", "instances": [)" + list +
                 R"(]}, "P": {"kind": "part"}})");
}

// The message is the whole text of the error; the "refused: " that Outcome puts before it is added
// in the loop and not written here.
struct RefusedCase {
  const char* name;
  std::string text;
  const char* message;
};

// Where the streaming read could part from the tree reader: each of these
// is refused with the tree reader's message.
TEST(ProductReader, RefusalsKeepTheirPointersAndWords) {
  // Several cases hold two faults and fix which one is reported: "aa" before "zz" though it comes
  // later in the file, and the second "y" at instance 3 before the second "x" at instance 4.
  // Others sit just past a limit, such as 2147483648, one more than an int holds, or 13 numbers
  // for a position of 12. Columns count bytes: after a byte order mark of three bytes, the next
  // one starts at column 4.
  const std::vector<RefusedCase> cases = {
      {"the checks' order, not the file's: product before documents",
       R"({"documents": [{"kind": "x", "path": "p"}], "product": {"reference": 1}, )" + kPart + "}",
       "p.json: /product/reference: expected a string"},
      {"unknown members in the order of their names",
       WithTop(kPart + R"(, "zz": 1, "aa": 2)"), "p.json: /aa: unknown member \"aa\""},
      {"a member given twice: the last one counts",
       R"({"product": {"reference": "A"}, "product": {"reference": "B"}, )" + kPart + "}",
       "p.json: /product/reference: no reference \"B\" in /references"},
      {"a reference given twice: the last one counts",
       WithTop(R"("references": {"A": {"kind": "part"}, "A": {"kind": "bolt"}})"),
       "p.json: /references/A/kind: expected \"assembly\" or \"part\""},
      {"trailing content", WithTop(kPart) + " x",
       "p.json: not valid JSON: parse error at line 1, column 72: syntax error while parsing value - invalid literal; "
       "last read: '\"part\"}}} x'; expected end of input"},
      {"a second document", WithTop(kPart) + "{}",
       "p.json: not valid JSON: parse error at line 1, column 71: syntax error while parsing value - unexpected '{'; "
       "expected end of input"},
      {"two byte order marks", "\xEF\xBB\xBF\xEF\xBB\xBF" + WithTop(kPart),
       "p.json: not valid JSON: parse error at line 1, column 4: syntax error while parsing value - invalid literal; "
       "last read: '\xEF\xBB\xBF\xEF'"},
      {"invalid UTF-8", WithTop(R"("references": {"A": {"kind": "part", "document": "a)" "\xC3" R"("}})"),
       "p.json: not valid JSON: parse error at line 1, column 85: syntax error while parsing value - invalid string: "
       "ill-formed UTF-8 byte; last read: '\"a\xC3\"'"},
      {"a tab unescaped in a string", WithTop(R"("references": {"A": {"kind": "part", "document": "a	b"}})"),
       "p.json: not valid JSON: parse error at line 1, column 84: syntax error while parsing value - invalid string: "
       "control character U+0009 (HT) must be escaped to \\u0009 or \\t; last read: '\"a<U+0009>'"},
      {"a lone low surrogate", WithTop(R"("references": {"A": {"kind": "part", "document": "\udc00"}})"),
       "p.json: not valid JSON: parse error at line 1, column 88: syntax error while parsing value - invalid string: "
       "surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF; last read: '\"\\udc00'"},
      {"a number beyond a double in an ignored member", WithTop(kPart + R"(, "$schema": [1e400])"),
       "p.json: /$schema/0: the number 1e400 is out of range (beyond about 1.8e308)"},
      {"a leading zero", WithTop(kPart + R"(, "$schema": 01)"),
       "p.json: not valid JSON: parse error at line 1, column 84: syntax error while parsing object - unexpected "
       "number literal; expected '}'"},
      {"an integer past 64 bits is no integer",
       WithTop(kPart + R"(, "techObjects": {"coordinateSystemConstraints": [{"id": "C", "name": "",
         "firstLink": {"name": "", "data": ""}, "secondLink": {"name": "", "data": ""},
         "firstOrientation": 99999999999999999999}]})"),
       "p.json: /techObjects/coordinateSystemConstraints/0/firstOrientation: expected an integer"},
      {"an integer beyond int", WithTop(kPart + R"(, "techObjects": {"coordinateSystemConstraints": [{"id": "C",
         "name": "", "firstLink": {"name": "", "data": ""}, "secondLink": {"name": "", "data": ""},
         "secondOrientation": 2147483648}]})"),
       "p.json: /techObjects/coordinateSystemConstraints/0/secondOrientation: integer out of range"},
      {"1.0 is no integer", WithTop(kPart + R"(, "techObjects": {"coordinateSystemConstraints": [{"id": "C",
         "name": "", "firstLink": {"name": "", "data": ""}, "secondLink": {"name": "", "data": ""},
         "firstOrientation": 1.0}]})"),
       "p.json: /techObjects/coordinateSystemConstraints/0/firstOrientation: expected an integer"},
      {"a position of 13 numbers",
       WithTop(R"("references": {"A": {"kind": "assembly", "instances": [{"reference": "B",
         "position": [1,0,0,0,1,0,0,0,1,0,0,0,0]}]}, "B": {"kind": "part"}})"),
       "p.json: /references/A/instances/0/position: expected an array of 12 numbers"},
      {"an escaped key still names the member",
       WithTop(R"("references": {"A": {"\u006bind": "part", "\u006bind": "x"}})"),
       "p.json: /references/A/kind: expected \"assembly\" or \"part\""},
      {"a pointer token escaped", WithTop(R"("references": {"A": {"kind": "part"}, "a/b~c": {"kind": 1}})"),
       "p.json: /references/a~1b~0c/kind: expected a string"},
      {"an empty identifier with a source, whose key would go to a second document",
       WithTop(kPart + R"(, "documents": [{"kind": "assembly", "path": "/p/T.VEKProduct", "documents": [
         {"kind": "part", "path": "/p/A.VEKPart", "identifier": "", "source": {"path": "/p/A.VEKPart",
          "firstQualifier": "1", "secondQualifier": "v"}}]}])"),
       "p.json: /documents/0/documents/0/identifier: an empty identifier with a source: the source key would go "
       "to a second document; leave the identifier out or give it a text"},
      {"a colon after a value, which a parser stepping over the value would take for a key's",
       WithTop(R"("references": {"A": {"kind": "part", "document": "d": "x"}}})"),
       "p.json: not valid JSON: parse error at line 1, column 85: syntax error while parsing object - unexpected "
       "':'; expected '}'"},
      {"an identifier given twice below one assembly: the later instance is named",
       WithTop(R"("references": {"A": {"kind": "assembly", "instances": [{"reference": "P", "id": "x"},
         {"reference": "P"}, {"reference": "P", "id": "y"}, {"reference": "P", "id": "y"},
         {"reference": "P", "id": "x"}]}, "P": {"kind": "part"}})"),
       "p.json: /references/A/instances/3/id: instance id \"y\" is used twice in this assembly"},
      {"an identifier given twice among many instances", ManyInstances(40, 37, 12),
       "p.json: /references/A/instances/37/id: instance id \"I12\" is used twice in this assembly"},
      {"an instance before the repeated identifier fails first",
       WithTop(R"("references": {"A": {"kind": "assembly", "instances": [{"reference": "P", "id": "x"},
         {"reference": "Q"}, {"reference": "P", "id": "x"}]}, "P": {"kind": "part"}})"),
       "p.json: /references/A/instances/1/reference: no reference \"Q\" in /references"},
  };
  for (const RefusedCase& c : cases) {
    // Compared whole, with the parser's own words for a syntax error, so a change in how those are
    // worded fails here too.
    EXPECT_EQ(Outcome([&] { return ProductReader::ReadText(c.text, "p.json"); }),
              std::string("refused: ") + c.message)
        << c.name;
    // The check above sees only what ReadText ends with. This one also fails when the streaming
    // read by itself takes a text that should be refused. Its result is dropped because false is
    // what a refused text should give.
    ReadersAgree(c.text, c.name);
  }
}

// Files that the streaming read could take otherwise than the tree reader:
// the same records either way, and the common ones read without the tree.
TEST(ProductReader, StreamingReadGivesTheTreeReadersRecords) {
  // The twelve numbers of the first position lie where readers of numbers tend to differ: -0 as an
  // integer and as a fraction, both forms of exponent, the largest unsigned and the smallest
  // signed 64-bit integer, the largest double, and values at and below the smallest normal one.
  // The strings hold a surrogate pair and the short escapes, the empty id must stay present rather
  // than absent, and "a/b~c" needs escaping in a pointer.
  const std::string assembly = R"("references": {"A": {"kind": "assembly", "document": "/d/A.VEKProduct",
      "issuedFrom": "/d/M.VEKProduct", "documentAttributes": [{"name": "Rev", "value": "B"}],
      "attributes": [{"name": "N", "value": "\u00e9t\u00e9 \ud83d\ude00", "type": ""}, {"name": "M", "value": "1"}],
      "representations": [{"path": "/d/A.jt", "issuedFrom": "/d/A.stp", "documentAttributes":
        [{"name": "k", "value": "v"}]}],
      "instances": [
        {"reference": "B", "id": "", "name": "b\"\\\/\n\r\t",
         "position": [-0, 0, -0.0, 1e-5, 1E+2, 18446744073709551615, -9223372036854775808,
                      0.1, 2.2250738585072011e-308, 1.7976931348623157e308, 4.9e-324, 123456789012345678]},
        {"kind": "coordinateSystem", "id": "CS", "name": "c", "position": [1,0,0,0,1,0,0,0,1,0,0,0]},
        {"kind": "instance", "reference": "B"}]},
      "B": {"kind": "part"}, "a/b~c": {"kind": "part"}})";
  // Starts with a comma because it follows the references. Names given twice in a list, such as
  // the two attributes "a" and the two data entries of "x", are separate entries, and both must be
  // kept in order. A member given twice in the ignored "$schema" must not cause a refusal.
  const std::string rest = R"(, "documents": [{"kind": "assembly", "path": "/d/A.VEKProduct", "identifier": "i",
      "name": "n", "type": "Assembly", "source": {"path": "s", "firstQualifier": "1", "secondQualifier": "2"},
      "documents": [{"kind": "part", "path": "/d/B.VEKPart"}]}],
    "issuedDocuments": [{"path": "/d/A.pdf", "issuedFrom": "/d/A.VEKProduct", "identifier": "x", "name": "y",
      "attributes": [{"name": "a", "value": "b"}]}],
    "techObjects": {"coordinateSystemConstraints": [{"id": "C", "name": "", "firstLink": {"name": "f", "data": "1"},
        "secondLink": {"name": "s", "data": "2"}, "offset": -0, "firstOrientation": -1, "secondOrientation": 0}],
      "appObjects": [{"identifier": "T", "name": "", "application": "app", "sourceId": "s", "alias": "a",
        "owners": [{"id": "o", "sourceId": "1", "relativeId": "2", "type": "t"}],
        "attributes": [{"name": "a", "value": "1"}, {"name": "a", "value": "2"}],
        "data": [{"application": "x", "data": ""}, {"application": "x", "data": "y"}],
        "ptdLinks": [{"name": "L", "timeStamp": "1", "syncTimeStamp": "2", "docLinks": [{"id": "d"}],
          "pointedObjects": [{"id": "p"}], "attributes": [{"name": "q", "value": "r", "type": "s"}],
          "data": [{"application": "m", "data": "n"}]}]}]},
    "$schema": {"any": [true, false, null, 1.5, "x", {"y": {}}, []], "any": 2})";
  const std::string full = WithTop(assembly + rest);
  // EXPECT_TRUE asks for more than agreement: the streaming read must take this text itself, so
  // one that left everything to the tree reader would fail here.
  EXPECT_TRUE(ReadersAgree(full, "every member"));
  // One byte order mark is skipped, where two are refused in the test above. White space may stand
  // on both sides of the product.
  EXPECT_TRUE(ReadersAgree("\xEF\xBB\xBF \r\n\t" + full + " \r\n\t", "a byte order mark and white space"));
  // An empty techObjects is accepted: both of its lists may be left out.
  EXPECT_TRUE(ReadersAgree(WithTop(R"("references": {"A": {"kind": "part"}}, "techObjects": {})"), "no lists"));
  // Integers either side of the ones summed digit by digit and past a double's exact ones.
  EXPECT_TRUE(ReadersAgree(WithTop(R"("references": {"A": {"kind": "assembly", "instances": [{"reference": "B",
      "position": [999999999999999999, -999999999999999999, 1000000000000000000, -1000000000000000000,
                   9007199254740993, -9007199254740993, 123456789012345678, -0, 0, 7, -7, 10]}]},
      "B": {"kind": "part"}, "\u0043\"q": {"kind": "part"}},
      "techObjects": {"coordinateSystemConstraints": [{"id": "C", "name": "",
        "firstLink": {"name": "", "data": ""}, "secondLink": {"name": "", "data": ""},
        "offset": -999999999999999999, "firstOrientation": -2147483648, "secondOrientation": 2147483647}]})"),
                           "integers of 18 and 19 digits, an escaped reference name"));
  // Taken by the tree reader, whatever the streaming read makes of them.
  ReadersAgree(WithTop(kPart + R"(, "$schema": 123456789012345678901234567890)"), "an integer past 64 bits");
  // Only agreement is asked for here, so the streaming read is free to leave such a number to the
  // tree reader.
  ReadersAgree(WithTop(kPart + R"(, "$schema": 1e-400)"), "a number below a double's range");
  // Nesting far beyond any stack's depth in recursion: read without a crash.
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  // A reader that called itself for each level would need 200000 frames for this, even though the
  // member's value is not used.
  ReadersAgree(WithTop(kPart + R"(, "$schema": )" + deep), "deep nesting in an ignored member");
  std::string deepObject;
  // Each level adds the five bytes of an opened object and its key, so with the 1 inside and the
  // closing braces the value comes to 1200001 bytes. Objects are tried apart from arrays because a
  // reader steps over keys and colons in them as well.
  for (int i = 0; i < 200000; ++i) deepObject += R"({"a":)";
  deepObject += "1" + std::string(200000, '}');
  ReadersAgree(WithTop(kPart + R"(, "$schema": )" + deepObject), "deep objects in an ignored member");

  // The macro has to be a string literal, since it is joined to the file name by standing next to
  // it. Binary mode hands the bytes over as they are on disk.
  std::ifstream in(EBOM_EXAMPLES_DIR "/gearbox.json", std::ios::binary);
  // The extra parentheses around the first iterator keep this from being read as the declaration
  // of a function.
  const std::string example((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that can't be opened gives an empty string and no error of its own. Without this stop
  // the cause would show only as a failed read of the example.
  ASSERT_FALSE(example.empty());
  EXPECT_TRUE(ReadersAgree(example, "the example"));
}

// Every cut of a product, and every byte of it replaced by a few telling
// ones: the readers agree on each.
TEST(ProductReader, ReadersAgreeOnEveryEditOfAProduct) {
  // Kept short on purpose of time: each byte leads to one cut and seven replacements, and
  // ReadersAgree reads each of those texts three times, so a byte more here costs 24 more reads.
  const std::string text = WithTop(R"("references": {"A": {"kind": "assembly", "attributes": [{"name": "N",
      "value": "v"}], "instances": [{"reference": "B", "id": "1", "position": [1,0,0,0,1,0,0,0,1,0.5,-2,3e1]}]},
      "B": {"kind": "part", "document": "/p/B.VEKPart"}}, "techObjects": {"coordinateSystemConstraints": [{"id": "C",
      "name": "", "firstLink": {"name": "", "data": ""}, "secondLink": {"name": "", "data": ""}, "offset": 2}]})");
  // The text has to be one that the streaming read takes. If it were declined from the start, most
  // edits would be declined too, and the loops would compare little of the streaming read.
  ASSERT_TRUE(ReadersAgree(text, "the product"));
  // Starts with the empty text and stops one byte short of the whole, which was read above.
  for (size_t cut = 0; cut < text.size(); ++cut) ReadersAgree(text.substr(0, cut), "cut at " + std::to_string(cut));
  for (size_t at = 0; at < text.size(); ++at) {
    // Each of these can change the structure or a value: a quote opens or ends a string, a
    // backslash starts an escape, and \xFF is never valid in UTF-8. Many edits stay valid JSON
    // with another meaning. "0" for the first comma of the position turns 1,0 into 100 and leaves
    // 11 numbers, and "e" for the point turns 0.5 into 0e5.
    for (const char* with : {"\"", "}", ",", "0", "\xFF", "\\", "e"}) {
      std::string edited = text;
      // One byte for one byte, on a fresh copy, so edits never add up and the length stays the
      // same. Where the byte is already the one put in, the text is simply read again unchanged.
      edited.replace(at, 1, with);
      // The result is dropped, since an edit may leave the text valid or break it, and both are
      // fine as long as the readers end alike.
      ReadersAgree(edited, "byte " + std::to_string(at) + " replaced");
    }
  }
}

}  // namespace
}  // namespace ebomkit
