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
// user-interface thread. What the threads use lives in the window's player
// (window_player.h). DestroyWindow (also run by the destructor) asks the
// threads to stop and leaves the player to a worker that joins them and
// frees what they used: the user-interface thread never waits for them.
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "frame_sink.h"
#include "message_window.h"
#include "window/window_player.h"

class QV_cCtrlMenu;
class QV_cUserInfo;
class QV_cWaveWnd;
class VideoRenderer;
class QMenu;
class QPainter;

class QV_c264Wnd : public QWidget, public MessageWindow, public QV_IFrameSink {
 public:
  enum Mode { kFileMode = WindowPlayer::kFileMode, kStreamMode = WindowPlayer::kStreamMode };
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
  static constexpr double kLiveQueueSeconds = WindowPlayer::kLiveQueueSeconds;
  static constexpr double kPlaybackQueueSeconds = WindowPlayer::kPlaybackQueueSeconds;

  explicit QV_c264Wnd(QWidget* parent = nullptr);
  ~QV_c264Wnd() override;

  // ---- set-up (the grid view's and the backup player's order) -----------
  void SetSubID(int sub) { m_pPlay->m_nSubID = sub; }
  int GetSubID() const { return m_pPlay->m_nSubID; }
  // Audio window that gets this window's sound (null to unbind; waits until
  // no thread is handing it sound any more).
  void SetWaveWnd(QV_cWaveWnd* wave) { m_pPlay->SetWaveWnd(wave); }
  void SetInfo(QV_cUserInfo* site);
  QV_cUserInfo* GetInfo() const { return m_pInfo; }
  void SetLive() { m_pPlay->m_bLive = 1; }
  int IsLive() const { return m_pPlay->m_bLive; }
  int GetID() const { return m_pPlay->m_nID; }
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
  int GetType() const { return m_pPlay->m_nMode; }
  // File mode: starts indexing the file and plays it once the first frame is
  // indexed. A window plays one file: later calls are ignored.
  void SetFileName(const QString& path);
  // The frame moved: nothing to do, the picture is drawn in the window's own
  // coordinates (kept for the grid view's frame-moved notice).
  void OnMove(int, int) {}
  // Shows the control bar when w is this window, hides it otherwise.
  void OnShowCtrlMenu(WPARAM w, LPARAM l);
  // Asks the window's threads to end and returns at once. A close asks every
  // window first, so their threads end together rather than one window
  // after another.
  void RequestStop() { m_pPlay->RequestStop(); }
  // Unbinds the window from its site and from its audio window, and leaves
  // its threads to end apart: a worker joins them, closes the recording
  // whole and frees the decoder (FinishApart; the program's close waits for it).
  void DestroyWindow();
  // For a window removed while a handler below it may still use it (a
  // message handler, a nested event loop): destroys it now (DestroyWindow),
  // hides it and frees the widget once the event loop is back.
  void CloseLater();

  // A playback window whose stream has sent its last frame says so over its
  // last picture.
  void SetPlaybackEnded() {
    if (m_pPlay->m_bLive || m_bPlaybackEnded) return;
    m_bPlaybackEnded = true;
    update();
  }
  bool PlaybackEnded() const { return m_bPlaybackEnded; }

  // The group viewer sets this while it shows the window; the grid clears it.
  void SetInGroup(int inGroup) { m_bInGroup = inGroup; }
  int GetInGroup() const { return m_bInGroup; }

  // ---- frames (any thread) --------------------------------------------
  void PushFrame(GopPtr frame) override { m_pPlay->PushFrame(std::move(frame)); }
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
  int GetCurrentFrame() const { return m_pPlay->m_nCurrent; }
  int GetFileFrameCount() const { return m_pPlay->m_nFileFrameCount; }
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
  int OnDelayBuff() { return m_pPlay->PlaybackDelay(); }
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
  friend struct WindowPlayer;  // hands the snapshot over

  // The player's parts the user-interface thread may use: none once the
  // window is destroyed, since a worker frees them.
  VideoRenderer* Renderer() const { return m_bDestroyed ? nullptr : m_pPlay->m_pRenderer.get(); }
  HourlyRecorder* Recorder() const { return m_bDestroyed ? nullptr : m_pPlay->m_pRecorder.get(); }
  // User-interface side.
  MessageWindow* OwnerWindow() const;
  QWidget* HomeParent() const;
  void SetSelection(bool selected);
  void PlaceCtrlMenu();
  void OnRecordTimer();
  void OnBarTimer();
  void DeliverSnapshot(QImage snapshot);

  // Shared with the threads, for the window's whole life.
  const std::shared_ptr<WindowPlayer> m_pPlay;

  // Identity and binding (user-interface thread).
  std::atomic<int> m_bInGroup{0};
  QV_cUserInfo* m_pInfo = nullptr;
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

  // Snapshots for the motion-area page.
  std::weak_ptr<MessageWindow*> m_Requester;
  QImage m_Snapshot;  // user-interface thread only
  bool m_bPlaybackEnded = false;  // user-interface thread

  // Control bar and timers.
  QV_cCtrlMenu* m_pCtrlMenu = nullptr;
  QTimer m_RecordTimer;  // 1 s: record dot
  QTimer m_BarTimer;     // file mode: control bar updates

  bool m_bDestroyed = false;
};
