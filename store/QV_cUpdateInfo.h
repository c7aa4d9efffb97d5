#pragma once
// Writes the report of an installed update: the update's version and one line
// per installed file, in the form the update tool has always produced.
#include <QString>
#include <optional>

class QV_cUpdateList;

class QV_cUpdateInfo {
 public:
  QV_cUpdateInfo() = default;

  void SetFileName(const QString& path) { m_strPath = path; }

  // Writes the report of list anew. 1 when list is null, no path is set or
  // the file cannot be written; 0 when written.
  int WriteContent(const QV_cUpdateList* list);

 private:
  std::optional<QString> m_strPath;
};
