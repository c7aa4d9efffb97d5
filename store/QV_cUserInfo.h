#pragma once
// One DVR site of the address book: where the DVR is, how to log in to it,
// which channels are wanted live and in playback and with sound, its status,
// camera information and last reported event masks, and the video windows that
// show its channels. The site database object (QV_cUserDB) creates and owns
// every site; the other libraries hold plain pointers and read and write the
// public members directly.
//
// Members that the connection threads share with the user-interface thread
// are atomics; strings are written on the user-interface thread only.
#include <QString>
#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <vector>

#include "cancel_token.h"
#include "protocol/dvr_replies.h"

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

  // ---- connections -----------------------------------------------------------
  // Ends connection conn (0 all three, 1 live, 2 search) and joins the threads
  // that served it; after DisConnect(0) returns no thread uses this object and
  // it may be freed. The site database object relies on that when it deletes
  // a site.
  void DisConnect(int conn);

  // ---- data (public: read and written across the libraries) -----------------
  sockaddr_in m_Addr{};  // address of all three connections (set by the connect thread)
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
  std::mutex m_cs;  // site lock: playback window slots during a delivery
  std::atomic<int> m_bLive[kMaxChannel];
  std::atomic<int> m_bLiveEcho[kMaxChannel];
  std::atomic<int> m_bSearch[kMaxChannel];
  std::atomic<int> m_bSearchEcho[kMaxChannel];
  QString m_strCommand;  // prepared command line of the search connection
  QV_sPlayTime m_stPlayTime;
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
  std::atomic<int> m_bFirstData{0};
  std::atomic<int> m_nTestCount[4];

  // ---- connection state ------------------------------------------------------
  // Sockets, receive threads, the frame under assembly and the search buffer
  // belong to the connection code and are declared here by it.

  static inline std::atomic<int> nVolumn{50};

 protected:
  // Kind code of a model name: "TR630" "2", "TR9716" "3" (case ignored);
  // any other name gives an error text that reads as a 4-channel kind.
  static QString GetDvrKind(const QString& model);
  // Adds delta to the status and broadcasts UM_DVR_STATUS (not while the
  // program is closing); token is the sending connection's.
  void SetStatus(int delta, const CancelToken* token = nullptr);

 private:
  const std::atomic<int>* Flags(int sel) const { return sel >= kPlaybackSel ? m_bSearch : m_bLive; }
};
