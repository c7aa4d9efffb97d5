#pragma once
// One DVR site of the address book: where the DVR is, how to log in to it,
// which channels are wanted live and in playback and with sound, its status,
// camera information and last reported event masks, and the video windows that
// show its channels. The site database object (QV_cUserDB) creates and owns
// every site, sharing it with workers that walk the site list; the other
// libraries hold plain pointers on the user-interface thread and read and
// write the public members directly.
//
// Members that the connection threads share with the user-interface thread
// are atomics; strings are written on the user-interface thread only.
#include <QString>
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <ctime>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "background_job.h"
#include "cancel_token.h"
#include "frame_sink_slots.h"
#include "protocol/dvr_frames.h"
#include "protocol/dvr_replies.h"
#include "qv_types.h"
#include "reply_deadlines.h"
#include "site_connection.h"
#include "site_socket.h"

class QV_cUserDB;
class MessageWindow;

// The date and time chosen for a playback, field by field (a calendar date in
// local time; 0 while none was chosen).
struct QV_sPlayTime {
  int wYear = 0;
  int wMonth = 0;
  int wDay = 0;
  int wHour = 0;
  int wMinute = 0;
  int wSecond = 0;
  int wMilliseconds = 0;
};

class QV_cUserInfo {
 public:
  static constexpr int kMaxChannel = 16;    // channels of the largest DVR kind
  static constexpr int kPlaybackSel = 128;  // a selector at or above it means the playback flags

  QV_cUserInfo(QV_cUserDB* db, int id);
  ~QV_cUserInfo();
  // A site owns its receive threads and their buffers: it is never copied.
  QV_cUserInfo(const QV_cUserInfo&) = delete;
  QV_cUserInfo& operator=(const QV_cUserInfo&) = delete;

  // ---- accessors ----------------------------------------------------------
  int GetID() const { return m_nID; }
  int GetStatus() const { return m_nStatus; }
  int GetPlayBack() const { return m_bPlayBack; }  // 1 while a playback runs
  int GetLiveSave() const { return m_bLiveSave; }
  int GetSearchSave() const { return m_bSearchSave; }

  // ---- channels -------------------------------------------------------------
  // sel <= 127 chooses the live flags, sel >= 128 the playback flags; only
  // channels below GetLimitCh() count.
  int GetLimitCh() const;                // 16 for kind "3", else 4
  int GetVideoCh(int sel) const;         // mask of the enabled channels
  int GetVideoChCount(int sel) const;    // how many are enabled
  int GetChID(int sel, int n) const;     // channel of the (n+1)-th enabled one; GetLimitCh() when fewer
  int GetValidCh(int sel, int n) const;  // the same, -1 when fewer
  int GetMaxChID() const;                // highest enabled playback channel, -1 when none
  int GetNextChID(int ch) const;         // first enabled playback channel at or after ch, wrapping; -1 when none
  void Set264_Search_Apply_ch(int mask);  // playback channel i enabled = bit i
  void Set264_Search_Apply_ch();          // every playback channel enabled

  // Video window of the n-th enabled live / playback channel; null when n is
  // not below the enabled count. Set ignores such an n.
  MessageWindow* Get264_Live(int n) const;
  MessageWindow* Get264_Search(int n) const;
  void Set264_Live(MessageWindow* w, int n);
  void Set264_Search(MessageWindow* w, int n);
  // A video window that goes unbinds itself from every site, waiting for a
  // hand-over to it that is under way; no frame reaches it afterwards.
  static void UnbindWindow(MessageWindow* w);
  // Called (user-interface thread) with a site that is being destroyed, before
  // any of it is freed, so holders of plain pointers to it can drop them.
  // key names the listener for RemoveGoneListener.
  static void AddGoneListener(const void* key, std::function<void(QV_cUserInfo*)> listener);
  static void RemoveGoneListener(const void* key);

