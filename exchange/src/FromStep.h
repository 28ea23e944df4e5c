// from-step's walk over an XDE document that is already filled: what
// FromStep does after Open CASCADE's reader, for documents made otherwise
// (in memory, by the tests, with what no STEP file read by Open CASCADE
// gives: scaled or mirrored placements).
#pragma once

#include <TDocStd_Document.hxx>

#include "ebomexchange/Exchange.h"

namespace ebomexchange {

// options.input names the product (the Root's document, the messages) and
// is not read.
Outcome FromXde(const Handle(TDocStd_Document)& doc, const FromStepOptions& options);

}  // namespace ebomexchange
