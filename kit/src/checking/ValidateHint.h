// The reading commands' one-line hint that a file they read has errors
// `ebom validate` would report, taken from what the load itself saw
// (VEKPexLoadTally): no second parse. It covers position values that are no
// number, RefLinks naming no Reference or Root, Child elements without a
// RefLink and DocLinks naming no Document.
#pragma once

#include <ostream>
#include <string>

namespace ebomkit {

// After a load of file: prints "ebom: FILE: N errors; run ebom validate FILE"
// on err when the last load saw any; nothing otherwise.
void PrintValidateHint(const std::string& file, std::ostream& err);

}  // namespace ebomkit
