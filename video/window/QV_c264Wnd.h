#pragma once
// The video window: shows one channel of a DVR site, live or in playback
// (stream mode), or a local .264 recording with its control bar (file mode).
//
// Stream mode: the site's receive thread hands frame records straight to
// PushFrame (any thread, never waits on the user-interface thread). They wait
// in a bounded queue; the window's play thread paces them, records them when
// the site asks for it, decodes, scales and draws them with their overlays
// into an image that paintEvent only copies to the screen; the paint notes how
// long a picture took to get there, which the sound of its moment follows.
// File mode: a loader thread indexes the file while the play thread plays it
// in a loop on a steady schedule; the control bar pauses, seeks and mutes.
//
// Placement: a child in the owner's grid, a captioned pop-up, a maximised
// pop-up, or a child of the group viewer (in-group flag). Selection and
// Ctrl-click grouping are reported to the owner (the grid view) by messages.
//
// Every public call except PushFrame and PlaybackDelay belongs to the
// user-interface thread. DestroyWindow (also run by the destructor) stops and
// joins the window's threads before anything they use is freed.
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "frame_sink.h"
#include "message_window.h"
#include "pacing/QV_cThread.h"
#include "pacing/QV_cTimer.h"
#include "pacing/playback_request_delay.h"
#include "record/QV_c02_IndexInfo.h"
#include "window/file_sound_gate.h"
#include "window/picture_delay.h"
#include "window/stream_frame_queue.h"

class HourlyRecorder;
class QV_cCtrlMenu;
class QV_cUserInfo;
class QV_cWaveWnd;
class VideoRenderer;
class QMenu;
class QPainter;
struct RecordStatus;

class QV_c264Wnd : public QWidget, public MessageWindow, public QV_IFrameSink {
 public:
  enum Mode { kFileMode = 0, kStreamMode = 1 };
  enum class Placement { kChild, kPopup, kMaximized };

  // Commands of the window's context menu (and of its control box).
  enum Command {
    kCmdReturnViewer = 54100,
    kCmdSwapWindows = 54101,
    kCmdShowDialog = 54102,
    kCmdShowMaximized = 54103,
    kCmdShowControlBox = 32771,
    kCmdClearGroup = 32830,
  };

  // Live frames kept queued at most (seconds of video); playback frames are
  // paced by the site's delay answer and get a wider margin.
  static constexpr double kLiveQueueSeconds = 3.0;
  static constexpr double kPlaybackQueueSeconds = 10.0;

  explicit QV_c264Wnd(QWidget* parent = nullptr);
  ~QV_c264Wnd() override;

  // ---- set-up (the grid view's and the backup player's order) -----------
  void SetSubID(int sub) { m_nSubID = sub; }
  int GetSubID() const { return m_nSubID; }
  // Audio window that gets this window's sound (null to unbind; waits until
  // no thread is handing it sound any more).
  void SetWaveWnd(QV_cWaveWnd* wave);
  void SetInfo(QV_cUserInfo* site);
  QV_cUserInfo* GetInfo() const { return m_pInfo; }
  void SetLive() { m_bLive = 1; }
  int IsLive() const { return m_bLive; }
  int GetID() const { return m_nID; }
  QString GetTitle() const { return m_strTitle; }
  // Title = text + "_Live" for a live window, else + "_PB"; also the name of
  // the recording file.
  void SetTitle(const QString& text);
  // Prepares the play thread (not started), the pacing clock and the
  // control bar (shown with its mute button released when mute is not 0).
  void InitWnd(int mute);
  // Window id (site id, + 128 for playback, 0 in the backup player) and the
  // program folder that holds the decoder's sample stream.
  void InitEnvironment(int id, const QString& folder);
  // mode 1 = stream mode (the control bar goes); owner receives selection
  // and group messages. Starts playing.
  void SetType(int mode, QWidget* owner);
  int GetType() const { return m_nMode; }
  // File mode: starts indexing the file and plays it once the first frame is
  // indexed. A window plays one file: later calls are ignored.
  void SetFileName(const QString& path);
  // The frame moved: nothing to do, the picture is drawn in the window's own
  // coordinates (kept for the grid view's frame-moved notice).
  void OnMove(int, int) {}
  // Shows the control bar when w is this window, hides it otherwise.
  void OnShowCtrlMenu(WPARAM w, LPARAM l);
  // Asks the window's threads to end and returns at once; DestroyWindow
  // joins them. A close asks every window first, so their threads end
  // together rather than one window after another.
  void RequestStop();
  // Stops everything (threads joined, queue, decoder and recording freed).
  void DestroyWindow();
  // For a window removed while a handler below it may still use it (a
  // message handler, a nested event loop): unbinds it from its site and stops
  // it now, hides it and frees it once the event loop is back.
  void CloseLater();

