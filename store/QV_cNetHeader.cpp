/*
 * Fills one packet buffer. SetSize must come first because it allocates the header and payload,
 * SetBuffer copies the payload, and GetBuff writes the header only when it is called, so the
 * header holds the field values of that moment.
 */
#include "QV_cNetHeader.h"

#include <cstring>

namespace {
void PutLe16(char* p, std::uint16_t v) {
  p[0] = char(v & 0xFF);
  p[1] = char(v >> 8);
}
void PutLe32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xFF);
}
}  // namespace

bool QV_cNetHeader::SetSize(int n) {
  Close();
  m_nSize = 0;
  if (n < 0 || n > kMaxPayload) return false;
  m_nSize = std::uint32_t(n);
  m_Buffer.assign(kHeadSize + std::size_t(m_nSize), 0);
  return true;
}

void QV_cNetHeader::SetBuffer(const char* data) {
  if (m_Buffer.empty() || !data) return;
  std::memcpy(m_Buffer.data() + kHeadSize, data, m_nSize);
}

bool QV_cNetHeader::SetBuffer(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  // The text needs room for its zero byte: with a payload size of 6, "hello" (5 bytes plus 1)
  // fits, but "hello!" does not.
  if (m_Buffer.empty() || std::size_t(bytes.size()) + 1 > m_nSize) return false;
  std::memcpy(m_Buffer.data() + kHeadSize, bytes.constData(), std::size_t(bytes.size()) + 1);
  return true;
}

char* QV_cNetHeader::GetBuff() {
  if (m_Buffer.empty()) return nullptr;
  char* h = m_Buffer.data();
  PutLe32(h, m_nSize);
  PutLe16(h + 4, m_nOpCode);
  PutLe16(h + 6, m_nSubCode);
  PutLe32(h + 8, m_nResult);
  // Bytes 12 to 31 are the reserved part, zeroed on every call.
  std::memset(h + 12, 0, 20);
  return h;
}
