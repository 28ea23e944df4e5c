// Reads a product file (JSON, docs/product-format.md) into a ProductDescription.
// The reading is strict: an unknown member, a value of the wrong type, a
// reference that is named but not described, an assembly that contains itself
// or a tree beyond the limits below is refused with a ToolError that names the
// file and the JSON pointer of the offending value.
#pragma once

#include <string>

#include "ebomkit/KitApi.h"
#include "ebomkit/ProductDescription.h"

namespace ebomkit {

class EBOMKIT_API ProductReader {
 public:
  // Deepest assembly (and document tree) nesting accepted, here and by the
  // C++ face's Load and Export. The walk that plays the host recurses once
  // per level, as does every copy, comparison and destruction of the face's
  // value tree, so a hostile file must not choose the depth of the stack;
  // 256 levels take a few hundred kilobytes of it at most and lie far beyond
  // any product (a few dozen levels).
  static constexpr int kMaxDepth = 256;
  // "assemblies nested more than 256 levels deep" (what: "assemblies",
  // "documents"): the refusal of every face at kMaxDepth.
  static std::string TooDeep(const std::string& what);
  // Most instances that the expanded tree may hold, the top product included.
  // An assembly used twice at every level doubles the tree per level; this
  // bounds the work a small file can ask for, with room above the
  // million-instance assemblies the module is built for.
  static constexpr long kMaxInstances = 2000000;

  // The product at path, opened as a reading command opens its input ("-"
  // for standard input). Throws ToolError: "cannot open", "not valid JSON
  // ..." or "<pointer>: reason".
  static ProductDescription ReadFile(const std::string& path);
  // The same for a text already in memory; fileName is used in messages.
  // Read in one streaming pass without a document tree; a file that the
  // streaming read would refuse is read again by ReadTextThroughTree, whose
  // refusal it gives.
  static ProductDescription ReadText(const std::string& text, const std::string& fileName);
  // The same through a JSON document tree of the whole file: the reader of
  // every refusal, so that each names the value that the checks reach first
  // in their order (not the order of the file), and syntax errors keep the
  // JSON library's line, column and words.
  static ProductDescription ReadTextThroughTree(const std::string& text, const std::string& fileName);
  // The streaming read alone: true with product filled when it took the
  // whole file, false (product empty) when the file is the tree reader's.
  static bool ReadStreaming(const std::string& text, const std::string& fileName, ProductDescription& product);
  // The checks of a product's instance tree, for a product built in memory:
  // every instance names a described reference, no assembly contains itself,
  // the expanded tree stays within the limits above, no identifier is used
  // twice below one assembly; sets each instance's kind from its reference.
  // Throws ToolError "<fileName>: <where>: reason".
  static void CheckTree(ProductDescription& product, const std::string& fileName);
};

}  // namespace ebomkit
