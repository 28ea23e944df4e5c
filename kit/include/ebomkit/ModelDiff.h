// `ebom diff OLD NEW`: what changed between two loaded E-BOM files, as a list
// of changes (plain data, computed apart from its printing):
//  - instances, matched by the path of instance identifiers from the top
//    product: added, removed (a sub-assembly is one entry that counts the
//    instances below it), renamed (another identifier, but the same parent,
//    reference and position as an unmatched instance of the other file),
//    moved beyond the tolerances, pointing to another reference, renamed
//    (instance name);
//  - references by Identifier: added, removed, name, attributes,
//    representations;
//  - documents by Identifier: added, removed, each field that changed;
//  - technological objects by Identifier: added, removed, each field.
#pragma once

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ebomkit/KitApi.h"
#include "ebomkit/ProductTree.h"

namespace ebomkit {

struct DiffOptions {
  double tolerance = 1e-6;       // translation, in the file's length unit
  double angleTolerance = 1e-6;  // rotation, in degrees
};

enum class ChangeKind {
  kInstanceAdded,
  kInstanceRemoved,
  kInstanceRenamed,
  kInstanceMoved,
  kInstanceReference,
  kInstanceName,
  kReferenceAdded,
  kReferenceRemoved,
  kReferenceName,
  kAttributeAdded,
  kAttributeRemoved,
  kAttributeChanged,
  kRepresentationAdded,
  kRepresentationRemoved,
  kRepresentationChanged,
  kDocumentAdded,
  kDocumentRemoved,
  kDocumentChanged,
  kTechObjectAdded,
  kTechObjectRemoved,
  kTechObjectChanged,
};

// "instance-added", "reference-name", ... as the JSON output names them.
EBOMKIT_API const char* ChangeKindName(ChangeKind kind);
// '+' for what was added, '-' for what was removed, '~' for a change.
EBOMKIT_API char ChangeMark(ChangeKind kind);

struct ModelChange {
  ChangeKind kind;
  // The instance path (the old one for a removed instance, else the new
  // one; shortened past LevelPath::kWholeLevels levels, as oldPath), or the
  // identifier of the reference, document or technological object.
  std::string subject;
  // What of the subject changed: the attribute name, the representation
  // identifier, the document or technological-object field ("type",
  // "pointsTo", "attribute Revision", "ptdLink Cover face", ...).
  std::string field;
  // The values before and after; none where there was none.
  std::optional<std::string> oldValue;
  std::optional<std::string> newValue;
  std::string oldType;  // attributes: the declared types
  std::string newType;
  std::string oldPath;    // renamed instance: the path in the old file
  std::string reference;  // added or removed instance: its reference
  Count below = 0;        // added or removed instance: the instances below it
  // Moved instance: new translation minus old, its length, and the angle in
  // degrees of the rotation that takes the old orientation to the new.
  std::array<double, 3> translation{};
  double distance = 0;
  double angle = 0;
};

// The motion between two position matrices (nine linear terms, then the
// translation): the translation delta, its length, and the rotation angle
// in degrees, 2 asin(|Rnew - Rold| / (2 sqrt 2)), exact for rotations and
// accurate for the smallest angles. Bit-identical matrices give zeros.
struct Motion {
  std::array<double, 3> translation{};
  double distance = 0;
  double angle = 0;
};
EBOMKIT_API Motion MotionBetween(const std::array<double, 12>& oldPosition, const std::array<double, 12>& newPosition);
// Whether a motion is beyond the tolerances (a value that is not a number is).
EBOMKIT_API bool IsMoved(const Motion& motion, const DiffOptions& options);

// The changes in a stable order: instances depth first along the new tree
// (at each level the removed ones first), then references, documents and
// technological objects, each in the old file's order with the added ones
// after them in the new file's order. Visits every instance of both trees:
// call CheckExpansion on both first.
EBOMKIT_API std::vector<ModelChange> DiffModels(const ProductTree& oldTree, const ProductTree& newTree,
                                                const DiffOptions& options);

// One line per change, "+ instance Gearbox.1/Shaft.3 (Shaft, 6 instances below)".
EBOMKIT_API void WriteChangesText(const std::vector<ModelChange>& changes, std::ostream& out);
// {"old": FILE, "new": FILE, "changes": [{"change", "mark", "subject", ...}]}
EBOMKIT_API void WriteChangesJson(const std::vector<ModelChange>& changes, const std::string& oldFile,
                                  const std::string& newFile, std::ostream& out);

class EBOMKIT_API ModelDiff {
 public:
  enum class Output { kText, kJson, kCsv };
  // Loads both files, compares them (the parts lists with bom) and prints
  // the changes unless quiet. Returns 0 when nothing differs and 1 when
  // something does; throws ToolError with status 2 when a file cannot be
  // loaded or compared.
  static int Run(const std::string& oldFile, const std::string& newFile, const DiffOptions& options, bool bom,
                 Output output, bool quiet, std::ostream& out);
};

}  // namespace ebomkit
