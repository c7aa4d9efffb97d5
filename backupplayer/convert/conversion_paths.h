#pragma once
// Where a converted recording goes: next to the source by default, or into a
// folder the operator picks, named after the source.
#include <QString>

namespace convert {

// The source's path with its ".264" replaced by ".avi" (a name without that
// extension keeps it and gets ".avi" added, so the target is never the source).
QString DefaultTarget(const QString& source);

// folder/<source file name without ".264">.avi
QString TargetInFolder(const QString& folder, const QString& sourceFileName);

}  // namespace convert
