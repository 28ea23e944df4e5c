// `ebom report`: the data the page carries (read back from the written page),
// values of the file that must not break out of the page, the products with
// nothing to draw, and the refusals. What the page shows in a browser is
// checked by report_browser_test.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <zlib.h>

#include "ToolRun.h"

namespace {

using nlohmann::json;

// The macro has to be a string literal, because the file name is joined to it at compile time.
const std::string kExample = EBOM_EXAMPLES_DIR "/gearbox.json";

// Counts overlapping matches as well, since the search resumes one character after each hit: "aa"
// is found twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which the
// bytes of non-ASCII UTF-8 text would be where char is signed.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Returns what stands between the first open and the next "</script>", or the rest of the page
// when no end tag follows. open must be the whole start tag, up to its ">". A missing tag is
// reported as a failure but doesn't stop the test, and gives an empty text.
std::string Between(const std::string& page, const std::string& open) {
  size_t begin = page.find(open);
  EXPECT_NE(begin, std::string::npos) << open;
  if (begin == std::string::npos) return std::string();
  begin += open.size();
  return page.substr(begin, page.find("</script>", begin) - begin);
}

// Collects six bits per digit in acc and takes a byte off the top whenever eight or more are
// waiting; have counts the bits not yet written. "TWE=" gives the values 19, 22 and 4: after the
// second, 12 bits yield 77 ('M') and leave 4, after the third, 10 bits yield 97 ('a'), and the
// last 2 are padding and dropped. Old bits shifted out of acc do no harm, as fewer than eight are
// still needed.
std::string FromBase64(const std::string& text) {
  static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t acc = 0;
  int have = 0;
  for (char c : text) {
    if (c == '=') break;
    size_t v = digits.find(c);
    EXPECT_NE(v, std::string::npos) << "not base64: " << c;
    acc = acc << 6 | static_cast<uint32_t>(v);
    have += 6;
    if (have >= 8) {
      have -= 8;
      out += static_cast<char>((acc >> have) & 0xff);
    }
  }
  return out;
}

// The page's data as one JSON value, read back from its header and its
// blocks by a reader of its own (the page's script is the other): the
// components as [identifier, name, reference or -1, [children], position
// or 0 for the identity], the references and documents as objects, each
// parts list's rows as [ref, parentRef or null, level, item, quantity,
// assembly (1 or 0)] and its attribute columns left to the page.
json PageData(const std::string& page) {
  // If the header element is missing, Between has returned an empty text and parse throws, so
  // nothing below runs on a page without data.
  json header = json::parse(Between(page, "<script type=\"application/json\" id=\"ebom-data\">"));
  std::string packed = FromBase64(Between(page, "<script type=\"application/octet-stream\" id=\"ebom-blocks\">"));
  const json& data = header.at("data");
  EXPECT_EQ(data.at("compression"), "deflate");
  std::string raw(data.at("size").get<size_t>(), '\0');
  // size goes into uncompress as the room in raw and comes back as the number of bytes written, so
  // the header's size must be known before unpacking.
  uLongf size = raw.size();
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(&raw[0]), &size, reinterpret_cast<const Bytef*>(packed.data()),
                       packed.size()),
            Z_OK);
  // A size too small in the header already fails in uncompress; this check catches one that is too
  // large.
  EXPECT_EQ(size, raw.size());
  // Numbers by block name, unshuffled (byte b of value i at b * count + i,
  // least significant first); the texts as a list.
  std::map<std::string, std::vector<double>> numbers;
  std::vector<std::string> texts;
  // Each entry is [name, type, count, offset into raw]. The texts of every "text" block go into
  // the one list, in block order, because the other blocks refer to a text by its place in that
  // list.
  for (const json& b : data.at("blocks")) {
    const std::string name = b.at(0), type = b.at(1);
    const size_t count = b.at(2), at = b.at(3);
    if (type == "text") {
      // Each text ends with a NUL, so an empty one still takes its place: "ab\0\0c\0" with count 3
      // gives "ab", "" and "c".
      size_t from = at;
      for (size_t i = 0; i < count; ++i) {
        size_t end = raw.find('\0', from);
        texts.push_back(raw.substr(from, end - from));
        from = end + 1;
      }
      continue;
    }
    const size_t width = type == "f64" ? 8 : type == "u8" ? 1 : 4;
    // A double holds 32-bit integers exactly, so one map serves all the numeric types. The lookup
    // creates the entry even for a block with count 0, which the at() calls below would otherwise
    // report as missing.
    std::vector<double>& out = numbers[name];
    for (size_t i = 0; i < count; ++i) {
      uint64_t v = 0;
      // With two i32 values 1 and 258, the block starts 01 02 00 01, followed by four zeros. For i
      // = 1 this reads 02 at offset 1 and 01 at offset 3, giving 2 + 256 = 258. The cast to
      // unsigned char keeps a byte above 0x7f from spreading its sign over the higher bits.
      for (size_t k = 0; k < width; ++k) v |= uint64_t{static_cast<unsigned char>(raw[at + k * count + i])} << (8 * k);
      if (type == "f64") {
        double d;
        std::memcpy(&d, &v, 8);
        out.push_back(d);
      } else if (type == "i32") {
        // The signed 32-bit step turns 0xffffffff into -1, the mark for "none"; read as unsigned
        // it would be 4294967295.
        out.push_back(static_cast<int32_t>(static_cast<uint32_t>(v)));
      } else {
        out.push_back(static_cast<double>(v));
      }
    }
  }
  auto number = [&](const std::string& block, size_t i) { return numbers.at(block).at(i); };
  // A text column holds indexes into texts, not the texts themselves. An unknown block or an index
  // out of range throws here, as in number, instead of reading something else.
  auto text = [&](const std::string& block, size_t i) { return texts.at(static_cast<size_t>(number(block, i))); };
  auto integer = [&](const std::string& block, size_t i) { return static_cast<long long>(number(block, i)); };
  // The items of owner i run from entry i up to, but not including, entry i + 1, so a start block
  // needs one entry more than it has owners. With starts 0, 2, 2, 5, owner 1 has no items and
  // owner 2 has items 2, 3 and 4.
  auto range = [&](const std::string& block, size_t i) {
    return std::make_pair(static_cast<size_t>(number(block, i)), static_cast<size_t>(number(block, i + 1)));
  };
  const json& counts = header.at("counts");
  // References and documents share one numbering of owners: reference r is owner r, and document d
  // is owner d plus the number of references.
  auto attributes = [&](size_t owner) {
    json list = json::array();
    for (auto [a, end] = range("attribute.start", owner); a < end; ++a) {
      list.push_back({text("attribute.name", a), text("attribute.value", a), text("attribute.type", a)});
    }
    return list;
  };
  json components = json::array();
  for (size_t c = 0; c < counts.at("components"); ++c) {
    json children = json::array();
    for (auto [k, end] = range("component.childStart", c); k < end; ++k) children.push_back(integer("component.children", k));
    json position = json::array();
    // The component holds only the index of its rotation in a shared table of nine numbers each:
    // index 2 reads entries 18 to 26. Index 0 counts as the identity below.
    const size_t rotation = static_cast<size_t>(number("component.rotation", c));
    for (size_t k = 0; k < 9; ++k) position.push_back(number("rotations", 9 * rotation + k));
    bool moved = false;
    for (size_t k = 0; k < 3; ++k) {
      position.push_back(number("component.translation", 3 * c + k));
      moved = moved || number("component.translation", 3 * c + k) != 0;
    }
    // The identity is written as 0 only when the rotation is entry 0 and the translation is zero
    // too; a component that is merely shifted keeps all twelve numbers, rotation first and then
    // translation.
    components.push_back({text("component.id", c), text("component.name", c), integer("component.reference", c),
                          children, rotation == 0 && !moved ? json(0) : position});
  }
  json references = json::array();
  for (size_t r = 0; r < counts.at("references"); ++r) {
    json reps = json::array();
    for (auto [k, end] = range("reference.repStart", r); k < end; ++k) {
      reps.push_back({text("rep.id", k), text("rep.name", k), text("rep.shapeId", k), text("rep.shapeType", k),
                      integer("rep.document", k)});
    }
    references.push_back({{"id", text("reference.id", r)}, {"name", text("reference.name", r)},
                          {"document", text("reference.document", r)}, {"reps", reps}, {"attributes", attributes(r)}});
  }
  json documents = json::array();
  for (size_t d = 0; d < counts.at("documents"); ++d) {
    json points = json::array();
    for (auto [k, end] = range("document.pointsStart", d); k < end; ++k) points.push_back(integer("document.points", k));
    documents.push_back({{"id", text("document.id", d)}, {"name", text("document.name", d)},
                         {"path", text("document.path", d)}, {"type", text("document.type", d)},
                         {"source", text("document.source", d)}, {"pointsTo", points},
                         {"issuedFrom", integer("document.issuedFrom", d)},
                         {"attributes", attributes(counts.at("references").get<size_t>() + d)}});
  }
  // list is a reference into header, so the rows end up beside the list's own fields. The column
  // names are built from its kind, as in "list.summary.ref".
  for (json& list : header.at("partsLists")) {
    const std::string at = "list." + list.at("kind").get<std::string>() + ".";
    json rows = json::array();
    for (size_t i = 0; i < list.at("rows"); ++i) {
      // parentRef is looked up only for a list marked perParent, so the other lists need no such
      // block. The quantity is stored as a text and turned into a number here, to compare with the
      // bom command's.
      rows.push_back({integer(at + "ref", i), list.at("perParent") ? json(integer(at + "parentRef", i)) : json(nullptr),
                      integer(at + "level", i), text(at + "item", i), std::stoll(text(at + "quantity", i)),
                      integer(at + "assembly", i)});
    }
    list["rows"] = rows;
  }
  // The header's other fields, such as "file", "root" and "findings", pass through as the page
  // holds them.
  header["components"] = components;
  header["references"] = references;
  header["documents"] = documents;
  return header;
}

