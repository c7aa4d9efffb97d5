#pragma once
// A debugging dump of received packets: records appended to backup/BAK.bak of
// the program folder, each an optional time stamp, the length and the bytes.
#include <QFile>
#include <memory>

class MessageWindow;

class QV_cDummyData {
 public:
  explicit QV_cDummyData(MessageWindow* owner = nullptr) : m_pOwner(owner) {}

  // Appends one record of len bytes; with flag 0 it starts with a time stamp.
  // Nothing is written when the file cannot be opened or len does not fit
  // the record's length field (0 to 9999999).
  void writeFile(const char* data, int len, int flag);
  // Dumps a packet of len bytes without its 8-byte header.
  void raiseRecv(const char* buffer, int len, int flag);
  void closeFile() { m_pFile.reset(); }
  // Posts UM_DUMMY_DELETE to the owner window, if any.
  void Delete();

  static constexpr int kStampSize = 22;   // "YYYY.MM.DD  hh:mm:ss", a line feed, zeros
  static constexpr int kLengthSize = 8;   // "%05d", a line feed, zeros
  static constexpr int kHeaderSize = 8;   // the packet header raiseRecv leaves out

 private:
  MessageWindow* m_pOwner;
  std::unique_ptr<QFile> m_pFile;  // open from the first record on
};