  // The group viewer sets this while it shows the window; the grid clears it.
  void SetInGroup(int inGroup) { m_bInGroup = inGroup; }
  int GetInGroup() const { return m_bInGroup; }

  // ---- frames (any thread) --------------------------------------------
  void PushFrame(GopPtr frame) override;
  int PlaybackDelay() override { return OnDelayBuff(); }

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Menu and control-box commands (kCmd...).
  void OnCommand(int id);
  // The commands the context menu shows now (0 = separator); empty in file mode.
  std::vector<int> ContextMenuItems() const;

  // ---- state, for the owner and for diagnostics --------------------------
  Placement GetPlacement() const { return m_ePlacement; }
  int IsSelected() const { return m_bSelected; }
  int GetGroupNumber() const { return m_nGroupNumber; }
  QV_cCtrlMenu* GetCtrlMenu() const { return m_pCtrlMenu; }
  // The latest picture as shown (a copy; null before the first one).
  QImage ShownImage() const;
  // The last snapshot for the motion-area page (null image when none).
  const QImage* GetSnapshot() const { return &m_Snapshot; }
  int GetCurrentFrame() const { return m_nCurrent; }
  int GetFileFrameCount() const { return m_nFileFrameCount; }
  bool IsRecording() const;

  struct Stats {
    std::uint64_t shown = 0;             // frames drawn
    std::uint64_t decoded = 0;           // frames given to the decoder
    std::uint64_t droppedBeforeKey = 0;  // before the stream's first key frame
    std::uint64_t droppedByBound = 0;    // queue full: dropped to the next key frame
    std::uint64_t recordSkipped = 0;     // played frames the recording could not store
    int queued = 0;
    // A stream frame's way to the window system, smoothed; its sound is aimed at it.
    std::chrono::steady_clock::duration pictureDelay{};
  };
  Stats GetStats() const;

  // Frame-header fields of a .264 file: audio KiB and descriptor+video bytes.
  static std::uint32_t framehead2acnt(std::uint32_t word0);
  static std::uint32_t framehead2bcnt(std::uint32_t word0);

  // ---- members kept for the library's interface; nothing in the program
  // calls them (diagnostic drawing and an older menu) ----------------------
  int CommandMenu(QPoint point);
  void DrawMenu(QPainter& painter);
  void DrawMenu(QPainter& painter, int scaled);
  void DrawRopMenu(QPainter& painter);
  void DrawAddInfo(QPainter& painter);
  void DrawBuffering(QPainter& painter);
  void DrawDisPlayerInfo(QPainter& painter);
  void Reset() {}
  // Writes the shown picture to Icon/TmpCapture.bmp of the program folder
  // (24-bit bottom-up BMP); false when there is none or it can't be written.
  bool SaveCapture();
  void ShowMenu_02(QPoint globalPos);
  void SetAddInfo(const QString& text) { m_strAddInfo = text; }

 protected:
  // Message handlers.
  void OnAddGop(GopPtr frame) { PushFrame(std::move(frame)); }
  int OnDelayBuff();
  void OnSizing(int w, int h);
  void OnStartFile();
  void OnLostFocus();
  void OnArrayPlayer(int number);
  void OnCapture(WPARAM requester, LPARAM state);
  void OnSkipProcess(int position);
  void OnFunction(int id, int state);
  void OnSafeSave(QV_cUserInfo* site, int on);
  void ShowReturn();
  void ShowMaxied();
  void ShowCtrlMenu();

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // Play thread.
  void subPlay(QV_cThread& thread);
  void PlayStream();
  void PlayFile(QV_cThread& thread);
  // Records (stream mode), decodes and draws a frame; shows its picture
  // unless show is false (the renderer keeps it back until ShowDrawn).
  void PlayFrame(const QV_SGOP_HEADER& record, bool show = true);
  // A new picture is on its way to the screen.
  void PictureShown();
  void AdvanceFile(int played);
  bool WaitForFileFrame(int index);
  void TakeSnapshot();
  void RequestRepaint();
  // Loader thread.
  void LoadFile(std::filesystem::path path);
  // Recording.
  void StartRecording();
  void StopRecording();
  void SaveData(const QV_SGOP_HEADER& record);
  // Says a recording problem in the status list. A failure that ends a
  // recording the site still wants (wanted) also switches the site's flag
  // off, so its Save box shows it, and tells the operator the whole cause;
  // the first window to fail says it, the others of the same stop find the
  // flag off and stay silent.
  void ReportRecording(const RecordStatus& status, bool wanted = false);
  // Sound. Live sound is due with the picture of its moment: a picture's
  // delay after it arrives, less its own length (a DVR sends each chunk once
  // it is complete).
  void PassAudio(const std::uint8_t* bytes, int length);
  void ResetSound();
  // File mode: hands over the sound due ahead of frame current's picture,
  // before that frame is let through.
  void HandOverSound(int current);
  // File mode: a picture whose sound is starting waits until it is heard (a
  // while at most), and the schedule moves on by as long as that start is
  // late. False once the window stops.
  bool HoldPictureForSound();
  // User-interface side.
  MessageWindow* OwnerWindow() const;
  QWidget* HomeParent() const;
  void SetSelection(bool selected);
  void PlaceCtrlMenu();
  void OnRecordTimer();
  void OnBarTimer();
  void DeliverSnapshot(QImage snapshot);
  void StopThreads();

