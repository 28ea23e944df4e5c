// The C runtime's numeric locale is process-wide. Exports and loads switch it
// to "C" (decimal point ".") while they run and restore it afterwards. When
// several run at once on different threads, the first to enter saves the
// locale in force and switches, and the last to leave restores the saved one,
// so that an overlapping pair can never leave "C" behind or restore a locale
// that another one set.
#pragma once

#include "VEKHostTypes.h"

// Enters the switch; every successful call is matched by one
// VEKLeaveNumericLocale. False (and nothing switched, nothing to leave) when
// the locale in force could not be saved.
VEK_EXPORT bool VEKEnterNumericLocale();
VEK_EXPORT void VEKLeaveNumericLocale();

// Enters for the life of the scope.
class VEK_EXPORT VEKNumericLocaleScope {
 public:
  VEKNumericLocaleScope() : entered_(VEKEnterNumericLocale()) {}
  ~VEKNumericLocaleScope() {
    if (entered_) VEKLeaveNumericLocale();
  }
  VEKNumericLocaleScope(const VEKNumericLocaleScope&) = delete;
  VEKNumericLocaleScope& operator=(const VEKNumericLocaleScope&) = delete;

 private:
  bool entered_;
};