  // ---- audio, PTZ, play button ---------------------------------------------
  // The first channel with sound on: live sound returns it as it is, playback
  // sound also sets *playback to 1; -1 when no sound is on.
  int GetnEchoCh(int* playback) const;
  // "Audio : Live %d" / "Audio : PB %d" (1-based) for the first channel with sound; empty when none.
  QString GetEchoCh() const;
  // 1 when camera ch can be steered now (live connection up, a PTZ channel chosen).
  int GetPtZf(int ch) const;
  // The same for the live channel of the selected video window.
  int GetPtZf() const;
  // Whether Play may be pressed: sel 0 live, any other value playback.
  int GetPlayButton(int sel) const;

  // ---- recording, volume -----------------------------------------------------
  void SetLiveSave(int on);
  void SetSearchSave(int on);
  int GetSaveMinute() const;  // recording length in seconds by m_nSaveMode
  static void SetVolumn(int v);
  static int GetVolumn() { return nVolumn; }

  // ---- editing ---------------------------------------------------------------
  // record: name, address, command port, user ID, password, model name,
  // automatic-connection setting (seven strings, as the DVR pop-up sends them).
  void UpdateDvrInfo(const QString* record);

  // ---- connections (user-interface thread) -----------------------------------
  // Opens connection kind (0 report, 1 live, 2 search) on a worker thread: name
  // lookup, connect, log-in, then its receive loop. A report request on a site
  // whose report is already up (status 2 or 12) opens the live connection.
  void Connect(int kind);
  // Ends connection conn (0 all three, 1 live, 2 search): each is marked
  // closing and its socket shut down at once, and closed once its thread has
  // ended. Nothing waits for those threads here, so this may also be called
  // from a handler of a broadcast that one of them waits for; the site's
  // destructor joins any that are still running before anything they use goes.
  void DisConnect(int conn);
  // DisConnect(0) for a site that nobody asked to close: its DVR or the
  // network dropped it. The comment list then says "Connection lost" instead
  // of the stop and disconnection texts, which would report success.
  void DisConnectLost();
  // Whether the site's last close was asked for (DisConnect(0)) rather than
  // a loss (DisConnectLost). Set before the close broadcasts the status, so
  // its handlers can tell the operator's own close from a DVR that dropped.
  bool ClosedAsked() const { return m_bClosedAsked; }
  void CloseReport();  // the whole site
  void CloseData();    // the live connection
  void CloseSearch();  // the search connection (and a playback on it)
  // Reopens one connection without a name lookup; 0 while a connection is pending.
  int ReTriConnection(int kind);
  // Sends m_strCommand, or text, on connection conn (any thread); true when
  // it went out whole. A line the DVR does not take whole ends that
  // connection, and its end is told as a loss: on the search connection the
  // search fails (a playback in the playback-failed path, a query with
  // "Connection Error"), on the others the keep-alive takes the DVR down.
  bool SendData(int conn);
  bool SendData(int conn, const QString& text);
  // Milliseconds since the live connection last received a byte (any
  // thread); -1 while it is not logged in or was asked for no channel (the
  // DVR then rightly sends nothing). A DVR whose program hangs while its TCP
  // stack still answers is seen only this way.
  std::int64_t GetLiveIdleMillis() const;
  // Whether connection conn still counts in the status and is not being
  // closed here (any thread). A send on it that fails then means the DVR is
  // gone; otherwise the operator closed it meanwhile, which says nothing
  // about the DVR.
  bool HoldsConnection(int conn) const;
  // Whether a connection the site still holds was ended by its DVR (its
  // receive loop saw the close): lost, as a send on it would find (any thread).
  bool HasDroppedConnection() const;
  // How long each log-in step and each awaited reply may take
  // (dvrdeadline::kReply), counted from its request. A log-in step or
  // the camera information that runs out of it fails the attempt like a
  // failed connect; a search or playback reply, the search connection (the
  // operator is told, and the next request opens a new one). For
  // connections asked for from now on; tests shorten it.
  void SetReplyTimeout(std::chrono::milliseconds timeout) { m_ReplyTimeout = timeout; }

  // ---- playback (user-interface thread) -------------------------------------
  // Starts a playback of the enabled playback channels at the chosen time;
  // while the search connection is not logged in yet it is started right
  // after its log-in.
  void StartPlayBack();
  // The operator's stop: told as "Successful stop search".
  void StopPlayBack();
  // A stop that comes with a failure or a loss: stopped is the status text
  // (null: none, the failure is told on its own).
  void EndPlayBack(const char* stopped);

