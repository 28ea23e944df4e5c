// Under AddressSanitizer: Open CASCADE fills process-wide tables once (the
// translators' parameters and editors, the presentation drivers) and never
// frees them. Its libraries keep no frame pointers, so the stacks are
// unwound the slow way here, and the suppressions name only those
// initialisers: a document or shape that the program forgets still
// shows as a leak.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "fast_unwind_on_malloc=0";
}

// Quiet about what was left out: standard error is part of the output.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_options() { return "print_suppressions=0"; }

extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:STEPControl_Controller::Init\n"
         "leak:IGESControl_Controller::Init\n"
         "leak:XSControl_Controller::\n"
         "leak:Interface_Static::\n"
         "leak:IFSelect_Editor::IFSelect_Editor\n"
         "leak:GeomToStep_MakeDirection::GeomToStep_MakeDirection\n"
         "leak:TPrsStd_DriverTable::Get\n";
}
#endif
