// The known words nearest to one that was mistyped: an option, a value, an
// identifier of the file. Shared by the tool's usage checks and the
// commands that look a name up.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ebomkit/KitApi.h"

namespace ebomkit {

// Edits that turn a into b: a character inserted, removed, changed, or two
// neighbours swapped ("shwo" is one edit from "show"). Counted in bytes.
EBOMKIT_API size_t EditDistance(const std::string& a, const std::string& b);

// The candidate closest to word when it is close enough to be a likely typo
// (at most a third of its letters wrong, and at most two); empty otherwise.
EBOMKIT_API std::string ClosestWord(const std::string& word, const std::vector<std::string>& candidates);

// At most limit candidates that word may have meant, best first: those
// equal to it but for case, then those a likely typo away (as ClosestWord),
// nearest first, then those that begin with it but for case ("bolt":
// BoltM8x25); in the candidates' order among equals.
EBOMKIT_API std::vector<std::string> NearestWords(const std::string& word, const std::vector<std::string>& candidates,
                                                  size_t limit);

}  // namespace ebomkit
