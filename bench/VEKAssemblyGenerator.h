// Generator of test assemblies: drives an export component through the five
// host export interfaces, as a host's export tool would, for a synthetic
// product of a chosen size and shape, and saves the E-BOM file.
//
// Shape: a tree of `instances` instances below one top assembly. Instance k
// (k = 1..instances, numbered breadth-first) sits below instance
// (k - 1) / breadth (0 is the top assembly); an instance with children is an
// assembly instance with its own reference and document, every other one is an
// instance of one of `parts` distinct parts (k modulo parts), each part with
// its own document. Every reference gets `attributesPerReference` attributes
// when it is first exported. A share `repeatedShare` of the part instances
// reuse the identifier of a part instance below another parent (the same
// identifier under different parents is allowed in an E-BOM file; the reader
// then shares one component). Every 1000th instance also gets a
// coordinate-system constraint through the technological-object interface.
#pragma once

#include <string>

#include "VEKHostTypes.h"

struct VEKAssemblyShape {
  int instances = 1000;
  // Children per assembly; 0 derives it from depth.
  int breadth = 10;
  // Levels below the top assembly; 0 derives it from breadth.
  int depth = 0;
  // Distinct parts; 0 gives a tenth of the instances (at least 1).
  int parts = 0;
  // Share (0 to 1) of part instances that reuse another instance's identifier.
  double repeatedShare = 0.0;
  int attributesPerReference = 3;
};

// Fills in the derived breadth, depth and parts; false when the shape is
// impossible (no instances, or neither breadth nor depth given).
bool VEKResolveShape(VEKAssemblyShape& shape);

// Exports the assembly through a new "OrbXMLFactory" component and saves it
// to path. 0 on success; the first failing result otherwise (E_FAIL when the
// component is not registered, i.e. the module is not loaded). A refusal that
// the export reports for a repeated item (an attribute already present) is
// not a failure.
HRESULT VEKExportAssembly(const VEKAssemblyShape& shape, const std::string& path,
                          std::string* failure = nullptr);

// Writes the same product as a product file for `ebom export`
// (docs/product-format.md); false when the shape is impossible or the file
// cannot be written.
bool VEKWriteAssemblyProduct(const VEKAssemblyShape& shape, const std::string& path);
