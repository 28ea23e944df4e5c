// The product that `ebom export` plays to the export component: the in-memory
// form of a product file (docs/product-format.md). Every entry keeps `where`,
// the JSON pointer of the value it came from, so that a refused operation can
// be reported against the line of the input that caused it. Its attributes,
// data and positions are those of the value model (ebom/values.hpp) with the
// pointer beside them; its other entries say what the product file gives
// (an absent text is not an empty one) and how the host builds the file.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <ebom/values.hpp>

namespace ebomkit {

// Texts are UTF-8 as read from the JSON file.
using OptionalText = std::optional<std::string>;

// Its type may be empty.
struct TypedAttribute : ebom::Attribute {
  std::string where;
};

// A name/value pair of a document; the component stores it with type "String".
struct DocumentAttribute {
  std::string name;
  std::string value;
  std::string where;
};

struct RepresentationFile {
  std::string path;
  OptionalText issuedFrom;
  std::vector<DocumentAttribute> documentAttributes;  // only with issuedFrom
  std::string where;
};

enum class InstanceKind { Assembly, Part, CoordinateSystem };

// One instance of a reference below an assembly, or the top product itself.
struct Instance {
  InstanceKind kind = InstanceKind::Part;
  std::string reference;  // not used by a coordinate system
  OptionalText id;
  OptionalText name;
  std::optional<ebom::Position> position;
  std::string where;
};

// What the instances point to: its document, attributes, representations and,
// for an assembly, its own instances.
struct Reference {
  std::string name;
  InstanceKind kind = InstanceKind::Part;  // Assembly or Part
  OptionalText document;
  OptionalText issuedFrom;
  std::vector<DocumentAttribute> documentAttributes;  // only with issuedFrom
  std::vector<TypedAttribute> attributes;
  std::vector<RepresentationFile> representations;
  std::vector<Instance> instances;  // assemblies only
  std::string where;
};

struct DocumentSource {
  std::string path;
  OptionalText firstQualifier;
  OptionalText secondQualifier;
};

// One entry of the document tree: an assembly document opens a level for its
// own entries, a part document does not.
struct DocumentNode {
  bool assembly = false;
  std::string path;
  OptionalText identifier;
  OptionalText name;
  OptionalText type;
  std::optional<DocumentSource> source;
  std::vector<DocumentNode> documents;
  std::string where;
};

struct IssuedDocument {
  std::string path;
  OptionalText issuedFrom;
  OptionalText identifier;
  OptionalText name;
  std::vector<DocumentAttribute> attributes;  // only with issuedFrom
  std::string where;
};

struct ObjectLink {
  std::string id;
  OptionalText sourceId;
  OptionalText relativeId;
  OptionalText type;
  std::string where;
};

struct ApplicationData : ebom::Data {
  std::string where;
};

struct PtdLink {
  std::string name;
  OptionalText timeStamp;
  OptionalText syncTimeStamp;
  std::vector<ObjectLink> docLinks;
  std::vector<ObjectLink> pointedObjects;
  std::vector<TypedAttribute> attributes;
  std::vector<ApplicationData> data;
  std::string where;
};

struct AppObject {
  std::string identifier;
  std::string name;
  std::string application;
  OptionalText sourceId;
  OptionalText alias;
  std::vector<ObjectLink> owners;
  std::vector<TypedAttribute> attributes;
  std::vector<ApplicationData> data;
  std::vector<PtdLink> ptdLinks;
  std::string where;
};

struct LinkEnd {
  std::string name;
  std::string data;
};

struct CoordinateSystemConstraint {
  std::string id;
  std::string name;
  LinkEnd firstLink;
  LinkEnd secondLink;
  double offset = 0.0;
  int firstOrientation = 0;
  int secondOrientation = 0;
  std::string where;
};

struct ProductDescription {
  Instance product;  // the top product (assembly or part)
  std::map<std::string, Reference> references;
  std::vector<DocumentNode> documents;
  std::vector<IssuedDocument> issuedDocuments;
  std::vector<CoordinateSystemConstraint> constraints;
  std::vector<AppObject> appObjects;
};

}  // namespace ebomkit
