#pragma once
// Builder of one outgoing packet of the DVR-setting connection: the 32-byte
// header (little-endian: payload size, opcode, second code, result, 20 reserved
// bytes) followed by the payload, laid out back to back for one send.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

class QV_cNetHeader {
 public:
  static constexpr int kHeadSize = 32;
  // The largest payload of the DVR-setting protocol (its biggest
  // configuration block); no packet is larger.
  static constexpr int kMaxPayload = 12748;

  QV_cNetHeader() = default;
  QV_cNetHeader(QV_cNetHeader&&) noexcept = default;
  QV_cNetHeader& operator=(QV_cNetHeader&&) noexcept = default;
  QV_cNetHeader(const QV_cNetHeader&) = delete;  // one owner per packet buffer
  QV_cNetHeader& operator=(const QV_cNetHeader&) = delete;

  // Payload size n; a new packet buffer of 32 + n zero bytes. A size outside
  // 0..kMaxPayload is refused (false) and leaves the packet without a buffer.
  bool SetSize(int n);
  // Opcode: the low 16 bits of code.
  void SetOpCode(int code) { m_nOpCode = std::uint16_t(code & 0xFFFF); }
  // Copies payload-size bytes from data behind the header.
  void SetBuffer(const char* data);
  // Copies text (UTF-8) and its terminating zero behind the header. Refused,
  // leaving the payload as it was, when it does not fit the payload size.
  bool SetBuffer(const QString& text);
  // The whole packet (GetSize() bytes) with the header written in front.
  char* GetBuff();
  int GetHeadSize() const { return kHeadSize; }
  // 32 + the payload size; 0 while there is no buffer.
  int GetSize() const { return int(m_Buffer.size()); }
  void Close() { m_Buffer.clear(); m_Buffer.shrink_to_fit(); }

 private:
  std::uint32_t m_nSize = 0;
  std::uint16_t m_nOpCode = 0;
  std::uint16_t m_nSubCode = 0;
  std::uint32_t m_nResult = 0;
  std::vector<char> m_Buffer;  // empty until SetSize
};
