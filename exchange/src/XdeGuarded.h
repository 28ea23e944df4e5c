// The body of Guarded (Xde.h).
#pragma once

#include <new>
#include <stdexcept>

#include <Standard_Failure.hxx>

#include "ebomkit/ToolError.h"

namespace ebomexchange {

// The outcome is made before work runs, so whatever work stored in it before throwing is returned
// beside the error. ok and status are set after work, overriding its values. bad_alloc is caught
// ahead of its base std::exception to get its own text.
template <class Work>
Outcome Guarded(Work work) {
  Outcome outcome;
  try {
    work(outcome);
    outcome.ok = true;
    outcome.status = 0;
    return outcome;
  } catch (const ebomkit::ToolError& e) {
    outcome.error = e.what();
    outcome.status = e.Status();
  } catch (const Standard_Failure& e) {
    outcome.error = std::string("Open CASCADE failed: ") + e.GetMessageString();
    outcome.status = ebomkit::kExitFailed;
  } catch (const std::bad_alloc&) {
    outcome.error = "out of memory";
    outcome.status = ebomkit::kExitFailed;
  } catch (const std::exception& e) {
    outcome.error = e.what();
    outcome.status = ebomkit::kExitFailed;
  }
  outcome.ok = false;
  return outcome;
}

}  // namespace ebomexchange
