/*
 * Decodes the data embedded in an HTML page into one plain json value that tests can compare
 * against. A JSON header describes a second script element, whose base64 text inflates to a run of
 * typed columns. PageData first unpacks these into numbers keyed by block name and one shared list
 * of texts, then its lambdas join them back into nested components, references, documents and list
 * rows. Format checks use EXPECT, so a mismatch is recorded and decoding goes on, while a missing
 * key, block or index throws.
 */
#include "PageReader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

using nlohmann::json;

namespace {

// Returns what lies between the opening tag and the next closing script tag. An absent tag records
// a failure and gives an empty string, on which json::parse then throws.
std::string Between(const std::string& page, const std::string& open) {
  size_t begin = page.find(open);
  EXPECT_NE(begin, std::string::npos) << open;
  if (begin == std::string::npos) return std::string();
  begin += open.size();
  return page.substr(begin, page.find("</script>", begin) - begin);
}

// Each digit adds 6 bits to acc, and a byte is taken off the top once 8 are waiting. For "TW", 19
// << 6 | 22 is 1238 with 12 bits held; 1238 >> 4 gives 77, 'M', and 4 bits stay for the next
// digit. Bits already used drift up and out of the unsigned acc, and the 0xff mask hides them
// meanwhile.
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

}  // namespace

