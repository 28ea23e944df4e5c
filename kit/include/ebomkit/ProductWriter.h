// The way back from an E-BOM file to the product file of `ebom export`
// (docs/product-format.md): reads the file's elements and finds the product
// that, played to the export component, writes the same file again. For
// every file the export writes this is exact: `ebom export` of the product
// gives back the same bytes. A file from elsewhere may hold what no product
// can make the export write (an element or attribute the export never
// writes, a value not in the writer's form, elements in another order); each
// such item is listed with its line, and the product made of the rest is the
// nearest one.
//
// The file is read in one pass with the host's safe parser settings (no
// DOCTYPE, no external entity or DTD) through the checked input, into flat
// records: no recursion follows the depth of the file, and the work is
// linear in its size.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ebomkit/KitApi.h"
#include "ebomkit/ProductDescription.h"
#include "ebomkit/ReadingInput.h"

namespace ebomkit {

// What the product could not carry: the line of the element and its words.
struct NotCarried {
  long line = 0;
  std::string element;  // "Child", "Document", ...
  std::string reason;
};

struct ProductFromFile {
  ProductDescription product;
  std::vector<NotCarried> notCarried;  // in the order of the file's lines
};

class EBOMKIT_API ProductWriter {
 public:
  // Reads input (a path or "-" opened by ReadingInput). Throws ToolError when
  // the file cannot be read, is not a well-formed E-BOM file of version
  // "0.2", or holds no product structure at all (no "Exposition" with a
  // "Root"), or one deeper than the product format's 256 levels.
  static ProductFromFile Read(const ReadingInput& input);
  static ProductFromFile Read(const std::string& file);

  // The product as the JSON text of a product file, indented, ending with a
  // line feed. Members that the component fills by default are left out
  // where that gives the same file.
  static void WriteJson(const ProductDescription& product, std::ostream& out);

  // "FILE:LINE: ELEMENT: REASON", as messages show an item.
  static std::string Describe(const std::string& file, const NotCarried& item);
  // The refusal of a file whose items (not empty) the product cannot carry:
  // how many, then the first 20 items, one per line.
  static std::string Refusal(const std::string& file, const std::vector<NotCarried>& items);
};

// `ebom to-product FILE [-o OUT] [--nearest]`: writes the product of FILE
// to OUT ("-", the default: standard output) through the tool's safe save.
// Without nearest, a file that holds anything the product cannot carry is
// refused (ToolError listing the items) and nothing is written; with it, the
// nearest product is written and each item is listed on err.
class EBOMKIT_API ToProductCommand {
 public:
  static void Run(const std::string& file, const std::string& output, bool nearest, std::ostream& out,
                  std::ostream& err);
};

}  // namespace ebomkit
