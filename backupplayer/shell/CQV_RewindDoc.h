#pragma once
// The player's document: it holds no data (the open recording belongs to the
// view's video window); it only names the window: the recording that plays,
// or "Untitled" while none does.
#include <QFileInfo>
#include <QString>

class CQV_RewindDoc {
 public:
  void SetPathName(const QString& path) { m_strPath = path; }
  QString GetTitle() const {
    return m_strPath.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(m_strPath).fileName();
  }

 private:
  QString m_strPath;
};
