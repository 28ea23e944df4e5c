// The face's failures as values: what the toolkit's errors and the module's
// load diagnostic say, turned into an ebom::Error at the boundary.
#pragma once

#include <exception>
#include <new>
#include <string>

#include "VEKLoadDiagnostic.h"
#include "ebom/ebom.hpp"
#include "ebomkit/ReadingInput.h"
#include "ebomkit/ToolError.h"

namespace ebom {

Error MakeError(Errc code, const std::string& reason, const std::string& message);
// A refused load: the code and reason from the diagnostic, with its line and column.
Error LoadError(const VEKLoadDiagnostic& diagnostic, const std::string& message);

// Runs work() and turns whatever it throws into an Error: a LoadFailure by
// its diagnostic, another ToolError as toolCode with toolReason, no memory as
// out_of_memory. Nothing leaves it.
template <class Work>
Error Guarded(Errc toolCode, const char* toolReason, Work&& work) noexcept {
  try {
    try {
      return work();
    } catch (const ebomkit::LoadFailure& e) {
      return LoadError(e.Diagnostic(), e.what());
    } catch (const ebomkit::ToolError& e) {
      return MakeError(toolCode, toolReason, e.what());
    } catch (const std::bad_alloc&) {
      return MakeError(Errc::out_of_memory, "out of memory", "out of memory");
    } catch (const std::exception& e) {
      return MakeError(Errc::failed, "failed", e.what());
    } catch (...) {
      return MakeError(Errc::failed, "failed", "unexpected failure");
    }
  } catch (...) {
    // Building the Error itself ran out of memory.
    Error e;
    e.code = make_error_code(Errc::out_of_memory);
    return e;
  }
}

}  // namespace ebom
