// The database installer: QV_DatabaseInstall COMMIT puts the empty site
// database into place in the program folder.
#include <iostream>
#include <string>
#include <vector>

#include "database_install.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return dbinstall::Run(args, dbinstall::ProgramFolder(), std::cerr);
}
