// The windowed client. Its main window comes with the application shell; until
// then the program reports where its program folder is and what it holds.
#include <cstdio>
#include <filesystem>

#include "program_folder.h"

int main() {
  const auto root = program_folder::Root();
  std::printf("KARV program folder: %s\n", root.c_str());
  for (const char* entry : {"db", "CFG", "Icon", "Data-nocam.264", "QV_Rewind", "QV_DatabaseInstall"}) {
    std::printf("  %-20s %s\n", entry, std::filesystem::exists(root / entry) ? "present" : "missing");
  }
  std::printf("The main window is not built yet; the backup player QV_Rewind and the\n"
              "database installer QV_DatabaseInstall run from this folder.\n");
  return 0;
}
