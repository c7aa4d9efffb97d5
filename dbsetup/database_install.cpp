#include "database_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <system_error>

namespace dbinstall {
namespace {

constexpr const char* kTemplateName = "NONAME.MDB";
constexpr const char* kDatabaseName = "db.mdb";
constexpr std::size_t kBlockSize = 4096;

// Closes a descriptor when the copy leaves early.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Returns false when closing reports an error (a delayed write failure).
  bool Close() {
    if (fd_ < 0) return true;
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0;
  }

 private:
  int fd_;
};

// Removes the temporary file unless the copy was renamed into place.
class TempFile {
 public:
  explicit TempFile(std::string path) : path_(std::move(path)) {}
  ~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }
  void Keep() { path_.clear(); }

 private:
  std::string path_;
};

std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

void Fail(std::ostream& err, const std::string& what, const std::filesystem::path& path, int errnum) {
  err << "Database not installed: " << what << ' ' << path.string() << ": " << ErrnoText(errnum) << '\n';
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

// Copies in blocks until the end of the source; errno tells a failure.
enum class CopyError { kNone, kRead, kWrite };
CopyError CopyBlocks(int from, int to) {
  char block[kBlockSize];
  for (;;) {
    const ssize_t n = ::read(from, block, sizeof block);
    if (n == 0) return CopyError::kNone;
    if (n < 0) {
      if (errno == EINTR) continue;
      return CopyError::kRead;
    }
    if (!WriteAll(to, block, std::size_t(n))) return CopyError::kWrite;
  }
}

// An installer run as root would leave a root-only database the operator's
// program cannot open: the new file takes the owner of the database it
// replaces, or of the db folder when there is none yet.
bool TakeOwnerOfOldDatabase(int fd, const std::filesystem::path& target, const std::filesystem::path& folder,
                            std::ostream& err) {
  if (::geteuid() != 0) return true;
  struct stat owner {};
  const bool haveTarget = ::lstat(target.c_str(), &owner) == 0;
  if (!haveTarget && ::stat(folder.c_str(), &owner) != 0) {
    Fail(err, "cannot read the owner of", folder, errno);
    return false;
  }
  if (::fchown(fd, owner.st_uid, owner.st_gid) != 0) {
    Fail(err, "cannot hand the new database to the owner of", haveTarget ? target : folder, errno);
    return false;
  }
  return true;
}

// SQLite keeps committed pages in db.mdb-wal until a checkpoint and replays
// them into whatever db.mdb it finds next to them, so the old database's
// side files must go with it or its rows come back into the fresh copy.
bool RemoveSideFiles(const std::filesystem::path& target, std::ostream& err) {
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    std::filesystem::path side = target;
    side += suffix;
    if (::unlink(side.c_str()) != 0 && errno != ENOENT) {
      Fail(err, "cannot remove", side, errno);
      return false;
    }
  }
  return true;
}

// Makes the rename itself durable; a failure here no longer endangers the data.
void SyncFolder(const std::filesystem::path& folder) {
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.ok()) ::fsync(dir.get());
}

}  // namespace

std::filesystem::path ProgramFolder() {
  if (const char* home = std::getenv("KARV_HOME"); home && *home) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(home, ec);
    return ec ? std::filesystem::path(home) : absolute;
  }
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path(ec) : exe.parent_path();
}

int InstallDatabase(const std::filesystem::path& folder, std::ostream& err) {
  const std::filesystem::path dbFolder = folder / "db";
  const std::filesystem::path source = dbFolder / kTemplateName;
  const std::filesystem::path target = dbFolder / kDatabaseName;

  Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.ok()) {
    err << "You need Install DB: Install DB (" << source.string() << ": " << ErrnoText(errno) << ")\n";
    return kFailed;
  }

  // mkstemp creates the file exclusively and with mode 0600.
  std::string pattern = (dbFolder / (std::string(kDatabaseName) + ".tmp-XXXXXX")).string();
  Fd out(::mkstemp(pattern.data()));
  if (!out.ok()) {
    Fail(err, "cannot create a file in", dbFolder, errno);
    return kFailed;
  }
  TempFile temp(pattern);

  switch (CopyBlocks(in.get(), out.get())) {
    case CopyError::kRead:
      Fail(err, "cannot read", source, errno);
      return kFailed;
    case CopyError::kWrite:
      Fail(err, "cannot write", temp.path(), errno);
      return kFailed;
    case CopyError::kNone:
      break;
  }
  if (!TakeOwnerOfOldDatabase(out.get(), target, dbFolder, err)) return kFailed;
  if (::fsync(out.get()) != 0 || !out.Close()) {
    Fail(err, "cannot write", temp.path(), errno);
    return kFailed;
  }
  if (!RemoveSideFiles(target, err)) return kFailed;
  if (::rename(temp.path().c_str(), target.c_str()) != 0) {
    Fail(err, "cannot replace", target, errno);
    return kFailed;
  }
  temp.Keep();
  SyncFolder(dbFolder);
  return kInstalled;
}

int Run(const std::vector<std::string>& args, const std::filesystem::path& folder, std::ostream& err) {
  if (args.size() != 1) {
    err << "Invalid Run: Kill This Program\n";
    return kInvalidRun;
  }
  if (args.front() != "COMMIT") {
    err << "Invalid Run: the argument must be COMMIT; nothing installed\n";
    return kInvalidRun;
  }
  return InstallDatabase(folder, err);
}

}  // namespace dbinstall
