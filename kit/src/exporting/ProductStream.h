// The product file read in one streaming pass (simdjson On-Demand), without
// a document tree: the reader of every file that passes every check. It
// builds the records that the tree reader would build; on the first thing it
// would have to refuse (a check, a syntax error, a member given twice, a
// number it cannot carry over exactly) it gives up and leaves the file to the
// tree reader, whose refusal names the same value with the same words as
// always.
#pragma once

#include <string>

#include "ebomkit/ProductDescription.h"

namespace ebomkit {

// True with product filled when the whole file was read and passed every
// check; false when the tree reader must read it. Never throws for a file's
// content.
bool ReadProductStreaming(const std::string& text, const std::string& fileName, ProductDescription& product);

}  // namespace ebomkit
