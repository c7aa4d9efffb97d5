/*
 * Builds dump records and appends them to a file that is opened on the first write and stays open
 * until closeFile. raiseRecv drops the packet header before writeFile builds each record.
 */
#include "QV_cDummyData.h"

#include <ctime>

#include "QV_cUtil.h"
#include "qv_messages.h"
#include "ui_thread.h"

namespace {

constexpr int kMaxLength = 9999999;  // the most digits the length field holds

QByteArray StampField() {
  QByteArray field(QV_cDummyData::kStampSize, '\0');
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // strftime gets kStampSize - 1 bytes, so the line feed always fits at index n. The 20-character
  // stamp puts it at index 20, which leaves one zero byte.
  const std::size_t n = std::strftime(field.data(), QV_cDummyData::kStampSize - 1, "%Y.%m.%d  %H:%M:%S", &local);
  field[qsizetype(n)] = '\n';
  return field;
}

QByteArray LengthField(int len) {
  QByteArray field(QV_cDummyData::kLengthSize, '\0');
  // The length is padded to at least five digits: len 42 gives "00042\n". The largest length,
  // 9999999, takes exactly eight bytes and fills the field.
  const QByteArray text = QByteArray::number(len).rightJustified(5, '0') + '\n';
  field.replace(0, text.size(), text);
  return field;
}

}  // namespace

void QV_cDummyData::writeFile(const char* data, int len, int flag) {
  if (len < 0 || len > kMaxLength || (len > 0 && !data)) return;
  if (!m_pFile) {
    auto file = std::make_unique<QFile>(QV_cUtil::GetCurrPath(1) + "backup/BAK.bak");
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) return;
    m_pFile = std::move(file);
  }
  QByteArray record;
  if (flag == 0) record += StampField();
  record += LengthField(len);
  if (len > 0) record.append(data, len);
  record += '\n';
  m_pFile->write(record);
  m_pFile->flush();  // the dump is read while the program runs
}

void QV_cDummyData::raiseRecv(const char* buffer, int len, int flag) {
  if (!buffer || len < kHeaderSize) return;
  writeFile(buffer + kHeaderSize, len - kHeaderSize, flag);
}

void QV_cDummyData::Delete() {
  if (m_pOwner) PostTo(m_pOwner, UM_DUMMY_DELETE, 0, 0);
}
