/*
 * Builds the update report in memory from the list's version and file entries, then writes it to
 * the set path in a single write, replacing any older report.
 */
#include "QV_cUpdateInfo.h"

#include <QFile>

#include "QV_cUpdateList.h"

namespace {

// The report's line for the k-th file (counting from 1); the text is part of
// the report's format.
QByteArray FileLine(int number, const QString& name) {
  return QString::asprintf(" %02d : ", number).toUtf8() + name.toUtf8() + QByteArray("   파일이  설치(갱신)  되었습니다.\r\n\r\n");
}

}  // namespace

int QV_cUpdateInfo::WriteContent(const QV_cUpdateList* list) {
  if (!list || !m_strPath) return 1;

  QByteArray report = "KARV\r\nVersion Info : " + list->GetValue("CurrentVersion").toUtf8() + "\r\n\r\n\r\n";
  const QString listName = list->GetValue("ListName");
  // GetCount includes the four header keys; file keys count from 0, report lines from 1.
  for (int k = 0; k < list->GetCount() - QV_cUpdateList::kHeaderKeys; ++k) {
    report += FileLine(k + 1, list->GetValue(QV_cUpdateList::FileKey(listName, k)));
  }

  QFile file(*m_strPath);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  if (file.write(report) != report.size()) return 1;
  file.close();
  // Close flushes the file, so a late write failure still returns 1.
  return file.error() == QFileDevice::NoError ? 0 : 1;
}
