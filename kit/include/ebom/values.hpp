// values.hpp: an E-BOM product as plain values, the one value model of the
// toolkit, the C++ face (<ebom/ebom.hpp>) and the Python module: a tree of
// instances and the references, documents and technological objects they
// name, in UTF-8 std::string texts, std::vector children and positions as
// std::array<double, 12>. The toolkit's copy of a loaded file
// (ModelSnapshot) holds these attributes, links, data and technological
// objects as they are; its documents, references and instances are
// registries that point to each other by position, from which the tree here
// is made.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace ebom {

// Twelve values: entries 0 to 8 the linear (rotation) part, row by row, 9 to
// 11 the translation; relative to the parent instance.
using Position = std::array<double, 12>;
inline constexpr Position kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// The reference that every coordinate system instance names.
inline constexpr const char* kCoordinateSystemReference = "CoordSysReference";

struct Attribute {
  std::string name;
  std::string value;
  std::string type;  // "String", "Integer", "Double", ...; may be empty
};

// One instance: the top product or an instance below an assembly.
struct Instance {
  std::string id;         // unique among the instances of one assembly
  std::string name;
  Position position = kIdentity;
  std::string reference;  // the name of a Reference of the product, or kCoordinateSystemReference
  std::vector<Instance> children;  // the instances of an assembly reference
};

// What instances are instances of. Every instance of an assembly has the same
// children: a sub-assembly used twice brings its instances below both.
struct Reference {
  std::string name;                          // the key instances use
  bool assembly = false;
  std::string document;                      // path of its document; empty for none
  std::vector<Attribute> attributes;         // product attributes
  std::vector<std::string> representations;  // paths of its representation files
};

// A document of the file: a reference's document, a representation file, an
// issued document (a drawing) or an entry of the document tree.
struct Document {
  std::string id;                     // the resolved path unless the file gives another
  std::string name;
  std::string path;
  std::string type;                   // "Assembly", "Part", "Unknown"
  std::string sourceUuid;             // written by the component from the path (see Export)
  std::vector<std::string> pointsTo;  // ids of the documents this one points to
  std::string issuedFrom;             // id of the document this one was issued from; empty for none
  std::vector<Attribute> attributes;  // of its "IssuedFrom" link (type "String")
};

struct ObjectLink {
  std::string id;
  std::string sourceId;
  std::string relativeId;
  std::string type;
};

struct Data {
  std::string application;
  std::string data;
};

struct PtdLink {
  std::string name;
  std::optional<std::string> pointedObject;  // its id
  std::optional<Data> data;
  std::optional<ObjectLink> docLink;
};

// A technological object (coordinate system constraints are objects of the
// application "VEKTarnexCoorSys").
struct TechObject {
  std::string id;
  std::string name;
  std::string application;
  std::optional<ObjectLink> owner;
  std::vector<Data> data;  // without the version entry the component writes first
  std::vector<Attribute> attributes;
  std::vector<PtdLink> ptdLinks;
};

struct Product {
  std::optional<Instance> root;  // none for a file without product structure
  std::vector<Reference> references;
  std::vector<Document> documents;
  std::vector<TechObject> techObjects;
};

}  // namespace ebom
