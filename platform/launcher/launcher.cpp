// A program's executable: it catches the stop signals, then loads the program
// itself (main.cpp with Qt, FFmpeg and the rest, whose mapping and relocation
// take a good part of a second) from the library beside it and runs it. A
// signal that comes during the load waits in the catcher's pipe for the
// program's close (OrderlyExit) instead of killing the process.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "program_entry.h"
#include "stop_signals.h"

#ifdef __SANITIZE_ADDRESS__
// Loaded here rather than at the start, the program's libraries keep their
// thread-local variables in blocks of the heap. The address sanitizer of
// GCC 12 takes some of those for an old C library's blocks and reads past
// them, which now and then crashes its leak check as the program ends;
// without its watch on them it finds them as heap memory like any other.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

int main(int argc, char** argv) {
  stop_signals::Catch();
  // From this executable's own folder (links followed), as the libraries it
  // names come from ($ORIGIN; not a dlopen path here: under a sanitizer it
  // would name the sanitizer's folder).
  char path[PATH_MAX + sizeof KARV_PROGRAM_LIBRARY];
  const ssize_t length = ::readlink("/proc/self/exe", path, PATH_MAX);
  char* const slash = length > 0 ? static_cast<char*>(::memrchr(path, '/', std::size_t(length))) : nullptr;
  if (!slash) {
    std::perror("/proc/self/exe");
    return 127;
  }
  std::strcpy(slash + 1, KARV_PROGRAM_LIBRARY);
  void* program = ::dlopen(path, RTLD_NOW);
  const auto entry = program ? reinterpret_cast<decltype(&KarvProgramMain)>(::dlsym(program, "KarvProgramMain")) : nullptr;
  if (!entry) {
    std::fprintf(stderr, "%s\n", ::dlerror());
    return 127;
  }
  return entry(argc, argv);
}
