/*
 * Switches the process's numeric locale to "C" while at least one caller needs it, counting
 * callers under a mutex. The first entry saves the current name and the last leave restores it, so
 * each successful enter needs one leave.
 */
#include "VEKNumericLocale.h"

#include <clocale>
#include <mutex>
#include <new>
#include <string>

namespace {

struct SwitchState {
  std::mutex mutex;
  int users = 0;
  std::string saved;
};

SwitchState& State() {
  static SwitchState* state = new SwitchState();  // never destroyed: used until exit
  return *state;
}

}  // namespace

bool VEKEnterNumericLocale() {
  SwitchState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.users == 0) {
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    try {
      // Copied, since a later setlocale call may overwrite the returned string.
      s.saved = current ? current : "C";
    } catch (const std::bad_alloc&) {
      return false;  // could not restore later, so do not switch
    }
    std::setlocale(LC_NUMERIC, "C");
  }
  ++s.users;
  return true;
}

void VEKLeaveNumericLocale() {
  SwitchState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.users == 0) return;
  if (--s.users == 0) std::setlocale(LC_NUMERIC, s.saved.c_str());
}
