#pragma once
// The file and folder choosers of the pop-ups' Find buttons. Tests replace
// them, so that no test waits on a modal dialog.
#include <QString>
#include <functional>

class QWidget;

namespace popupchooser {

// Both answer the chosen path, or empty when the operator cancelled.
using Chooser = std::function<QString(QWidget* parent, const QString& start)>;

// Replaces the background-picture and the folder chooser; null restores the
// system's dialogs.
void SetChoosers(Chooser imageFile, Chooser folder);

// A background picture (*.bmp, *.jpg, *.jpeg), starting in start's folder.
QString ChooseImageFile(QWidget* parent, const QString& start);
// A folder, starting at start.
QString ChooseFolder(QWidget* parent, const QString& start);

}  // namespace popupchooser
