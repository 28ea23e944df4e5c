/*
 * Prints the error count of the last load as a hint line, and stays silent when the tally is
 * incomplete or zero.
 */
#include "checking/ValidateHint.h"

#include "VEKPexLoadTally.h"

namespace ebomkit {

void PrintValidateHint(const std::string& file, std::ostream& err) {
  const VEKPexLoadTally& tally = VEKPexLastLoadTally();
  unsigned long errors = tally.Errors();
  if (!tally.complete || errors == 0) return;
  err << "ebom: " << file << ": " << errors << (errors == 1 ? " error" : " errors") << "; run ebom validate " << file
      << "\n";
}

}  // namespace ebomkit
