/*
 * Answers the pop-ups' Find buttons with a chosen picture file or folder. It uses the replacement
 * set through SetChoosers when there is one, and Qt's file dialogs otherwise. For the picture
 * dialog, the translated "text|patterns" filter is turned into Qt's filter syntax first.
 */
#include "popup_choosers.h"

#include <QFileDialog>
#include <QFileInfo>

#include "QV_cMultiLanguage.h"

namespace popupchooser {

namespace {

// An empty std::function means no replacement, so the system dialog is used.
Chooser g_imageFile;
Chooser g_folder;

// The translated filter text is written as "text|patterns|text|patterns||";
// the dialog wants "text (patterns separated by blanks)" per line.
QString DialogFilter(const QString& pairs) {
  // SkipEmptyParts drops the empty pieces of the closing "||". The default text becomes the parts
  // "Image Files(*.bmp)", "*.bmp", "Image Files(*.jpg)" and "*.jpg;*.jpeg", and the result is
  // "Image Files (*.bmp);;Image Files (*.jpg *.jpeg)".
  const QStringList parts = pairs.split(u'|', Qt::SkipEmptyParts);
  QStringList filters;
  // A trailing text with no patterns after it is dropped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString text = parts[i];
    const qsizetype bracket = text.indexOf(u'(');
    // A bracket at position 0 leaves the text whole.
    if (bracket > 0) text.truncate(bracket);  // the dialog adds the patterns itself
    QString patterns = parts[i + 1];
    filters << QString("%1 (%2)").arg(text.trimmed(), patterns.replace(u';', u' '));
  }
  return filters.join(";;");
}

}  // namespace

void SetChoosers(Chooser imageFile, Chooser folder) {
  // Passing empty functions restores both system dialogs.
  g_imageFile = std::move(imageFile);
  g_folder = std::move(folder);
}

QString ChooseImageFile(QWidget* parent, const QString& start) {
  if (g_imageFile) return g_imageFile(parent, start);
  const QString filter =
      DialogFilter(QV_cMultiLanguage::GetTrans("Image Files(*.bmp)|*.bmp|Image Files(*.jpg)|*.jpg;*.jpeg||"));
  // The dialog opens in the folder of start, the picture currently stored, rather than on the file
  // itself.
  return QFileDialog::getOpenFileName(parent, QString(), QFileInfo(start).path(), filter);
}

QString ChooseFolder(QWidget* parent, const QString& start) {
  if (g_folder) return g_folder(parent, start);
  return QFileDialog::getExistingDirectory(parent, QV_cMultiLanguage::GetTrans("Select Directory"), start,
                                           QFileDialog::ShowDirsOnly);
}

}  // namespace popupchooser
