#pragma once
// Where a converted recording goes: next to the source by default, or into a
// folder the operator picks, named after the source; and where it is written
// until it is whole.
#include <QString>
#include <filesystem>
#include <string>

class QWidget;

namespace convert {

// The source's path with its ".264" replaced by ".avi" (a name without that
// extension keeps it and gets ".avi" added, so the target is never the source).
QString DefaultTarget(const QString& source);

// folder/<source file name without ".264">.avi
QString TargetInFolder(const QString& folder, const QString& sourceFileName);

// The open-file dialog for a .264 recording; empty when cancelled.
QString ChooseRecording(QWidget* parent);

// Where a conversion into target writes until its AVI is whole: beside the
// target, "<target>.converting". It takes the target's name only then.
std::filesystem::path WorkFile(const std::filesystem::path& target);
// Whether a conversion writes straight into target: a target that exists as
// anything but a regular file (a device such as /dev/null), onto which no
// file may be renamed.
bool WritesInPlace(const std::filesystem::path& target);
// Removes WorkFile(target) when it is a regular file.
void RemoveWorkFile(const std::filesystem::path& target);
// Where the player notes its conversions under way: CFG/Converting of the
// program folder (see unfinished_conversions.h).
std::filesystem::path NotesFolder();

// "not a regular file" for a source that exists as anything but a regular
// file or a folder: opening a FIFO blocks until a writer comes, and a device
// may never end. Empty otherwise; open() reports a missing file or a folder.
std::string SourceTypeProblem(const std::filesystem::path& source);
// "not a regular file" for a target that is a FIFO or a socket, whose open
// would block or fail obscurely. Devices stay allowed.
std::string TargetTypeProblem(const std::filesystem::path& target);

}  // namespace convert
