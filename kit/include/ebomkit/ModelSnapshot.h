// A copy of everything a VEKPexXMLLoader read from one file, in the records
// of the value model (ebom/values.hpp): the registries in creation order,
// each entry a record's own fields with its links to other objects given as
// positions in those registries, and the technological objects as they are.
// The loader is destroyed once the copy is made, so the printers walk
// vectors instead of the model's cursor lists.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <ebom/values.hpp>

#include "ebomkit/KitApi.h"
#include "ebomkit/TextIndex.h"

namespace ebomkit {

class ReadingInput;

struct ModelDocument : ebom::DocumentFields {
  bool exposition = false;
  std::vector<size_t> pointsTo;      // positions in documents
  std::optional<size_t> issuedFrom;  // position in documents
};

struct ModelShape {
  std::string id;
  std::string type;
};

struct ModelRep {
  std::string identifier;
  std::string name;
  std::optional<ModelShape> shape;
};

struct ModelReference : ebom::ReferenceFields {
  std::string id;  // its Identifier, the key instances use
  std::string name;
  std::vector<ModelRep> reps;
};

struct ModelComponent : ebom::InstanceFields {
  std::optional<size_t> reference;  // position in references
  std::vector<size_t> children;     // positions in components
};

class EBOMKIT_API ModelSnapshot {
 public:
  // Opens the file once ("-": standard input), loads it with a new loader and
  // copies the model. Throws ToolError naming the file and the reason when it
  // cannot be loaded.
  static ModelSnapshot Load(const std::string& file, bool progress = true);
  // The same for an input already open; without progress, the reading shows
  // none (a second reading of an input whose first one shows it).
  static ModelSnapshot Load(const ReadingInput& input, bool progress = true);
  // The same snapshot read straight from the parse, without the loader's
  // model beside it: half the memory of Load at its height. It makes no load
  // tally (VEKPexLastLoadTally), so it serves the commands that show no hint
  // from it. A file the read leaves to the loader (one it refuses, a
  // position value in a form other than the export's, input that is no
  // regular file) is loaded by Load, which gives its words. diff, where-used
  // and report read their files this way.
  static ModelSnapshot Read(const std::string& file, bool progress = true);

  // The first document whose identifier is id, as the loader's lookup finds it.
  std::optional<size_t> FindDocument(const std::string& id) const;
  // The file path of the first document that a rep of the reference names by
  // its shape Id; empty when there is none.
  std::string DocumentPathOf(const ModelReference& reference) const;

  std::vector<ModelDocument> documents;
  std::vector<ModelReference> references;
  std::vector<ModelComponent> components;
  // As the file holds them, the version entry that the component writes
  // first into every object's data included.
  std::vector<ebom::TechObject> appObjects;
  std::optional<size_t> root;  // position in components

 private:
  void IndexDocuments();

  // The documents' identifiers, and the position of the first document of
  // each, by the identifier's number there.
  TextIndex<char> documentIds_;
  std::vector<size_t> firstDocument_;
};

}  // namespace ebomkit
