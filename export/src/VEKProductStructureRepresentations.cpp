// The representation operations of the product-structure builder: a "Rep"
// with one "Shape" names a file that shows the Root or a Reference, at a level
// of detail chosen from the file's extension.
#include "VEKExportHelpers.h"
#include "VEKFilePathUtils.h"
#include "VEKProductStructureBuilder.h"

using namespace xercesc;

namespace {

struct Level {
  const char16_t* extension;
  const char* levelName;
};

// Compared exactly and in this order; any other extension is "ORIGINAL_DATA".
const Level kLevels[] = {
    {u"qmx", "LIGHT"},    {u"slp", "LIGHT"},        {u"PLXB", "DETAILED"},
    {u"igs", "DETAILED"}, {u"VEKPart", "DETAILED"}, {u"VEKShape", "DETAILED"},
    {u"stp", "DETAILED"}, {u"step", "DETAILED"},
};

}  // namespace

void VEKProductStructureBuilder::ClassifyShapeFile(const VEKUnicodeString& path,
                                                   VEKUnicodeString& shapeId,
                                                   VEKUnicodeString& shapeType,
                                                   VEKUnicodeString& levelName) {
  shapeId = path;
  VEKUnicodeString dotted;
  VEKUnicodeString extension;
  if (FAILED(SplitExtension(path, dotted, extension))) return;
  levelName = VEKUnicodeString("ORIGINAL_DATA");
  for (const Level& level : kLevels) {
    if (extension.Units() == level.extension) {
      levelName = VEKUnicodeString(level.levelName);
      break;
    }
  }
  shapeType = extension;
}

const VEKProductStructureBuilder::Owned& VEKProductStructureBuilder::AppendRep(
    int owner, const VEKUnicodeString& identifier, const VEKUnicodeString& name,
    const VEKUnicodeString& shapeId, const VEKUnicodeString& shapeType) {
  const int rep = heldStructure.AddRep(owner, identifier, name, shapeId, shapeType);
  return Note(repsById, owner, identifier, rep);
}

HRESULT VEKProductStructureBuilder::AddRepresentation(const VEKUnicodeString& path) {
  if (currentReference == kNoOwner) return E_FAIL;
  VEKUnicodeString identifier = VEKUnicodeString(std::u16string(kRepPrefix)) + path;
  VEKUnicodeString shapeId;
  VEKUnicodeString shapeType;
  VEKUnicodeString levelName;
  ClassifyShapeFile(path, shapeId, shapeType, levelName);
  if (const Owned* rep = Lookup(repsById, currentReference, identifier)) {
    heldStructure.SetRepName(rep->element, levelName);
  } else {
    AppendRep(currentReference, identifier, levelName, shapeId, shapeType);
  }
  return S_OK;
}