  // ---- data (public: read and written across the libraries) -----------------
  sockaddr_in m_Addr{};  // address of all three connections (set on the user-interface thread)
  QString m_strKind;     // kind code "0".."3" ("3" = 16 channels)
  QString m_strGroup;
  QString m_strName;
  QString m_strAddress;  // host name or dotted IPv4 address
  QString m_strNID;      // database key (str_nID)
  QString m_strDataPort;  // automatic connection: a non-zero number means on
  std::atomic<int> m_bLiveClosed{0};  // operator closed live or disconnected
  std::atomic<int> m_nConnectFail{0};
  std::atomic<int> m_bConnecting{0};
  int m_nCmdPort = 0;
  QString m_strUserID;    // DVR log-in; never logged or shown outside the DVR pop-up
  QString m_strPassword;  // stored as typed: the DVR needs it as it is
  std::atomic<int> m_nStatus{0};  // 0, 1, 2, 4, 12, 14; -1 host not resolved
  std::atomic<int> m_bLiveSave{0};
  std::atomic<int> m_bSearchSave{0};
  int m_nSaveMode = 1;
  QString m_strSaveMinute = QStringLiteral("60");
  std::atomic<int> m_bPlayData{0};
  std::atomic<int> m_bPlayBack{0};
  std::atomic<int> m_nStartHour{-1};
  std::atomic<int> m_nStartMinute{-1};
  std::atomic<int> m_nStartSecond{0};
  std::uint32_t m_dwDayMask = 0;  // days of the searched month with recordings (bit d-1)
  int m_nDayMaskYear = 0;         // the month m_dwDayMask belongs to: the last one asked about
  int m_nDayMaskMonth = 0;
  std::mutex m_cs;  // site lock: m_strCommand, m_stPlayTime and m_Addr across threads
  std::atomic<int> m_bLive[kMaxChannel];
  std::atomic<int> m_bLiveEcho[kMaxChannel];
  std::atomic<int> m_bSearch[kMaxChannel];
  std::atomic<int> m_bSearchEcho[kMaxChannel];
  QString m_strCommand;  // prepared command line of the search connection (write under m_cs)
  QV_sPlayTime m_stPlayTime;  // write under m_cs: a pending playback reads it on the search thread
  // Set when an event's playback stored m_stPlayTime: the search tab has yet
  // to show its date (user-interface thread).
  int m_bShowPlayDate = 0;
  std::time_t m_tPlayStart = 0;
  int m_nZoom = 50;
  int m_nFocus = 50;
  std::vector<std::uint8_t> m_pHourMap;    // last hour-availability map (empty = none)
  std::vector<std::uint8_t> m_pMinuteMap;  // last minute-availability map (empty = none)
  int m_nSearchStep = 0;
  // Last reported masks: alarm input, video loss, motion, alarm output,
  // recording; -1 until the first report. Guarded by m_csReport.
  int m_nLastReport[5] = {-1, -1, -1, -1, -1};
  std::mutex m_csReport;
  dvrproto::CameraInfoTable m_CameraInfo{};  // guarded by QV_cUserDB::cs_EnterCamera
  std::atomic<int> m_nPtzCh{0};
  std::atomic<int> m_bEchoResult{1};
  QV_cUserDB* m_pUserDB;
  const int m_nID;  // 0..127; id + 128 names the site's playback
  std::atomic<int> m_nPending{-1};  // connection being opened: -1 none, 0 report, 1 live, 2 search
  std::atomic<int> m_bPendingPlay{0};
  std::atomic<int> m_nResolution{0};
  std::atomic<int> m_nPal{0};
  std::atomic<MessageWindow*> m_pLiveWnd[kMaxChannel];
  std::atomic<MessageWindow*> m_pSearchWnd[kMaxChannel];
  std::atomic<int> m_nDelay{0};
  std::atomic<int> m_bFirstData{0};  // a playback waits for its channel table, the first data
  std::atomic<int> m_nTestCount[4];

