// values.hpp: an E-BOM product as plain values, the one value model of the
// toolkit, the C++ face (<ebom/ebom.hpp>) and the Python module: a tree of
// instances and the references, documents and technological objects they
// name, in UTF-8 std::string texts, std::vector children and positions as
// std::array<double, 12>.
//
// A document, reference or instance is made of its own fields (the
// ...Fields records) and its links to others. Here the links are by name
// (an instance's reference, a document's pointsTo); the toolkit's copy of a
// loaded file (ModelSnapshot) holds the same ...Fields records with the
// links by position in its registries, and the Python module binds those.
// Each record's fields are listed once, in FieldsOf below, under the names
// they have outside C++: the Python module binds them from that list and
// equality compares them by it, so a field added to a record and to its
// list reaches the tool, C++ and Python.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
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

// What an instance is of its own.
struct InstanceFields {
  std::string id;  // unique among the instances of one assembly
  std::string name;
  Position position = kIdentity;
};

// One instance: the top product or an instance below an assembly.
struct Instance : InstanceFields {
  Instance() = default;
  Instance(std::string id, std::string name, Position position, std::string reference,
           std::vector<Instance> children = {})
      : InstanceFields{std::move(id), std::move(name), position},
        reference(std::move(reference)),
        children(std::move(children)) {}

  std::string reference;  // the name of a Reference of the product, or kCoordinateSystemReference
  std::vector<Instance> children;  // the instances of an assembly reference
};

// What a reference is of its own. (A file names a reference twice, by its
// Identifier and its Name; the export writes the one key of a Reference
// below as both, so the snapshot keeps the two and the tree the key.)
struct ReferenceFields {
  std::vector<Attribute> attributes;  // product attributes
};

// What instances are instances of. Every instance of an assembly has the same
// children: a sub-assembly used twice brings its instances below both.
struct Reference : ReferenceFields {
  Reference() = default;
  Reference(std::string name, bool assembly, std::string document, std::vector<Attribute> attributes = {},
            std::vector<std::string> representations = {})
      : ReferenceFields{std::move(attributes)},
        name(std::move(name)),
        assembly(assembly),
        document(std::move(document)),
        representations(std::move(representations)) {}

  std::string name;                          // the key instances use
  bool assembly = false;
  std::string document;                      // path of its document; empty for none
  std::vector<std::string> representations;  // paths of its representation files
};

// What a document is of its own.
struct DocumentFields {
  std::string id;  // the resolved path unless the file gives another
  std::string name;
  std::string path;
  std::string type;                   // "Assembly", "Part", "Unknown"
  std::string sourceUuid;             // written by the component from the path (see Export)
  std::vector<Attribute> attributes;  // of its "IssuedFrom" link (type "String")
};

// A document of the file: a reference's document, a representation file, an
// issued document (a drawing) or an entry of the document tree.
struct Document : DocumentFields {
  Document() = default;
  Document(std::string id, std::string name, std::string path, std::string type, std::string sourceUuid,
           std::vector<std::string> pointsTo = {}, std::string issuedFrom = {}, std::vector<Attribute> attributes = {})
      : DocumentFields{std::move(id),   std::move(name),       std::move(path),
                       std::move(type), std::move(sourceUuid), std::move(attributes)},
        pointsTo(std::move(pointsTo)),
        issuedFrom(std::move(issuedFrom)) {}

  std::vector<std::string> pointsTo;  // ids of the documents this one points to
  std::string issuedFrom;             // id of the document this one was issued from; empty for none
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

// --- the fields of each record, named once ---

template <class Record, class Type>
struct Field {
  const char* name;  // as Python calls it
  Type Record::*member;
  const char* doc;  // what it holds, where its type does not say; may be empty
};

template <class Record, class Type>
constexpr Field<Record, Type> MakeField(const char* name, Type Record::*member, const char* doc = "") {
  return {name, member, doc};
}

// FieldsOf<R>::list: a tuple of the Fields of R, in the order of the record.
template <class Record>
struct FieldsOf;

template <>
struct FieldsOf<Attribute> {
  static constexpr auto list = std::make_tuple(MakeField("name", &Attribute::name),
                                               MakeField("value", &Attribute::value),
                                               MakeField("type", &Attribute::type));
};
template <>
struct FieldsOf<InstanceFields> {
  static constexpr auto list = std::make_tuple(MakeField("identifier", &InstanceFields::id),
                                               MakeField("name", &InstanceFields::name),
                                               MakeField("position", &InstanceFields::position,
                                                         "The twelve values of the position matrix: 0-8 the "
                                                         "rotation, 9-11 the translation, relative to the parent."));
};
template <>
struct FieldsOf<ReferenceFields> {
  static constexpr auto list = std::make_tuple(MakeField("attributes", &ReferenceFields::attributes));
};
template <>
struct FieldsOf<DocumentFields> {
  static constexpr auto list = std::make_tuple(
      MakeField("identifier", &DocumentFields::id), MakeField("name", &DocumentFields::name),
      MakeField("file_path", &DocumentFields::path), MakeField("type", &DocumentFields::type),
      MakeField("source_uuid", &DocumentFields::sourceUuid), MakeField("attributes", &DocumentFields::attributes));
};
template <>
struct FieldsOf<ObjectLink> {
  static constexpr auto list =
      std::make_tuple(MakeField("id", &ObjectLink::id), MakeField("source_id", &ObjectLink::sourceId),
                      MakeField("relative_id", &ObjectLink::relativeId), MakeField("type", &ObjectLink::type));
};
template <>
struct FieldsOf<Data> {
  static constexpr auto list =
      std::make_tuple(MakeField("application", &Data::application), MakeField("data", &Data::data));
};
template <>
struct FieldsOf<PtdLink> {
  static constexpr auto list =
      std::make_tuple(MakeField("name", &PtdLink::name), MakeField("pointed_object", &PtdLink::pointedObject),
                      MakeField("data", &PtdLink::data), MakeField("doc_link", &PtdLink::docLink));
};
template <>
struct FieldsOf<TechObject> {
  static constexpr auto list = std::make_tuple(
      MakeField("identifier", &TechObject::id), MakeField("name", &TechObject::name),
      MakeField("application", &TechObject::application), MakeField("owner", &TechObject::owner),
      MakeField("data", &TechObject::data), MakeField("attributes", &TechObject::attributes),
      MakeField("ptd_links", &TechObject::ptdLinks));
};

// visit(field) for each Field of Record, in order.
template <class Record, class Visit>
constexpr void ForEachField(Visit&& visit) {
  std::apply([&visit](const auto&... field) { (visit(field), ...); }, FieldsOf<Record>::list);
}

// Whether every listed field of Record is the same in a and b (each compared
// with equal(x, y), so that nested records compare by their own lists).
template <class Record, class Equal>
bool FieldsEqual(const Record& a, const Record& b, Equal&& equal) {
  bool same = true;
  ForEachField<Record>([&](const auto& field) {
    if (same) same = equal(a.*field.member, b.*field.member);
  });
  return same;
}

}  // namespace ebom
