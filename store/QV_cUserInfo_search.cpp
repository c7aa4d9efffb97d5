// The search connection after its log-in: answers to the search tab's
// queries, and the playback, second by second: the channel table, one block
// per enabled channel in channel order (its frames go straight to the
// channel's playback window), the windows' delay, then the next second.
// Every request the DVR answers is owed its reply by a deadline from the
// request; one that is overdue, or a line the DVR could not take whole (the
// connection was cut), ends the search connection (GiveUpSearch).
#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>

#include "QV_cUserDB.h"
#include "QV_cUserInfo.h"
#include "protocol/dvr_commands.h"
#include "protocol/frame_record.h"
#include "qv_messages.h"
#include "site_socket.h"

// ---- playback control (user-interface thread; the search thread for a
// playback that waited for the log-in) ------------------------------------------

void QV_cUserInfo::StartPlayBack() {
  if (m_nStartHour < 0) return;
  std::time_t start;
  {
    std::lock_guard lock(m_cs);
    m_stPlayTime.wHour = m_nStartHour;
    m_stPlayTime.wMinute = m_nStartMinute;
    m_stPlayTime.wSecond = m_nStartSecond;
    m_stPlayTime.wMilliseconds = 0;
    std::tm local{};
    local.tm_year = m_stPlayTime.wYear - 1900;
    local.tm_mon = m_stPlayTime.wMonth - 1;
    local.tm_mday = m_stPlayTime.wDay;
    local.tm_hour = m_stPlayTime.wHour;
    local.tm_min = m_stPlayTime.wMinute;
    local.tm_sec = m_stPlayTime.wSecond;
    local.tm_isdst = -1;  // the system decides on daylight saving
    start = m_tPlayStart = std::mktime(&local);
  }
  // The DVR takes "pback -S" only on a logged-in search connection. The
  // request is left pending first: the search thread sets the logged-in flag
  // before it empties the pending one, so exactly one side starts it.
  m_bPendingPlay = 1;
  if (!m_bSearchLoggedIn || !m_bPendingPlay.exchange(0)) return;
  const auto command = dvrproto::PlaybackStartCommand(GetVideoCh(kPlaybackSel), start);
  if (!command) return;  // a time the DVR cannot be asked for
  m_bFirstData = 1;
  m_bPlayData = 0;
  m_bBlockAsked = false;
  m_tRecordedSecond = std::int64_t(start) - 1;  // the first channel table is the start's second
  m_bPlayBack = 1;
  // The grid view makes the playback windows during this call.
  Broadcast(2, UM_ADD_DVR_WINDOWS, WPARAM(m_nID + kPlaybackSel), AsLParam(this));
  SendOnSearch(*command);
}

void QV_cUserInfo::StopPlayBack() { EndPlayBack("Successful stop search"); }

void QV_cUserInfo::EndPlayBack(const char* stopped) {
  m_bPlayData = 0;
  m_bPlayBack = 0;
  RestoreEndedChannels();
  WakeSendNext();
  // The slots are emptied (a hand-over under way has ended) before the
  // broadcast that removes the windows.
  ClearSearchWindows();
  Broadcast(2, UM_PLAYBACK_STOPPED, AsWParam(this), 0);
  Broadcast(2, UM_BUSY_END, 0, 0);
  if (stopped) StatusText(2, stopped);
}

void QV_cUserInfo::EndPlaybackChannel(int ch) {
  // Under the lock with the stop's restore: a channel is never left off by
  // an end that crosses the stop.
  std::lock_guard lock(m_cs);
  if (!m_bPlayBack) return;
  m_nEndedChannels |= std::uint32_t(1) << ch;
  m_bSearch[ch] = 0;
}

void QV_cUserInfo::RestoreEndedChannels() {
  std::lock_guard lock(m_cs);
  for (int ch = 0; ch < kMaxChannel; ++ch)
    if (m_nEndedChannels & (std::uint32_t(1) << ch)) m_bSearch[ch] = 1;
  m_nEndedChannels = 0;
}

void QV_cUserInfo::WakeSendNext() {
  { std::lock_guard lock(m_csSendNext); }
  m_cvSendNext.notify_all();
}