  // ---- connection state ------------------------------------------------------
  // Sockets, worker threads, frame sinks, the frame under assembly and the
  // search buffer are private to the connection code (end of the class).

  static inline std::atomic<int> nVolumn{50};

 protected:
  // Kind code of a model name: "TR630" "2", "TR9716" "3" (case ignored);
  // any other name gives an error text that reads as a 4-channel kind.
  static QString GetDvrKind(const QString& model);
  // Adds delta to the status and broadcasts UM_DVR_STATUS (not while the
  // program is closing); token is the sending connection's.
  // kind is the connection whose share changes (-1 none): its worker's
  // broadcast ends when it closes, and its share is marked counted.
  void SetStatus(int delta, int kind = -1);

  // ---- connection steps (worker threads) --------------------------------------
  // What a connection worker is given when it starts: the connection kind,
  // the address (all ones when the host name did not resolve) and the log-in.
  struct ConnectRequest {
    int kind = 0;
    sockaddr_in addr{};
    std::string host;
    std::string userId;
    std::string password;
    std::chrono::milliseconds replyTimeout{dvrdeadline::kReply};
  };
  // Thread bodies: connect (or tell that the host did not resolve), then the
  // connection's receive steps.
  static void proc_Begin_Connect(QV_cUserInfo* site, const ConnectRequest& request);
  static void proc_Connect(QV_cUserInfo* site, const ConnectRequest& request);
  static void proc_Receive(QV_cUserInfo* site, const ConnectRequest& request);
  // Waits m_nDelay ms (ended early by a stop or close), then asks for the next playback second.
  static void proc_SendNext(QV_cUserInfo* site);
  // Log-in: 1 accepted, 0 refused (or the search connection is busy).
  int Certify(const ConnectRequest& request);
  // Keys of the replies a connection awaits besides the search replies
  // (dvrproto::AnswerTo): a log-in step's, the camera information's.
  static constexpr int kLogInReply = -1;
  static constexpr int kCameraInfoReply = -2;
  // The camera information asked for at the log-in, by its deadline.
  bool ReceiveCameraInfo();
  void ReceiveReport();
  // Live receive loop; the frame under assembly.
  int ReceiveData();
  bool SetReceiveLive(std::size_t payload);
  bool ReceiveLive(std::size_t payload);
  void PushData();
  // Search receive loop, and one playback reply (header and payload).
  void ReceiveSearch();
  void ReceiveSearch(std::span<const std::uint8_t> reply);
  // Sends a line on the search connection; one the DVR answers is owed its
  // reply by a deadline from now. True when it went out whole.
  bool SendOnSearch(std::string_view line);

 private:
  const std::atomic<int>* Flags(int sel) const { return sel >= kPlaybackSel ? m_bSearch : m_bLive; }

