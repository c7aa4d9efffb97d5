// Linked only into the tests that judge timing (tests/CMakeLists.txt lists
// them): AddressSanitizer's quarantine at 1 MB, with 64 KB kept per thread,
// not its default 256 MB and 1 MB, and no return of free memory to the
// system.
// Freed memory waits in the quarantine so that a use after the free is
// caught. Each time it is full, the thread that frees next recycles a tenth
// of it (at least its own 64 KB) and returns free pages to the system, with
// a TLB flush on every processor. On a busy machine that work held a play
// thread for 200-600 ms in the middle of a stream, at a 32 MB quarantine: a
// stall of the sanitizer's that a timing judge would take for the program's.
// At 1 MB a recycling handles a thirtieth as much; beside the same load no
// stall of a play thread came from it. The other tests keep the default, which catches a use after free
// longer after the free. Options given in ASAN_OPTIONS still win over these.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "quarantine_size_mb=1:thread_local_quarantine_size_kb=64:allocator_release_to_os_interval_ms=-1";
}
