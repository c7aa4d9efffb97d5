// The live receive loop: the DVR's framed packets become whole frames, each
// handed straight from this thread to its channel's video window. The
// socket is read through one buffer of tens of KiB, so a run of packets costs
// one system call; packet headers are parsed from it and each payload is
// copied once, into its frame's buffer sized from the descriptor. A frame
// costs two allocations: its record and that buffer.
#include <algorithm>
#include <array>
#include <cerrno>

#include "QV_cUserDB.h"
#include "QV_cUserInfo.h"
#include "protocol/frame_record.h"
#include "qv_messages.h"
#include "site_socket.h"

int QV_cUserInfo::ReceiveData() {
  m_nPending = -1;
  m_pLiveGop.reset();
  m_bLiveClosed = 0;
  // The grid view makes and binds the channels' windows during this call, so
  // the slots are filled before the first frame is read.
  Broadcast(1, UM_ADD_DVR_WINDOWS, WPARAM(m_nID), AsLParam(this));
  m_LiveReader.Start(m_Socket[1].Fd());
  std::array<std::uint8_t, dvrproto::kLiveHeaderSize> head;
  while (m_LiveReader.Read(head.data(), head.size())) {
    m_Socket[1].MarkReceived();
    const QV_SLIVE_HEADER header = *dvrproto::ParseLiveHeader(head);
    if (!header.HasPayload()) continue;
    const std::size_t payload = header.PayloadSize();
    if (!(m_pLiveGop ? ReceiveLive(payload) : SetReceiveLive(payload))) break;
  }
  const int error = errno;
  m_pLiveGop.reset();  // a frame cut off by the end of the connection is not delivered
  m_LiveReader.Stop();
  return error;
}

bool QV_cUserInfo::SetReceiveLive(std::size_t payload) {
  // A first packet must at least hold the frame's descriptor.
  if (payload < dvrproto::kFrameDescSize) return m_LiveReader.Discard(payload);
  std::array<std::uint8_t, dvrproto::kFrameDescSize> descBytes;
  if (!m_LiveReader.Read(descBytes.data(), descBytes.size())) return false;
  const std::size_t rest = payload - descBytes.size();
  const auto desc = dvrproto::ParseFrameDesc(descBytes);
  // Dropped: a channel the site does not have, or a packet longer than its frame.
  if (!desc || desc->channel >= GetLimitCh() || payload > desc->FrameBytes()) return m_LiveReader.Discard(rest);

  GopPtr gop = dvrproto::MakeLiveGop(*desc);
  gop->AllocateData();
  std::copy(descBytes.begin(), descBytes.end(), gop->data.get());
  if (!m_LiveReader.Read(gop->data.get() + descBytes.size(), rest)) return false;
  m_nLiveCh = desc->channel;
  m_nLiveSize = desc->FrameBytes();
  m_nLiveRecv = payload;
  m_pLiveGop = std::move(gop);
  PushData();
  return true;
}

bool QV_cUserInfo::ReceiveLive(std::size_t payload) {
  if (m_nLiveRecv + payload > m_nLiveSize) {
    // More than the descriptor announced: the frame is dropped with the packet.
    m_pLiveGop.reset();
    return m_LiveReader.Discard(payload);
  }
  if (!m_LiveReader.Read(m_pLiveGop->data.get() + m_nLiveRecv, payload)) return false;
  m_nLiveRecv += payload;
  PushData();
  return true;
}

void QV_cUserInfo::PushData() {
  if (!m_pLiveGop || m_nLiveRecv < m_nLiveSize) return;
  GopPtr frame = std::move(m_pLiveGop);  // the next packet starts a new frame
  if (QV_cUserDB::IsClosing()) return;
  m_LiveSinks.Deliver(m_nLiveCh, std::move(frame));  // freed when the channel has no window
}