  // Broadcast from connection kind's worker (its token ends the wait when the
  // connection closes) or, with kind -1, from the user-interface thread.
  void Broadcast(int kind, int msg, WPARAM wParam, LPARAM lParam);
  // UM_STATUS_TEXT for this site; translated unless raw.
  void StatusText(int kind, const char* text, bool translate = true);
  const CancelToken* TokenOf(int kind) const;
  ConnectRequest MakeRequest(int kind) const;
  // The name lookup of request's connection has answered (nullopt: the host
  // did not resolve): its worker starts.
  void OnLookedUp(ConnectRequest request, std::optional<in_addr_t> addr);
  // A connect of kind failed: undo statusStep, count the failure, end the busy state.
  void FailConnection(int kind, int statusStep);
  // A refused log-in (or a busy search connection): the socket goes as well.
  void FailLogin(int kind);
  // A worker that ends because its connection is being closed leaves quietly.
  void LeaveQuietly(int kind);
  // A search connection that failed with a playback waiting or running ends it.
  void FailPlayback(int kind);
  // Search thread: waits for the next reply to begin; false when an owed
  // reply's deadline passed first.
  bool AwaitSearchReply(int fd);
  // Search thread: a reply is overdue, or a line was cut; the connection is
  // given up (marked closing, so the keep-alive's failing lines on it take
  // nothing else down) and the user-interface thread closes it (EndFailedSearch).
  void GiveUpSearch();
  // Closes the search connection worker gave up, unless it was closed or
  // opened anew meanwhile, and tells the operator: a playback fails, a query
  // ends as "Connection Error".
  void EndFailedSearch(std::uint64_t worker);
  // UM_BUSY_BEGIN for connection kind's request; the matching UM_BUSY_END
  // goes out only after it, once.
  void BeginBusy(int kind);
  void EndBusy(int kind);
  // Marks the socket closing, wakes the playback pacer and shuts the socket
  // down; it is closed once the worker has ended (never waited for here).
  void CloseConnection(int kind);
  // A connection whose DVR ended it still counts in the status: close it
  // first (told as lost), so a new one does not count twice.
  void RetireDropped(int kind);
  // The closers, saying what the comment list shows: stopped is the live or
  // search connection's text (null: nothing). A site closed as asked tells
  // each stop and the disconnection; one that was lost only "Connection lost".
  void CloseLive(const char* stopped);
  void CloseSearchTelling(const char* stopped);
  void CloseSite(bool asked);
  void ClearLiveWindows();
  void ClearSearchWindows();
  // Playback reply parts.
  void OnChannelTable(std::span<const std::uint8_t> payload);
  void OnBlock(int ch, std::span<const std::uint8_t> payload);
  void RequestBlock(int ch);
  // A channel whose data ended is switched off for the rest of the playback
  // (nothing while no playback runs); a stop switches it on again, so the
  // next playback has the channels the operator chose.
  void EndPlaybackChannel(int ch);
  void RestoreEndedChannels();
  void WakeSendNext();
  // Ends every connection, without broadcasts (destructor; the connections'
  // own destructors then join the workers).
  void EndWorkers();

  // The video windows' frame sinks, by channel: Set264_Live / Set264_Search
  // fill them with the window they are given, and the closers clear them
  // before the windows are removed. Receive threads hand frames to them.
  FrameSinkSlots m_LiveSinks;
  FrameSinkSlots m_SearchSinks;
  std::atomic<bool> m_bSearchLoggedIn{false};
  // The report connection's log-in went through whole, camera information
  // included, and its records flow (report thread).
  std::atomic<bool> m_bReportWhole{false};
  std::atomic<bool> m_bClosedAsked{false};
  std::atomic<int> m_nLiveViewMask{0};  // channels the live connection asked for at its log-in
  std::atomic<bool> m_bBusyShown[3] = {false, false, false};
  std::chrono::milliseconds m_ReplyTimeout{dvrdeadline::kReply};  // user-interface thread
  // Live frame under assembly and the live socket's reader (live thread only).
  GopPtr m_pLiveGop;
  sitesocket::BufferedReader m_LiveReader;
  int m_nLiveCh = 0;
  std::size_t m_nLiveSize = 0;
  std::size_t m_nLiveRecv = 0;
  // Channel table of the running playback second (search thread only; empty = none).
  std::vector<QV_SCHANNEL_INFO> m_pChannelGop;
  // A block the playback asked for is not answered yet: one sweep over the
  // channels runs at a time (search thread; cleared by a playback's start).
  std::atomic<bool> m_bBlockAsked{false};
  // The recorded second the running sweep's blocks belong to: the DVR plays
  // second by second from the start, one channel table per second (set by
  // the start, counted by the search thread).
  std::atomic<std::int64_t> m_tRecordedSecond{0};
  std::vector<std::uint8_t> m_pSearchBuf;  // reply buffer of the search thread, reused
  // What each connection is owed: its log-in steps' replies, then the
  // report connection's camera information, the search connection's replies.
  ReplyDeadlines m_Replies[3];
  std::uint32_t m_nEndedChannels = 0;  // playback channels switched off by their end (under m_cs)
  std::mutex m_csSendNext;
  std::condition_variable m_cvSendNext;
  // The name lookup of each connection's attempt under way (user-interface thread).
  BackgroundJob m_Lookup[3];
  // [0] report, [1] live, [2] search, each with its worker thread. Declared
  // last, so it is torn down (its workers joined) before what they use.
  SiteConnection m_Socket[3];
};