// Writes the page of an E-BOM text and returns it.
std::string Report(const VEKScratchDir& dir, const std::string& name, const std::string& ebom) {
  // The name matters beyond the scratch directory: the page shows it in its title and its "file"
  // field. The page itself has a fixed name, so a second call with the same dir replaces the first
  // page.
  VEKWriteWholeFile(dir.Path(name), ebom);
  ToolResult r = RunTool({"report", dir.Path(name), "-o", dir.Path("page.html")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  return VEKReadWholeFile(dir.Path("page.html"));
}

// Leaves the E-BOM element open, so each text built on it has to end with "</E-BOM>".
const char kHead[] =
    "<?xml version='1.0' encoding='UTF-8' ?>\n"
    "<E-BOM Version = \"0.2\" xmlns = \"http://www.corvane.com/G7/Schema/E-BOM\">\n";

// Makes the E-BOM file from the JSON example with the export command, then compares the page with
// known values of the gearbox and with what the bom command prints for the same file.
TEST(ReportPage, GearboxCarriesItsTreeAndTheSameBomAsTheBomCommand) {
  VEKScratchDir dir;
  ASSERT_EQ(RunTool({"export", kExample, "-o", dir.Path("gearbox.xml")}).status, 0);
  ToolResult r = RunTool({"report", dir.Path("gearbox.xml"), "-o", dir.Path("gearbox.html")});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string page = VEKReadWholeFile(dir.Path("gearbox.html"));
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find("<title>E-BOM report: gearbox.xml</title>"), std::string::npos);
  // Self-contained: nothing is fetched when the page opens.
  for (const char* fetch : {"src=", "href=", "@import", "url("}) EXPECT_EQ(page.find(fetch), std::string::npos) << fetch;

  json data = PageData(page);
  EXPECT_EQ(data.at("file"), "gearbox.xml");
  std::string version = RunTool({"--version"}).out;
  // The printed version ends with a line end, which the page's field doesn't have.
  EXPECT_EQ(data.at("tool").get<std::string>() + "\n", version);
  const json& components = data.at("components");
  // "root" and the children lists hold indexes into components, not identifiers, so each is looked
  // up before it is compared.
  const json& root = components.at(data.at("root").get<size_t>());
  EXPECT_EQ(root.at(0), "Gearbox.1");
  EXPECT_EQ(root.at(1), "Gearbox GB-200");
  std::vector<std::string> firstLevel;
  for (const json& child : root.at(3)) firstLevel.push_back(components.at(child.get<size_t>()).at(0));
  EXPECT_EQ(firstLevel, (std::vector<std::string>{"Housing.1", "Shaft.1", "Shaft.2", "CoverBolt.1", "CoverBolt.2",
                                                  "CoverBolt.3", "CoverBolt.4", "CS_Output"}));
  // Positions as read, identity written as 0.
  for (const json& c : components) {
    if (c.at(0) == "Housing.1") {
      EXPECT_EQ(c.at(4), 0);
    }
    if (c.at(0) == "CS_Output") {
      // Nine rotation numbers come first, then the translation 0, -40, 128.5.
      EXPECT_EQ(c.at(4), json::parse("[0,0,1,0,1,0,-1,0,0,0,-40,128.5]"));
    }
  }

  // Every kind of parts list is the bom command's, row by row, with the
  // reference (and parent reference) that links a row with its instances.
  const json& references = data.at("references");
  // The page's lists are matched by position, so this order is part of what is tested.
  const std::vector<std::string> kinds{"summary", "parts", "indented", "top"};
  ASSERT_EQ(data.at("partsLists").size(), kinds.size());
  for (size_t k = 0; k < kinds.size(); ++k) {
    SCOPED_TRACE(kinds[k]);
    const json& list = data.at("partsLists").at(k);
    EXPECT_EQ(list.at("kind"), kinds[k]);
    ToolResult bom = RunTool({"bom", dir.Path("gearbox.xml"), "--kind", kinds[k], "--format", "json"});
    ASSERT_EQ(bom.status, 0) << bom.err;
    json expected = json::parse(bom.out);
    ASSERT_EQ(list.at("rows").size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      // [ref, parentRef, level, item, quantity, assembly]
      const json& row = list.at("rows").at(i);
      const json& want = expected[i];
      const json& reference = references.at(row.at(0).get<size_t>());
      EXPECT_EQ(reference.at("id"), want.at("reference"));
      EXPECT_EQ(reference.at("name"), want.at("name"));
      // The bom command prints null for a reference without a document, where the page has an
      // empty text.
      EXPECT_EQ(reference.at("document"), want.at("document").is_null() ? json("") : want.at("document"));
      // Where the command's row has no level, the page must hold 1.
      EXPECT_EQ(row.at(2), want.value("level", 1));
      EXPECT_EQ(row.at(3), want.at("item"));
      EXPECT_EQ(row.at(4), want.at("quantity"));
      EXPECT_EQ(row.at(5), want.at("kind") == "assembly" ? 1 : 0);
      if (kinds[k] == "indented" || kinds[k] == "top") {
        // A row directly below the root has no "parent" in the command's output; the page must
        // then link it to the reference whose id is the root's, Gearbox.1.
        EXPECT_EQ(references.at(row.at(1).get<size_t>()).at("id"), want.value("parent", "Gearbox.1"));
      } else {
        EXPECT_TRUE(row.at(1).is_null());
      }
    }
  }

  // The example is a clean file.
  EXPECT_EQ(data.at("findings"), json::array());
  EXPECT_EQ(data.at("findingCounts"), json::parse(R"({"error":0,"warning":0,"info":0})"));

  // The housing drawing keeps its link to the part it was issued from.
  const json& documents = data.at("documents");
  for (const json& d : documents) {
    if (d.at("path") != "C:/Products/Gearbox/Drawings/Housing.pdf") continue;
    // issuedFrom is an index into the same documents list.
    EXPECT_EQ(documents.at(d.at("issuedFrom").get<size_t>()).at("path"), "C:/Products/Gearbox/Housing.VEKPart");
    EXPECT_EQ(d.at("attributes").at(0), json::parse(R"(["Revision","C","String"])"));
  }
}

TEST(ReportPage, ValuesOfTheFileCannotEndTheScriptOrTheTitle) {
  VEKScratchDir dir;
  // The Name of A.1 below is this text with its markup written as entities; reading the file
  // decodes them, so the page's writer gets the raw characters.
  const std::string hostile = "</script><script>alert(1)</script><!--";
  std::string page = Report(dir, "a<b>&.xml",
                            std::string(kHead) +
                                "<Exposition Version = \"0.2\"><Structure>\n"
                                "<Root Identifier = \"Top.1\" Name = \"Top\">\n"
                                "<Child Identifier = \"A.1\" Name = \"&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;"
                                "&lt;!--\"><RefLink Id = \"P\"/></Child></Root>\n"
                                "<Reference Identifier = \"P\" Name = \"P\">"
                                "<Attribute Name = \"Note\" Value = \"&lt;/SCRIPT &gt;\" Type = \"String\"/></Reference>\n"
                                "</Structure></Exposition></E-BOM>\n");
  // Only the page's own three script elements end (header, blocks, script),
  // and no comment opens.
  EXPECT_EQ(Count(Lower(page), "</script"), 3u);
  // Inside a script element, "<!--" followed by "<script" makes an HTML parser pass over the next
  // "</script>", which would swallow the rest of the page.
  EXPECT_EQ(Count(page, "<!--"), 0u);
  EXPECT_NE(page.find("<title>E-BOM report: a&lt;b&gt;&amp;.xml</title>"), std::string::npos);
  // Escaping must not change the values: read back, the file name, the component's name and the
  // attribute are the original characters again.
  json data = PageData(page);
  EXPECT_EQ(data.at("file"), "a<b>&.xml");
  bool found = false;
  for (const json& c : data.at("components")) found = found || c.at(1) == hostile;
  EXPECT_TRUE(found);
  for (const json& r : data.at("references")) {
    if (r.at("id") == "P") {
      EXPECT_EQ(r.at("attributes").at(0).at(1), "</SCRIPT >");
    }
  }
}

// The validator's findings, each linked to the instance or reference in whose
// element it lies.
TEST(ReportPage, FindingsNameTheInstanceOrReferenceTheyConcern) {
  VEKScratchDir dir;
  // The text holds two faults on purpose: Lost.1 has no RefLink, and reference P has the attribute
  // M twice.
  json data = PageData(Report(dir, "faulty.xml",
                              std::string(kHead) +
                                  "<Exposition Version = \"0.2\">\n<Structure>\n"
                                  "<Root Identifier = \"Top.1\" Name = \"Top\">\n"
                                  "<Child Identifier = \"A.1\" Name = \"A\">\n<RefLink Id = \"P\"/>\n"
                                  "<Child Identifier = \"Lost.1\" Name = \"Lost\">\n</Child></Child></Root>\n"
                                  "<Reference Identifier = \"P\" Name = \"P\">\n"
                                  "<Attribute Name = \"M\" Type = \"String\" Value = \"1\"/>\n"
                                  "<Attribute Name = \"M\" Type = \"String\" Value = \"2\"/></Reference>\n"
                                  "</Structure></Exposition></E-BOM>\n"));
  std::map<std::string, json> byCode;
  // When several findings share a code, the last one stays.
  for (const json& f : data.at("findings")) byCode[f.at("code")] = f;
  // Checked before the lookup because operator[] would add an empty entry for a missing code and
  // hide the real cause; the message prints the findings that did come.
  ASSERT_EQ(byCode.count("CHILD_WITHOUT_REFLINK"), 1u) << data.at("findings").dump();
  const json& lost = byCode["CHILD_WITHOUT_REFLINK"];
  ASSERT_TRUE(lost.contains("component")) << lost.dump();
  EXPECT_EQ(data.at("components").at(lost.at("component").get<size_t>()).at(0), "Lost.1");
  EXPECT_EQ(byCode["CHILD_WITHOUT_REFLINK"].at("severity"), "error");
  EXPECT_GT(byCode["CHILD_WITHOUT_REFLINK"].at("line"), 0);
  ASSERT_EQ(byCode.count("DUPLICATE_ATTRIBUTE"), 1u) << data.at("findings").dump();
  // A finding names a reference by its identifier, whereas a component is given by its index.
  EXPECT_EQ(byCode["DUPLICATE_ATTRIBUTE"].at("reference"), "P");
  EXPECT_FALSE(byCode["DUPLICATE_ATTRIBUTE"].contains("component"));
  // Lower bounds, so that further findings on the same text don't break the test.
  EXPECT_GE(data.at("findingCounts").at("error"), 1);
  EXPECT_GE(data.at("findingCounts").at("warning"), 1);
}

// Products with nothing to draw still make a page: no structure at all, and
// a structure whose instances carry no position.
TEST(ReportPage, ProductsWithoutStructureOrPositionsStillMakeAPage) {
  VEKScratchDir dir;
  // Without a structure the root is -1 and the parts lists are still there, only without rows.
  json empty = PageData(Report(dir, "empty.xml", std::string(kHead) + "</E-BOM>\n"));
  EXPECT_EQ(empty.at("root"), -1);
  EXPECT_TRUE(empty.at("components").empty());
  EXPECT_TRUE(empty.at("partsLists").at(0).at("rows").empty());

  // Both instances link to P, though the text has no Reference element for it; the page must be
  // made all the same and count them together.
  json flat = PageData(Report(dir, "flat.xml",
                              std::string(kHead) +
                                  "<Exposition Version = \"0.2\"><Structure>\n"
                                  "<Root Identifier = \"Top.1\" Name = \"Top\">\n"
                                  "<Child Identifier = \"A.1\" Name = \"A\"><RefLink Id = \"P\"/></Child>\n"
                                  "<Child Identifier = \"A.2\" Name = \"A\"><RefLink Id = \"P\"/></Child></Root>\n"
                                  "</Structure></Exposition></E-BOM>\n"));
  ASSERT_EQ(flat.at("components").size(), 3u);
  // An instance without a position is read as standing at the identity.
  for (const json& c : flat.at("components")) EXPECT_EQ(c.at(4), 0);
  EXPECT_EQ(flat.at("partsLists").at(0).at("rows").at(0).at(4), 2);  // the quantity
}

// A product nested past a thousand levels: the indented list carries the
// bom command's shortened item numbers, and the page learns how the tool
// shortens a path, so that it writes an instance's path the same way.
TEST(ReportPage, DeepProductCarriesTheShortenedItemNumbersAndThePathForm) {
  VEKScratchDir dir;
  std::string open, close;
  // Each child is opened inside the one before, and all are closed together at the end, which
  // gives a single chain of 1010 levels below the root.
  for (int i = 0; i < 1010; ++i) {
    open += "<Child Identifier = \"N" + std::to_string(i) + "\" Name = \"n\"><RefLink Id = \"P\"/>\n";
    close += "</Child>";
  }
  json data = PageData(Report(dir, "deep.xml",
                              std::string(kHead) + "<Exposition Version = \"0.2\"><Structure>\n"
                                  "<Root Identifier = \"R\" Name = \"R\">\n" + open + close +
                                  "</Root></Structure></Exposition></E-BOM>\n"));
  // Paths deeper than 1000 levels keep their first 6 and last 12 parts; for the deepest instance
  // here 1010 - 6 - 12 = 992 levels are left out, the number in the item text checked below.
  EXPECT_EQ(data.at("paths"), json::parse(R"({"whole": 1000, "head": 6, "tail": 12})"));
  ToolResult bom = RunTool({"bom", dir.Path("deep.xml"), "--kind", "indented", "--format", "json"});
  ASSERT_EQ(bom.status, 0) << bom.err;
  json expected = json::parse(bom.out);
  // Index 2 is the indented list.
  const json& rows = data.at("partsLists").at(2).at("rows");
  ASSERT_EQ(rows.size(), expected.size());
  // One row for each child; the root has none.
  ASSERT_EQ(rows.size(), 1010u);
  // Stops at the first difference instead of reporting up to a thousand.
  for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows.at(i).at(3), expected.at(i).at("item")) << i;
  EXPECT_EQ(rows.back().at(3).get<std::string>().find("1.1.1.1.1.1....(992 levels)."), 0u);
}

