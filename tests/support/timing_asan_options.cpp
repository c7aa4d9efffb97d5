// Linked only into the tests that judge timing (tests/CMakeLists.txt lists
// them): AddressSanitizer's quarantine at 32 MB, not its default 256.
// Freed memory waits in the quarantine so that a use after the free is
// caught; each time it is full, the thread that frees next recycles a tenth
// of it, and 25 MB at a time (unmapped, with a TLB flush on every processor)
// held a play thread for half a second on a busy machine: a stall of the
// sanitizer's that a timing judge would take for the program's. The other
// tests keep the default, which catches a use after free longer after the
// free. Options given in ASAN_OPTIONS still win over these.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "quarantine_size_mb=32";
}
