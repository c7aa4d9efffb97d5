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