json PageData(const std::string& page) {
  json header = json::parse(Between(page, "<script type=\"application/json\" id=\"ebom-data\">"));
  std::string packed = FromBase64(Between(page, "<script type=\"application/octet-stream\" id=\"ebom-blocks\">"));
  const json& data = header.at("data");
  EXPECT_EQ(data.at("compression"), "deflate");
  // The header's size must be the inflated length: uncompress takes it as the room available and
  // overwrites it with the bytes written, so the check after the call catches a stream that is too
  // short.
  std::string raw(data.at("size").get<size_t>(), '\0');
  uLongf size = raw.size();
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(&raw[0]), &size, reinterpret_cast<const Bytef*>(packed.data()),
                       packed.size()),
            Z_OK);
  EXPECT_EQ(size, raw.size());
  // Numbers by block name, unshuffled (byte b of value i at b * count + i,
  // least significant first); the texts as a list.
  std::map<std::string, std::vector<double>> numbers;
  // Text blocks append here in header order, so an index runs on across blocks; their names are
  // not used.
  std::vector<std::string> texts;
  for (const json& b : data.at("blocks")) {
    const std::string name = b.at(0), type = b.at(1);
    const size_t count = b.at(2), at = b.at(3);
    if (type == "text") {
      size_t from = at;
      for (size_t i = 0; i < count; ++i) {
        size_t end = raw.find('\0', from);
        texts.push_back(raw.substr(from, end - from));
        from = end + 1;
      }
      continue;
    }
    // An unlisted type is read as 4 bytes wide, after the check below has recorded it.
    const size_t width = type == "f64" ? 8 : type == "u8" ? 1 : 4;
    EXPECT_TRUE(type == "f64" || type == "f32" || type == "u8" || type == "u32" || type == "i32") << type;
    std::vector<double>& out = numbers[name];
    for (size_t i = 0; i < count; ++i) {
      uint64_t v = 0;
      // With three u32 values, the bytes of value 1 sit at offsets 1, 4, 7 and 10 from the block's
      // start. The unsigned char cast keeps bytes above 0x7f from being sign-extended.
      for (size_t k = 0; k < width; ++k) v |= uint64_t{static_cast<unsigned char>(raw[at + k * count + i])} << (8 * k);
      if (type == "f64") {
        double d;
        std::memcpy(&d, &v, 8);
        out.push_back(d);
      } else if (type == "f32") {
        const uint32_t bits = static_cast<uint32_t>(v);
        float f;
        std::memcpy(&f, &bits, 4);
        out.push_back(f);
      } else if (type == "i32") {
        // Going through 32 bits restores the sign: 0xffffffff becomes -1, not 4294967295.
        out.push_back(static_cast<int32_t>(static_cast<uint32_t>(v)));
      } else {
        // A double holds every 32-bit integer exactly, so indexes survive being stored as double.
        out.push_back(static_cast<double>(v));
      }
    }
  }
  auto number = [&](const std::string& block, size_t i) { return numbers.at(block).at(i); };
  // Text columns hold indexes into texts, not characters.
  auto text = [&](const std::string& block, size_t i) { return texts.at(static_cast<size_t>(number(block, i))); };
  auto integer = [&](const std::string& block, size_t i) { return static_cast<long long>(number(block, i)); };
  // Start blocks need one entry more than there are owners. With starts 0, 2, 2, 5, owner 1 is
  // empty and owner 2 has items 2 to 4.
  auto range = [&](const std::string& block, size_t i) {
    return std::make_pair(static_cast<size_t>(number(block, i)), static_cast<size_t>(number(block, i + 1)));
  };
  const json& counts = header.at("counts");
  // References and documents share one owner numbering, references first: with 4 references,
  // document 1 is owner 5.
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
    // Rotations are shared: the component holds an index into a table of nine-number entries, and
    // the three translation numbers follow them in position.
    const size_t rotation = static_cast<size_t>(number("component.rotation", c));
    for (size_t k = 0; k < 9; ++k) position.push_back(number("rotations", 9 * rotation + k));
    bool moved = false;
    for (size_t k = 0; k < 3; ++k) {
      position.push_back(number("component.translation", 3 * c + k));
      moved = moved || number("component.translation", 3 * c + k) != 0;
    }
    // A component with rotation index 0 and no translation gets 0 in place of the twelve numbers.
    // Only the index is tested, not the rotation's values.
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
    // Taken after the push_back, and used only until the next one, which may move the elements.
    json& reference = references.back();
    // Its shape, where the page holds one: the box (null where unknown)
    // and the mesh as [x, y, z] vertices and [a, b, c] triangles.
    if (numbers.count("reference.box")) {
      json box = json::array();
      for (size_t k = 0; k < 6; ++k) box.push_back(number("reference.box", 6 * r + k));
      // NaN is the one value unequal to itself, so a NaN in the first of the six numbers marks the
      // box as unknown.
      reference["box"] = number("reference.box", 6 * r) == number("reference.box", 6 * r) ? box : json(nullptr);
    }
    if (numbers.count("mesh.vertexStart")) {
      json vertices = json::array(), triangles = json::array();
      for (auto [v, end] = range("mesh.vertexStart", r); v < end; ++v) {
        vertices.push_back({number("mesh.vertices", 3 * v), number("mesh.vertices", 3 * v + 1),
                            number("mesh.vertices", 3 * v + 2)});
      }
      for (auto [t, end] = range("mesh.triangleStart", r); t < end; ++t) {
        triangles.push_back({integer("mesh.triangles", 3 * t), integer("mesh.triangles", 3 * t + 1),
                             integer("mesh.triangles", 3 * t + 2)});
      }
      // A reference without triangles gets no mesh key, even if it has vertices. Triangle indexes
      // are passed on as stored, with no vertex start added or removed.
      if (!triangles.empty()) reference["mesh"] = {{"vertices", vertices}, {"triangles", triangles}};
    }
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
  // Iterates by reference because each list is changed inside header: rows arrives as a count,
  // which bounds the loop below, and is replaced by the array only afterwards.
  for (json& list : header.at("partsLists")) {
    const std::string at = "list." + list.at("kind").get<std::string>() + ".";
    json rows = json::array();
    for (size_t i = 0; i < list.at("rows"); ++i) {
      // The parentRef block is read only when perParent is set, so other lists can lack it.
      // Quantity is stored as text, and stoll throws if it does not start with a number.
      rows.push_back({integer(at + "ref", i), list.at("perParent") ? json(integer(at + "parentRef", i)) : json(nullptr),
                      integer(at + "level", i), text(at + "item", i), std::stoll(text(at + "quantity", i)),
                      integer(at + "assembly", i)});
    }
    list["rows"] = rows;
  }
  header["components"] = components;
  header["references"] = references;
  header["documents"] = documents;
  return header;
}