TEST(ReportPage, RefusalsNameTheFileAndTheReason) {
  VEKScratchDir dir;
  VEKWriteWholeFile(dir.Path("ok.xml"), std::string(kHead) + "</E-BOM>\n");
  // The expected status is 2 where the command line itself is refused and 1 where a file can't be
  // opened or written.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"report", dir.Path("ok.xml")}, 2, "--output is required"},
      {{"report", dir.Path("missing.xml"), "-o", dir.Path("p.html")}, 1, dir.Path("missing.xml") + ": cannot open"},
      {{"report", dir.Path("ok.xml"), "-o", dir.Path("no/such/dir/p.html")}, 1,
       dir.Path("no/such/dir/p.html") + ": cannot write"},
      {{"report", dir.Path("ok.xml"), "-o", dir.Path("ok.xml") + "/p.html"}, 1, dir.Path("ok.xml") + "/p.html: cannot write"},
      {{"report", dir.Path("ok.xml"), "-o", dir.Path("p.html"), "--kind", "nonsense"}, 2, "--kind"},
      {{"report", dir.Path("ok.xml"), "-o", dir.Path("ok.xml")}, 2, "the report page (-o) is the E-BOM file"},
  };
  for (const Case& c : cases) {
    ToolResult r = RunTool(c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back() << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // The last case names the input as the output as well, and another uses it as a directory; its
  // content must have survived both.
  EXPECT_EQ(VEKReadWholeFile(dir.Path("ok.xml")), std::string(kHead) + "</E-BOM>\n");

  // "-" writes the page to standard output.
  ToolResult out = RunTool({"report", dir.Path("ok.xml"), "-o", "-"});
  EXPECT_EQ(out.status, 0) << out.err;
  // The E-BOM has no structure, so a page that arrived whole on standard output gives -1.
  EXPECT_EQ(PageData(out.out).at("root"), -1);
}

}  // namespace
