#include "convert/conversion_paths.h"

#include <QDir>

namespace convert {

namespace {

const QString kRecordingExtension = QStringLiteral(".264");
const QString kAviExtension = QStringLiteral(".avi");

QString WithoutRecordingExtension(const QString& path) {
  if (path.endsWith(kRecordingExtension, Qt::CaseInsensitive)) return path.chopped(kRecordingExtension.size());
  return path;
}

}  // namespace

QString DefaultTarget(const QString& source) { return WithoutRecordingExtension(source) + kAviExtension; }

QString TargetInFolder(const QString& folder, const QString& sourceFileName) {
  return QDir(folder).filePath(WithoutRecordingExtension(sourceFileName) + kAviExtension);
}

}  // namespace convert
