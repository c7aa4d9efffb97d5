// Recording folder and status pictures.
#include <QFile>
#include <climits>

#include "QV_cUserDB.h"
#include "QV_cUtil.h"
#include "profile_file.h"
#include "program_folder.h"
#include "store_tr.h"

std::mutex QV_cUserDB::s_saveMutex;
QString QV_cUserDB::g_SaveFilePath;
QImage QV_cUserDB::g_bitMD[2], QV_cUserDB::g_bitVL[2], QV_cUserDB::g_bitAL[2],
    QV_cUserDB::g_bitSE[2], QV_cUserDB::g_bitREC[2];
std::mutex QV_cUserDB::m_csConnect;
std::mutex QV_cUserDB::m_csCamera;

namespace {
const char* const kSaveFile = "CFG/SaveFilePath.ini";
const char* const kSaveSection = "SaveFilePath";
const char* const kSaveKey = "path";

// What a recording adds behind the save folder, in bytes: its folder
// ("Search_YYYYMMDD_HHMM/") and a file name of at most NAME_MAX bytes.
constexpr int kRecordingNamesBytes = 21 + NAME_MAX;
// A save folder within the length limit (at most 4 UTF-8 bytes a character)
// always leaves that room below the system's path limit.
static_assert(QV_cUserDB::kMaxSaveFilePathLength * 4 + kRecordingNamesBytes < PATH_MAX);

QString DefaultSaveFilePath() { return QV_cUtil::GetCurrPath(1) + "Save/"; }

// The save folder the settings file names; empty when it names none, or one
// that no recording could be made in (then the operator is told).
QString ReadSaveFilePath() {
  bool tooLong = false;
  const QString path = profile::Read(program_folder::File(kSaveFile), kSaveSection, kSaveKey, {}, &tooLong);
  if (!tooLong && (path.isEmpty() || QV_cUserDB::FitsSaveFilePath(path))) return path;
  QV_cUserDB::ShowNotice(Tr("The save folder named in CFG/SaveFilePath.ini is too long (at most 245 characters); "
                            "recordings are saved in the default folder:") +
                         "\n" + DefaultSaveFilePath());
  return {};
}

}  // namespace

QString QV_cUserDB::GetCurrPath() { return QV_cUtil::GetCurrPath(1); }

bool QV_cUserDB::FitsSaveFilePath(const QString& path) {
  if (path.size() > kMaxSaveFilePathLength) return false;
  const QByteArray bytes = QFile::encodeName(path);
  for (const QByteArray& name : bytes.split('/')) {
    if (name.size() > NAME_MAX) return false;
  }
  return true;
}

QString QV_cUserDB::GetSaveFilePath() {
  std::lock_guard lock(s_saveMutex);
  if (g_SaveFilePath.isEmpty()) g_SaveFilePath = ReadSaveFilePath();
  if (g_SaveFilePath.isEmpty()) g_SaveFilePath = DefaultSaveFilePath();
  return g_SaveFilePath;
}

void QV_cUserDB::SetSaveFilePath(const QString& path) {
  std::lock_guard lock(s_saveMutex);
  g_SaveFilePath = path;
  profile::Write(program_folder::File(kSaveFile), kSaveSection, kSaveKey, path);
}

void QV_cUserDB::LoadStatusBitmaps() {
  struct Picture {
    QImage* images;
    int number;  // the off picture; the on picture is number + 1
  };
  const Picture pictures[] = {{g_bitMD, 100}, {g_bitVL, 105}, {g_bitAL, 110}, {g_bitSE, 115}, {g_bitREC, 120}};
  for (const Picture& p : pictures) {
    for (int on = 0; on < 2; ++on) {
      const auto file = program_folder::File("Icon") / (std::to_string(p.number + on) + ".bmp");
      p.images[on] = QImage(QString::fromStdString(file.string()));  // stays null when missing
    }
  }
}

const QImage* QV_cUserDB::GetQVBitmap(int type, int on) {
  QImage* table[] = {g_bitMD, g_bitVL, g_bitAL, g_bitSE, g_bitREC};
  if (type < 0 || type > 4) return nullptr;
  return &table[type][on ? 1 : 0];
}