  // Identity and binding (set on the user-interface thread before the play
  // thread starts).
  std::atomic<int> m_bInGroup{0};
  QV_cUserInfo* m_pInfo = nullptr;
  QString m_strSiteName;
  QString m_strSiteKey;  // the site's database key: a posted report looks the site up by it
  std::atomic<int> m_nMode{kFileMode};
  std::atomic<int> m_nID{-1};  // read by the threads that hand sound over
  std::atomic<int> m_nSubID{0};
  std::atomic<int> m_bLive{0};
  QString m_strTitle;
  std::filesystem::path m_ProbePath;
  QPointer<QWidget> m_pOwner;
  QPointer<QWidget> m_pHomeParent;  // parent when set up: where a file window returns
  Placement m_ePlacement = Placement::kChild;
  QRect m_rcCell;  // geometry as a child, before popping out

  // Selection and overlays (user-interface thread).
  int m_bSelected = 0;
  int m_bHighlighted = 0;
  int m_nGroupNumber = 0;
  int m_bRecordDot = 0;
  QString m_strAddInfo;
  std::array<QRect, 10> m_rcMenuButton{};  // the older in-picture menu's last drawing
  QRect m_rcMenu;
  int m_bMenuFlag = 0;

  // Sound.
  mutable std::shared_mutex m_WaveLock;  // a thread handing sound over holds it shared
  QV_cWaveWnd* m_pWaveWnd = nullptr;
  FileSoundGate m_FileSound;  // pause, play and the play thread's restarts, in order

  // Stream mode.
  StreamFrameQueue m_Queue{kLiveQueueSeconds};
  std::mutex m_DelayLock;
  PlaybackRequestDelay m_Delay;

  // File mode.
  QV_c02_IndexInfo m_Index;
  std::atomic<int> m_nFileFrameCount{100};
  std::atomic<int> m_nCurrent{0};
  std::atomic<int> m_nSeekTarget{0};
  std::atomic<int> m_nBarRate{0};
  std::atomic<int> m_nBarPos{0};
  std::atomic<bool> m_bSeekDone{false};  // the play thread did a seek; the slider may move again
  std::atomic<bool> m_bLoadStarted{false};
  std::mutex m_LoadLock;
  std::condition_variable m_LoadProgress;
  bool m_bLoadDone = false;    // guarded by m_LoadLock
  std::atomic<bool> m_bLoadStop{false};
  std::thread m_LoadThread;

  // Drawing.
  std::unique_ptr<VideoRenderer> m_pRenderer;
  std::atomic<bool> m_bRepaintPending{false};
  std::atomic<int> m_nSnapshotState{0};  // 0 none, 1 requested, 2 take it with the next drawn frame
  std::weak_ptr<MessageWindow*> m_Requester;
  QImage m_Snapshot;  // user-interface thread only
  std::atomic<std::uint64_t> m_nShown{0};
  std::atomic<std::uint64_t> m_nDecoded{0};
  // From a stream frame's arrival to its picture handed to the window system.
  PictureDelay m_PictureDelay;

  // Recording (stream mode only).
  std::unique_ptr<HourlyRecorder> m_pRecorder;
  std::atomic<std::uint64_t> m_nRecordSkipped{0};
  std::filesystem::path m_RecordSkipReported;  // play thread: file whose skipped frame was reported

  // Control bar and timers.
  QV_cCtrlMenu* m_pCtrlMenu = nullptr;
  QTimer m_RecordTimer;  // 1 s: record dot
  QTimer m_BarTimer;     // file mode: control bar updates

  // Threads and ending.
  QV_cTimer m_Timer;
  std::atomic<bool> m_bStop{false};
  bool m_bDestroyed = false;
  QV_cThread m_PlayThread;  // last: joined before the members above go
};
