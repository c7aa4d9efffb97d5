// The report connection after its log-in: the camera information once, then
// event report records until the connection ends.
#include <algorithm>
#include <array>

#include "QV_cMultiLanguage.h"
#include "QV_cUserDB.h"
#include "QV_cUserInfo.h"
#include "site_socket.h"

bool QV_cUserInfo::ReceiveCameraInfo() {
  const int fd = m_Socket[0].Fd();
  const sitesocket::Deadline deadline = m_Replies[0].Next().deadline;
  std::array<std::uint8_t, dvrproto::kReplyHeaderSize> head;
  if (!sitesocket::RecvExact(fd, head.data(), head.size(), deadline)) return false;
  // A length over the reply cap means the stream cannot be trusted: the
  // connection ends.
  const auto header = dvrproto::ParseReplyHeader(head);
  if (!header) return false;
  const std::uint32_t length = header->payloadLength;
  if (std::uint64_t(length) + head.size() > dvrproto::kCameraInfoErrorTotal)
    QV_cUserDB::ShowNotice(QV_cMultiLanguage::GetTrans(QStringLiteral("Error")));

  // The cameras are the payload's first bytes; the rest is read and dropped.
  std::array<std::uint8_t, dvrproto::kCameraInfoSize> payload{};
  const std::size_t kept = std::min<std::size_t>(length, payload.size());
  if (!sitesocket::RecvExact(fd, payload.data(), kept, deadline) || !sitesocket::Discard(fd, length - kept, deadline))
    return false;
  m_Replies[0].Answered(kCameraInfoReply);
  const dvrproto::CameraInfoTable cameras = dvrproto::ParseCameraInfo(std::span(payload).first(kept));
  QV_cUserDB::cs_EnterCamera();
  m_CameraInfo = cameras;
  QV_cUserDB::cs_LeaveCamera();
  m_nPtzCh = 0;
  return true;
}

void QV_cUserInfo::ReceiveReport() {
  const int fd = m_Socket[0].Fd();
  const std::size_t size = dvrproto::ReportRecordSize(m_strKind.toStdString());
  std::array<std::uint8_t, dvrproto::kReportSize16> record;
  while (sitesocket::RecvExact(fd, record.data(), size)) {
    const auto report = dvrproto::ParseReport(std::span(record).first(size));
    if (report && m_pUserDB) m_pUserDB->OnReceiveReport(this, &*report, TokenOf(0));
  }
}