bool QV_cUserInfo::SendOnSearch(std::string_view line) {
  // Noted before it goes out: the answer may be read before Send returns. A
  // line that does not go out whole ends the connection, and what it is owed with it.
  if (const auto answer = dvrproto::AnswerTo(line)) m_Replies[2].Expect(*answer);
  return m_Socket[2].Send(line);
}

// ---- user-interface thread: a search connection given up ---------------------------

void QV_cUserInfo::EndFailedSearch(std::uint64_t worker) {
  SiteConnection& conn = m_Socket[2];
  if (conn.Generation() != worker || !conn.IsShareCounted()) return;
  const bool playback = m_bPlayBack != 0;
  CloseSearchTelling(nullptr);  // the failure is told, not a stop
  if (playback) {
    QV_cUserDB::PostToMainWnd(UM_PLAYBACK_FAILED, AsWParam(this), 0);
  } else {
    StatusText(-1, "Connection Error");
  }
}

// ---- search thread -------------------------------------------------------------

namespace {

// How often the search thread, while nothing is owed, looks whether a
// request has been sent meanwhile: its deadline then holds the wait.
constexpr auto kSearchIdleCheck = std::chrono::milliseconds(200);

}  // namespace

bool QV_cUserInfo::AwaitSearchReply(int fd) {
  for (;;) {
    const auto due = m_Replies[2].Next().deadline;
    if (sitesocket::WaitReadable(fd, std::min(due, sitesocket::Clock::now() + kSearchIdleCheck))) return true;
    if (m_Replies[2].Next().deadline <= sitesocket::Clock::now()) return false;
  }
}

void QV_cUserInfo::GiveUpSearch() {
  SiteConnection& conn = m_Socket[2];
  if (conn.IsClosing()) return;  // closed by the user-interface thread meanwhile
  m_Replies[2].Stop();
  conn.BeginClose();
  conn.PostWhileAlive([this, worker = conn.Generation()] { EndFailedSearch(worker); });
}

void QV_cUserInfo::ReceiveSearch() {
  m_nPending = -1;
  m_bFirstData = 1;
  const int fd = m_Socket[2].Fd();
  constexpr std::size_t kHead = dvrproto::kReplyHeaderSize;
  for (;;) {
    if (!AwaitSearchReply(fd)) return GiveUpSearch();
    // The reply has begun: it must be whole by its deadline, however it trickles in.
    m_Replies[2].ReplyBegun();
    const auto due = m_Replies[2].Next().deadline;
    const auto readWhole = [&](std::uint8_t* dst, std::size_t n) {
      if (sitesocket::RecvExact(fd, dst, n, due)) return true;
      if (sitesocket::Clock::now() >= due || m_Socket[2].WasCut()) GiveUpSearch();
      return false;
    };
    if (m_pSearchBuf.size() < kHead) m_pSearchBuf.resize(kHead);
    if (!readWhole(m_pSearchBuf.data(), kHead)) return;
    // A length over the reply cap means the stream cannot be trusted: the
    // connection ends.
    const auto header = dvrproto::ParseReplyHeader(std::span(m_pSearchBuf).first(kHead));
    if (!header) return;
    const std::size_t length = header->payloadLength;
    if (length > 0) {
      if (m_pSearchBuf.size() < kHead + length) m_pSearchBuf.resize(kHead + length);
      if (!readWhole(m_pSearchBuf.data() + kHead, length)) return;
    }
    m_Replies[2].Answered(header->AnswerCode());
    if (header->BlockChannel()) m_bBlockAsked = false;  // the DVR answers in order
    if (length == 0) {
      // An empty block: that channel of the running playback has no more
      // data. One that comes before the playback's channel table, or with
      // none running, answers a request of a playback that has stopped.
      const bool current = m_bPlayBack && !m_bFirstData;
      if (const auto ch = header->BlockChannel(); ch && current) {
        const int next = GetNextChID(*ch + 1);
        if (next >= 0) {
          RequestBlock(next);
          EndPlaybackChannel(*ch);
          Broadcast(2, UM_ADD_DVR_WINDOWS, 0, 0);
          Broadcast(2, UM_PLAYBACK_CHANNEL_DONE, AsWParam(&m_pSearchWnd[*ch]), 0);
        }
      }
      continue;
    }
    if (header->IsIgnored()) continue;
    const auto reply = std::span(m_pSearchBuf).first(kHead + length);
    if (m_bPlayBack) {
      // The DVR answers "pback -S" with the channel table first: what comes
      // before it answers what was asked before this playback.
      if (m_bFirstData && !header->IsChannelTable()) continue;
      if (m_bFirstData.exchange(0)) {
        m_bPlayData = 1;
        QV_cUserDB::PostToMainWnd(UM_PLAYBACK_DATA_STARTED, AsWParam(this), 0);
        StatusText(2, "Start search data");
      }
      ReceiveSearch(reply);
    } else {
      // The search tab copies what it needs during the call.
      const QV_sSearchReply answer{this, std::uint32_t(length), reply.data()};
      Broadcast(2, UM_SEARCH_REPLY, WPARAM(length), AsLParam(&answer));
    }
  }
}

