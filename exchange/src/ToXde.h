// An E-BOM file made into an XDE document: each reference a product label
// (an assembly of components, or a part whose shape comes from its
// representation files), each instance a component placed by its position.
// What to-step and to-gltf both write.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <TDF_Label.hxx>
#include <TDocStd_Document.hxx>
#include <TopoDS_Shape.hxx>

#include <ebom/values.hpp>

#include "Xde.h"
#include "ebomexchange/Exchange.h"

namespace ebomexchange {

// What a label of the built document stands for. With numbered names each
// label is named "ebom-node-N", N its place in XdeProduct::labels, so that
// what a writer makes of the labels can be told apart by name alone.
struct LabelInfo {
  bool instance = false;        // a component, else a product
  std::string name;             // the instance's or the reference's name
  std::string id;               // the instance's identifier
  size_t reference = 0;          // its place in XdeProduct::product.references
  TDF_Label label;
};

struct XdeProduct {
  ebom::Product product;  // the file's value tree
  std::vector<LabelInfo> labels;
  long parts = 0;
  long partsWithGeometry = 0;
  long coordinateSystems = 0;  // not carried: they have no shape
};

struct ToXdeOptions {
  bool rigidOnly = false;     // refuse mirrored placements (STEP holds rotations only)
  bool numberedNames = false;
  bool mesh = false;          // triangulate each part's shape
};

// Loads the E-BOM file input and fills doc. Throws ToolError.
XdeProduct BuildXde(const std::string& input, const FileLookup& lookup, const ToXdeOptions& options,
                    const Handle(TDocStd_Document)& doc, std::vector<Finding>& findings);

// "P products, I instances; N of M parts have geometry", and the coordinate
// systems left out.
std::string GeometryCount(const XdeProduct& product);

}  // namespace ebomexchange
