// Recording folder and status pictures.
#include "QV_cUserDB.h"
#include "QV_cUtil.h"
#include "profile_file.h"
#include "program_folder.h"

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
}  // namespace

QString QV_cUserDB::GetCurrPath() { return QV_cUtil::GetCurrPath(1); }

QString QV_cUserDB::GetSaveFilePath() {
  std::lock_guard lock(s_saveMutex);
  if (g_SaveFilePath.isEmpty()) {
    g_SaveFilePath = profile::Read(program_folder::File(kSaveFile), kSaveSection, kSaveKey);
  }
  if (g_SaveFilePath.isEmpty()) g_SaveFilePath = QV_cUtil::GetCurrPath(1) + "Save/";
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
