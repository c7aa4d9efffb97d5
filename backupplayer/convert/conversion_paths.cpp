/*
 * Derives a conversion's target names from its source and decides which paths may be opened or
 * renamed onto, using std::filesystem status checks that report errors through error codes instead
 * of throwing.
 */
#include "convert/conversion_paths.h"

#include "program_folder.h"

#include <QDir>
#include <QFileDialog>
#include <system_error>

namespace convert {

namespace {

const QString kRecordingExtension = QStringLiteral(".264");
const QString kAviExtension = QStringLiteral(".avi");
const char* const kRecordingFilter = "264 Files (*.264)";
const char* const kNotRegular = "not a regular file";

QString WithoutRecordingExtension(const QString& path) {
  // The match ignores case: "CAM.264" becomes "CAM", while "cam.mp4" is kept whole.
  if (path.endsWith(kRecordingExtension, Qt::CaseInsensitive)) return path.chopped(kRecordingExtension.size());
  return path;
}

}  // namespace

QString DefaultTarget(const QString& source) { return WithoutRecordingExtension(source) + kAviExtension; }

QString TargetInFolder(const QString& folder, const QString& sourceFileName) {
  return QDir(folder).filePath(WithoutRecordingExtension(sourceFileName) + kAviExtension);
}

// The suffix is appended to the whole name, so "/out/a.avi" is written as "/out/a.avi.converting".
std::filesystem::path WorkFile(const std::filesystem::path& target) { return target.string() + ".converting"; }

bool WritesInPlace(const std::filesystem::path& target) {
  std::error_code ec;
  const auto type = std::filesystem::status(target, ec).type();
  // A status error, a missing target or a regular file all mean writing to the work file and
  // renaming it afterwards.
  return !ec && type != std::filesystem::file_type::regular && type != std::filesystem::file_type::not_found;
}

void RemoveWorkFile(const std::filesystem::path& target) {
  const std::filesystem::path work = WorkFile(target);
  std::error_code ignored;
  // symlink_status keeps a link under the work file's name from being followed, and such a link is
  // left in place.
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(work, ignored)))
    std::filesystem::remove(work, ignored);
}

std::filesystem::path NotesFolder() { return program_folder::File("CFG/Converting"); }

QString ChooseRecording(QWidget* parent) {
  return QFileDialog::getOpenFileName(parent, QString(), QString(), QString::fromLatin1(kRecordingFilter));
}

std::string SourceTypeProblem(const std::filesystem::path& source) {
  std::error_code ec;
  const auto type = std::filesystem::status(source, ec).type();
  if (ec || type == std::filesystem::file_type::regular || type == std::filesystem::file_type::directory)
    return {};
  return kNotRegular;
}

std::string TargetTypeProblem(const std::filesystem::path& target) {
  std::error_code ec;
  const auto type = std::filesystem::status(target, ec).type();
  // A missing target or a status error passes; only FIFOs and sockets are refused.
  if (!ec && (type == std::filesystem::file_type::fifo || type == std::filesystem::file_type::socket))
    return kNotRegular;
  return {};
}

}  // namespace convert
