// The value tree of a product (ebom/values.hpp) made from, and turned into,
// the toolkit's own forms, and compared: what the C++ face's Load, Export
// and operator== and the Python module's export of a loaded product do
// around the module.
#pragma once

#include <string>

#include <ebom/values.hpp>

#include "ebomkit/KitApi.h"
#include "ebomkit/ModelSnapshot.h"
#include "ebomkit/ProductDescription.h"
#include "ebomkit/ToolError.h"

namespace ebomkit {

// A loaded structure that the value tree cannot hold: an instance below
// itself, or a tree beyond the limits of an exported product.
class EBOMKIT_API NotATree : public ToolError {
 public:
  using ToolError::ToolError;
};

class EBOMKIT_API ProductValues {
 public:
  // The value tree of a loaded file: its documents, references, technological
  // objects (without the version entry the component writes first into their
  // data) and the instance tree from the root. path names the file in
  // messages. Throws NotATree when the instances contain themselves or unfold
  // beyond ProductReader::kMaxDepth levels or kMaxInstances instances.
  static ebom::Product FromSnapshot(const ModelSnapshot& snapshot, const std::string& path);

  // The product to play to the export component for a value tree, each
  // entry's `where` its place in the tree ("/root/children/2",
  // "/references/3/attributes/0"), so that a refusal names the item at
  // fault. name stands for the product in messages. Throws ToolError
  // "NAME: WHERE: reason" for a tree that cannot be exported as given; the
  // checks of ProductReader::CheckTree are the caller's.
  static ProductDescription ToDescription(const ebom::Product& product, const std::string& name);

  // Whether two values are the same, member by member (lists in order).
  static bool Equal(const ebom::Attribute& a, const ebom::Attribute& b);
  static bool Equal(const ebom::Instance& a, const ebom::Instance& b);
  static bool Equal(const ebom::Reference& a, const ebom::Reference& b);
  static bool Equal(const ebom::Document& a, const ebom::Document& b);
  static bool Equal(const ebom::ObjectLink& a, const ebom::ObjectLink& b);
  static bool Equal(const ebom::Data& a, const ebom::Data& b);
  static bool Equal(const ebom::PtdLink& a, const ebom::PtdLink& b);
  static bool Equal(const ebom::TechObject& a, const ebom::TechObject& b);
  static bool Equal(const ebom::Product& a, const ebom::Product& b);
};

}  // namespace ebomkit