void QV_cUserInfo::ReceiveSearch(std::span<const std::uint8_t> reply) {
  const auto header = dvrproto::ParseReplyHeader(reply);
  if (!header || reply.size() < dvrproto::kReplyHeaderSize + header->payloadLength) return;
  const auto payload = reply.subspan(dvrproto::kReplyHeaderSize, header->payloadLength);
  if (header->IsChannelTable()) return OnChannelTable(payload);
  if (const auto ch = header->BlockChannel()) OnBlock(*ch, payload);
}

void QV_cUserInfo::RequestBlock(int ch) {
  m_bBlockAsked = true;
  SendOnSearch(dvrproto::PlaybackBlockCommand(ch));
}

void QV_cUserInfo::OnChannelTable(std::span<const std::uint8_t> payload) {
  auto table = dvrproto::ParseChannelTable(payload, GetLimitCh());
  if (!table) return;  // not this site's channel count
  m_pChannelGop = std::move(*table);
  for (const QV_SCHANNEL_INFO& entry : m_pChannelGop) {
    m_nResolution = entry.resolution;
    m_nPal = entry.pal;
  }
  // A table while a block is asked for: a stopped playback's last answer was
  // taken as this one's first, and this is this one's own. The sweep it
  // started goes on; a second one would ask for every second twice.
  if (m_bBlockAsked) return;
  ++m_tRecordedSecond;
  if (const int first = GetNextChID(0); first >= 0) RequestBlock(first);
}

void QV_cUserInfo::OnBlock(int ch, std::span<const std::uint8_t> payload) {
  if (ch >= int(m_pChannelGop.size())) return;  // no channel table, or not one of its channels
  const QV_SCHANNEL_INFO info = m_pChannelGop[std::size_t(ch)];
  if (m_SearchSinks.Has(ch)) {
    // Rate codes without a defined rate: every whole frame of the block.
    const int count = dvrproto::FramesPerBlock(info.rateCode, info.IsPal()).value_or(INT_MAX);
    auto rest = payload;
    for (int i = 0; i < count; ++i) {
      const auto frame = dvrproto::NextBlockFrame(rest);
      if (!frame || QV_cUserDB::IsClosing()) break;
      GopPtr gop = dvrproto::MakePlaybackGop(*frame, info.rateCode, info.IsPal() ? 1 : 0, info.resolution);
      if (gop) gop->recorded = m_tRecordedSecond;
      m_SearchSinks.Deliver(ch, std::move(gop));
      rest = rest.subspan(frame->bytes.size());
    }
  }
  if (ch == GetMaxChID()) {
    // Without a window to ask, the next second is asked for at once.
    m_nDelay = m_SearchSinks.AskDelay(ch).value_or(0);
    proc_SendNext(this);
  } else if (const int next = GetNextChID(ch + 1); next >= 0) {
    RequestBlock(next);
  }
}

void QV_cUserInfo::proc_SendNext(QV_cUserInfo* site) {
  SiteConnection& conn = site->m_Socket[2];
  {
    std::unique_lock lock(site->m_csSendNext);
    site->m_cvSendNext.wait_for(lock, std::chrono::milliseconds(std::max(0, int(site->m_nDelay))),
                                [&] { return !site->m_bPlayData || conn.IsClosing(); });
  }
  if (site->m_bPlayData && !conn.IsClosing()) site->SendOnSearch(dvrproto::PlaybackNextCommand());
}
