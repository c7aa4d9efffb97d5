#pragma once
// Puts the empty site database into place: copies the template db/NONAME.MDB
// of the program folder over db/db.mdb. Plain C++ and POSIX only: the
// installer links nothing of the program.
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace dbinstall {

// Exit statuses of the installer.
enum Status : int {
  kInstalled = 0,   // db/db.mdb is now a copy of the template
  kFailed = 1,      // nothing changed: template missing or the copy failed
  kInvalidRun = 2,  // wrong command line: nothing done
};

// The program folder: KARV_HOME when set, else the running executable's folder.
std::filesystem::path ProgramFolder();

// Copies folder/db/NONAME.MDB over folder/db/db.mdb through a temporary file
// in the same folder that is renamed over the target only once it is complete,
// so a failure leaves the old database as it was. The new file gets mode 0600
// (it will hold DVR passwords) and, when run as root, the owner of the old
// database (else of the db folder). The old database's SQLite side files
// (-wal, -shm, -journal) are removed right before the rename. Returns
// kInstalled or kFailed, writing the reason of a failure to err.
int InstallDatabase(const std::filesystem::path& folder, std::ostream& err);

// The whole program: args are the command-line arguments without the program
// name; exactly one, "COMMIT", installs.
int Run(const std::vector<std::string>& args, const std::filesystem::path& folder, std::ostream& err);

}  // namespace dbinstall
