// Set-up, messages, placement, selection, menu and painting of the video
// window (user-interface thread). The play and loader threads are in
// window_player.cpp.
#include "window/QV_c264Wnd.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "QV_cMultiLanguage.h"
#include "QV_cUserInfo.h"
#include "controlbar/QV_cCtrlMenu.h"
#include "decode/picture_overlay.h"
#include "decode/video_renderer.h"
#include "focus_chain.h"
#include "qv_messages.h"
#include "record/hourly_recorder.h"
#include "record/recording_format.h"
#include "background_job.h"
#include "ui_thread.h"
#include "window/file_seek.h"

namespace {

// Each tick flips the record dot, so a running recording blinks on for one second and off the
// next.
constexpr int kRecordTimerMs = 1000;
// The bar timer first fires after 10 ms for a quick first update; OnBarTimer then restarts it at
// the 100 ms interval.
constexpr int kBarTimerFirstMs = 10;
constexpr int kBarTimerMs = 100;
// Joined to the folder given to InitEnvironment, and the resulting path goes to the VideoRenderer
// constructor.
constexpr const char* kProbeFile = "Data-nocam.264";

// Pop-up placement relative to the main window's size.
constexpr int kPopupLeftFromCentre = 390;
// Worked example: a 1280x800 main window puts the pop-up at (250, 160), sized 640x400, in
// ShowReturn.
constexpr int kPopupTopFromCentre = 240;

// Captions for the context menu; an id without a caption gives an empty string, and id 0 is
// handled as a separator before this is reached.
QString MenuText(int id) {
  switch (id) {
    case QV_c264Wnd::kCmdReturnViewer: return QV_cMultiLanguage::GetTrans("Return Viewer");
    case QV_c264Wnd::kCmdClearGroup: return QV_cMultiLanguage::GetTrans("Clear Group");
    case QV_c264Wnd::kCmdSwapWindows: return QV_cMultiLanguage::GetTrans("Swap Windows");
    case QV_c264Wnd::kCmdShowControlBox: return QV_cMultiLanguage::GetTrans("Show Control Box");
    case QV_c264Wnd::kCmdShowDialog: return QV_cMultiLanguage::GetTrans("Show Dialog...");
    case QV_c264Wnd::kCmdShowMaximized: return QV_cMultiLanguage::GetTrans("Show Maximized");
    default: return {};
  }
}

}  // namespace

// The player is shared so that the finishing job started in DestroyWindow holds its own reference
// and can outlive this window.
QV_c264Wnd::QV_c264Wnd(QWidget* parent) : QWidget(parent), m_pPlay(std::make_shared<WindowPlayer>(Handle())) {
  // Black where no picture is drawn yet; the picture image covers the rest.
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  setAutoFillBackground(true);
  setFocusPolicy(Qt::ClickFocus);
  m_RecordTimer.setInterval(kRecordTimerMs);
  // The record timer is started by OnStartFile and the bar timer by SetFileName; both are stopped
  // by DestroyWindow.
  QObject::connect(&m_RecordTimer, &QTimer::timeout, this, [this] { OnRecordTimer(); });
  QObject::connect(&m_BarTimer, &QTimer::timeout, this, [this] { OnBarTimer(); });
}

QV_c264Wnd::~QV_c264Wnd() { DestroyWindow(); }

// ---- set-up -------------------------------------------------------------

void QV_c264Wnd::SetInfo(QV_cUserInfo* site) {
  // A null site clears the name and key handed to the player.
  m_pInfo = site;
  m_pPlay->m_strSiteName = site ? site->m_strName : QString();
  m_pPlay->m_strSiteKey = site ? site->m_strNID : QString();
}

void QV_c264Wnd::SetTitle(const QString& text) {
  // The suffix tells live and playback windows apart. A recorder made by SetType takes this title,
  // and an existing one is given every new title.
  m_strTitle = text + (IsLive() ? "_Live" : "_PB");
  if (HourlyRecorder* recorder = Recorder()) recorder->SetTitle(m_strTitle.toStdString());
}

void QV_c264Wnd::InitWnd(int mute) {
  // The parent at this moment becomes the home that ShowReturn reparents back into when there is
  // no owner.
  m_pHomeParent = parentWidget();
  m_pPlay->PreparePlay();
  m_pCtrlMenu = new QV_cCtrlMenu(this);
  m_pCtrlMenu->SetMode(QV_cCtrlMenu::kPlaying);
  m_pCtrlMenu->SetSliderFlag(1);
  m_pCtrlMenu->OnInitDialog();
  m_pCtrlMenu->SetOwner(this);
  if (mute) m_pCtrlMenu->SetMuteRelease();
  PlaceCtrlMenu();
  m_pCtrlMenu->show();
}

void QV_c264Wnd::InitEnvironment(int id, const QString& folder) {
  m_pPlay->m_nID = id;
  // One decoder for the window's whole life: a later call only changes the id.
  if (m_bDestroyed || m_pPlay->m_pRenderer) return;
  // The renderer starts with the window's current size, visibility, selection, group and mode.
  // Later changes reach it through Renderer().
  m_ProbePath = std::filesystem::path(folder.toStdString()) / kProbeFile;
  auto renderer = std::make_unique<VideoRenderer>(m_ProbePath);
  renderer->SetClientSize(size());
  renderer->SetVisible(isVisible());
  renderer->SetSelected(m_bSelected);
  renderer->SetGroupNumber(m_nGroupNumber);
  renderer->SetStreamMode(GetType() == kStreamMode, IsLive());
  m_pPlay->m_pRenderer = std::move(renderer);
}

void QV_c264Wnd::SetType(int mode, QWidget* owner) {
  if (m_bDestroyed) return;
  WindowPlayer& play = *m_pPlay;
  // Any mode other than kStreamMode is treated as file mode.
  play.m_nMode = mode == kStreamMode ? kStreamMode : kFileMode;
  m_pOwner = owner;
  if (play.m_nMode == kStreamMode) {
    // Stream windows have no control bar. With the pointer cleared, the later checks in
    // OnShowCtrlMenu, OnBarTimer and PlaceCtrlMenu do nothing.
    delete m_pCtrlMenu;
    m_pCtrlMenu = nullptr;
    play.m_Queue.SetBoundSeconds(play.m_bLive ? kLiveQueueSeconds : kPlaybackQueueSeconds);
    // Made only once; a second SetType keeps the existing recorder and its kind.
    if (!play.m_pRecorder)
      play.m_pRecorder = std::make_unique<HourlyRecorder>(
          m_strTitle.toStdString(), play.m_bLive ? RecordingKind::kLive : RecordingKind::kPlayback);
    // Looked at here, as the play thread starts: the site may be gone
    // before the thread ends.
    play.m_bRecordAtStart = m_pInfo && (play.m_bLive ? m_pInfo->GetLiveSave() : m_pInfo->GetSearchSave());
  }
  if (play.m_pRenderer) play.m_pRenderer->SetStreamMode(play.m_nMode == kStreamMode, play.m_bLive);
  // Reached in both modes, so the schedule is set up and the record timer runs for stream windows
  // too.
  OnStartFile();
}

void QV_c264Wnd::SetFileName(const QString& path) {
  // The exchange makes loading start at most once per window, even if SetFileName is called again.
  if (m_bDestroyed || m_pPlay->m_bLoadStarted.exchange(true)) return;
  m_pPlay->StartLoading(path.toStdString());
  m_BarTimer.start(kBarTimerFirstMs);
}

void QV_c264Wnd::OnStartFile() {
  if (m_bDestroyed) return;
  WindowPlayer& play = *m_pPlay;
  // A file paused before its first frame was indexed stays paused: the
  // schedule restarts with the pause on, and the play thread starts held.
  const bool paused = play.m_nMode == kFileMode && (play.m_Timer.IsPaused() ||
                                                    (m_pCtrlMenu && m_pCtrlMenu->GetMode() == QV_cCtrlMenu::kPaused));
  // Order matters: the timer is set up with the pause state, then the play thread is set playing
  // and, when paused, stopped again at once.
  play.m_Timer.InitTimer(paused);
  if (paused) play.m_Timer.SetDelay();
  play.m_PlayThread.SetPlay();
  if (paused) play.m_PlayThread.SetStop();
  // Only the first call starts it, so later calls keep its blink phase.
  if (!m_RecordTimer.isActive()) m_RecordTimer.start();
}

// ---- messages ---------------------------------------------------------------

LRESULT QV_c264Wnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Each message is turned into a member call. Only UM_GET_PLAYBACK_DELAY returns a value; every
  // other message returns 0.
  switch (msg) {
    case UM_LIVE_FRAME:
    case UM_PLAYBACK_FRAME:
      OnAddGop(GopPtr(FromParam<QV_SGOP_HEADER>(wParam)));
      return 0;
    case UM_GET_PLAYBACK_DELAY: return OnDelayBuff();
    case UM_VIDEO_RESIZE: OnSizing(int(wParam), int(lParam)); return 0;
    case UM_FILE_READY: OnStartFile(); return 0;
    case UM_VIDEO_UNSELECT: OnLostFocus(); return 0;
    case UM_VIDEO_GROUP_NUMBER: OnArrayPlayer(int(wParam)); return 0;
    case UM_SNAPSHOT: OnCapture(wParam, lParam); return 0;
    case UM_SEEK: OnSkipProcess(int(wParam)); return 0;
    case UM_PLAYER_FUNCTION: OnFunction(int(wParam), int(lParam)); return 0;
    case UM_RECORD_FLAG: OnSafeSave(FromParam<QV_cUserInfo>(wParam), int(lParam)); return 0;
    default: return 0;
  }
}

void QV_c264Wnd::OnCommand(int id) {
  switch (id) {
    case kCmdReturnViewer:
    case kCmdShowDialog: ShowReturn(); break;
    case kCmdShowMaximized: ShowMaxied(); break;
    case kCmdShowControlBox: ShowCtrlMenu(); break;
    default: break;
  }
}

void QV_c264Wnd::OnSizing(int w, int h) {
  // Example: a cell of 321x241 gives a 320x240 window at (0, 0). Geometry is only set when it
  // differs, so repeated messages cause no resize.
  const QSize target(w - 1, h - 1);
  if (size() != target || pos() != QPoint(0, 0)) setGeometry(QRect(QPoint(0, 0), target));
}

void QV_c264Wnd::OnLostFocus() { SetSelection(false); }

void QV_c264Wnd::OnArrayPlayer(int number) {
  m_nGroupNumber = number;
  if (VideoRenderer* renderer = Renderer()) renderer->SetGroupNumber(number);
}

void QV_c264Wnd::OnCapture(WPARAM requester, LPARAM state) {
  m_Snapshot = QImage();  // a page still holding the old picture sees an empty one
  auto* page = FromParam<MessageWindow>(requester);
  // Only a weak handle is kept, so a page that has gone before the picture is ready receives
  // nothing.
  m_Requester = page ? page->Handle() : std::weak_ptr<MessageWindow*>();
  m_pPlay->m_nSnapshotState = int(state);
}

void QV_c264Wnd::OnSkipProcess(int position) {
  m_pPlay->m_nSeekTarget = file_seek::FromSlider(position, m_pPlay->m_nFileFrameCount);
}

void QV_c264Wnd::OnFunction(int id, int state) {
  if (m_bDestroyed) return;
  WindowPlayer& play = *m_pPlay;
  QV_cWaveWnd* wave = nullptr;
  {
    std::shared_lock lock(play.m_WaveLock);
    // The wave window pointer is copied under the shared lock, so every case below uses the same
    // value.
    wave = play.m_pWaveWnd;
  }
  switch (id) {
    case QV_cCtrlMenu::kPlay:
      play.m_Timer.ReleaseDelay();
      play.m_PlayThread.SetPlay();
      play.m_FileSound.Play(wave);
      break;
    case QV_cCtrlMenu::kPause:
      play.m_Timer.SetDelay();
      play.m_PlayThread.SetStop();
      play.m_FileSound.Pause(wave);
      break;
    case QV_cCtrlMenu::kClose:
      // Closing while paused first releases the pause, so the play thread and the file sound are
      // not left held.
      if (play.m_Timer.IsPaused()) {
        play.m_Timer.ReleaseDelay();
        play.m_PlayThread.SetPlay();
        play.m_FileSound.EndPause();
      }
      // Posted, not sent: the owner handles the close after this call has returned.
      PostTo(OwnerWindow(), UM_CLOSE_VIDEO, 0, 0);
      break;
    case QV_cCtrlMenu::kMute: play.m_FileSound.SetMute(wave, state == 0); break;
    case QV_cCtrlMenu::kBack:
      // Back and Forward only store a seek target computed from the current frame, the timer's
      // frame count and the file's frame count.
      play.m_nSeekTarget = file_seek::Back(play.m_nCurrent, play.m_Timer.GetFrameCount(), play.m_nFileFrameCount);
      break;
    case QV_cCtrlMenu::kForward:
      play.m_nSeekTarget = file_seek::Forward(play.m_nCurrent, play.m_Timer.GetFrameCount(), play.m_nFileFrameCount);
      break;
    default: break;
  }
}

void QV_c264Wnd::OnSafeSave(QV_cUserInfo* site, int on) {
  // Ignored unless the flag is for this window's own site and this is a stream window with a
  // recorder, so a flag for another site never starts recording here.
  if (!site || site != m_pInfo || GetType() != kStreamMode || !Recorder()) return;
  if (on)
    m_pPlay->StartRecording();
  else
    m_pPlay->StopRecording();
}

// False while no recorder exists; SetType makes one only in stream mode.
bool QV_c264Wnd::IsRecording() const { return Recorder() && Recorder()->IsRecording(); }

// ---- placement --------------------------------------------------------------

MessageWindow* QV_c264Wnd::OwnerWindow() const {
  // The grid view in stream mode; the hosting view for a file window.
  if (m_pOwner) return dynamic_cast<MessageWindow*>(m_pOwner.data());
  return dynamic_cast<MessageWindow*>(m_pHomeParent.data());
}

// The owner when there is one, otherwise the parent noted by InitWnd.
QWidget* QV_c264Wnd::HomeParent() const { return m_pOwner ? m_pOwner.data() : m_pHomeParent.data(); }

void QV_c264Wnd::ShowReturn() {
  // While in a group, the first step only asks the owner to leave the group view and clears the
  // flag.
  if (m_bInGroup) {
    SendTo(OwnerWindow(), UM_SHOW_GROUP, 1, 0);
    m_bInGroup = 0;
    return;
  }
  if (m_ePlacement == Placement::kChild) {
    QWidget* home = HomeParent();
    const QSize main = home ? home->window()->size() : QGuiApplication::primaryScreen()->size();
    // The cell geometry is saved so that a file window can later return to it.
    m_rcCell = geometry();
    focus_chain::Reparent(this, nullptr, Qt::Window);
    setWindowTitle(m_strTitle);
    setGeometry(main.width() / 2 - kPopupLeftFromCentre, main.height() / 2 - kPopupTopFromCentre,
                main.width() / 2, main.height() / 2);
    m_ePlacement = Placement::kPopup;
    show();
    PostTo(OwnerWindow(), UM_VIDEO_SELECT, 0, 0);
    if (home) home->update();
    return;
  }
  // Otherwise the window is a pop-up or maximized; it is hidden, its window state is cleared and
  // it is put back under its home parent as a child.
  hide();
  setWindowState(Qt::WindowNoState);
  focus_chain::Reparent(this, HomeParent(), Qt::Widget);
  m_ePlacement = Placement::kChild;
  if (!m_pOwner) {
    // No grid puts a file window back: it returns to where it was.
    setGeometry(m_rcCell);
    show();
    return;
  }
  // A grid owner places the returned window itself, so it is handed over with a synchronous send.
  SendTo(OwnerWindow(), UM_RETURN_WINDOW, AsWParam(static_cast<MessageWindow*>(this)), 0);
}

void QV_c264Wnd::ShowMaxied() {
  PostTo(OwnerWindow(), UM_VIDEO_SELECT, 0, 0);
  // The owner shows the Ctrl-click group instead when there is one.
  if (SendTo(OwnerWindow(), UM_SHOW_GROUP, 0, 0) != 0) return;
  // Only a cell's geometry is saved; going from pop-up to maximized keeps the cell saved earlier.
  if (m_ePlacement == Placement::kChild) m_rcCell = geometry();
  focus_chain::Reparent(this, nullptr, Qt::Window | Qt::FramelessWindowHint);
  m_ePlacement = Placement::kMaximized;
  showMaximized();
}

void QV_c264Wnd::ShowCtrlMenu() {
  if (GetType() == kStreamMode) {
    // A stream window asks its owner to select it and to show the control menu. A file window
    // calls OnShowCtrlMenu directly with itself as target.
    PostTo(OwnerWindow(), UM_VIDEO_SELECT, AsWParam(static_cast<MessageWindow*>(this)), 0);
    m_bHighlighted = 1;
    SetSelection(true);
    PostTo(OwnerWindow(), UM_CTRL_MENU, AsWParam(static_cast<MessageWindow*>(this)), 0);
  } else {
    OnShowCtrlMenu(AsWParam(static_cast<MessageWindow*>(this)), 0);
  }
}

void QV_c264Wnd::OnShowCtrlMenu(WPARAM w, LPARAM) {
  if (!m_pCtrlMenu) return;
  // The bar shows only when the request names this window; a request naming another window hides
  // it.
  if (FromParam<MessageWindow>(w) == static_cast<MessageWindow*>(this)) {
    PlaceCtrlMenu();
    m_pCtrlMenu->show();
    m_pCtrlMenu->raise();
  } else {
    m_pCtrlMenu->hide();
  }
}

void QV_c264Wnd::PlaceCtrlMenu() {
  // Example: in a 400x300 window the bar sits at (kPictureBorder, 300 - kHeight - kPictureBorder)
  // and is 400 - 2*kPictureBorder wide. std::max keeps the width from going negative in tiny
  // windows.
  if (m_pCtrlMenu)
    m_pCtrlMenu->setGeometry(kPictureBorder, height() - QV_cCtrlMenu::kHeight - kPictureBorder,
                             std::max(width() - 2 * kPictureBorder, 0), QV_cCtrlMenu::kHeight);
}

// ---- selection and menu -------------------------------------------------------

void QV_c264Wnd::SetSelection(bool selected) {
  m_bSelected = selected;
  // Losing selection also drops the highlight; gaining it leaves m_bHighlighted as the caller set
  // it.
  if (!selected) m_bHighlighted = 0;
  if (VideoRenderer* renderer = Renderer()) renderer->SetSelected(selected);
  update();
}

void QV_c264Wnd::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    if (GetType() != kStreamMode) return;  // file windows have no menu
    // popup returns at once, so WA_DeleteOnClose frees the menu when it closes.
    QMenu* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setTitle(QStringLiteral("Player"));
    for (int id : ContextMenuItems()) {
      if (id == 0) {
        menu->addSeparator();
        continue;
      }
      // id is captured by value, so each action calls OnCommand with its own id.
      QObject::connect(menu->addAction(MenuText(id)), &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    menu->popup(event->globalPosition().toPoint());
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  // Selection belongs to stream windows in their grid cell.
  if (GetType() != kStreamMode || m_ePlacement != Placement::kChild || m_bInGroup) return;
  auto* self = static_cast<MessageWindow*>(this);
  // Ctrl-click first deselects a selected window, then asks the owner to toggle its group
  // membership. A plain click only acts on an unselected window.
  if (event->modifiers() & Qt::ControlModifier) {
    if (m_bSelected) {
      SetSelection(false);
      PostTo(OwnerWindow(), UM_VIDEO_SELECT, 0, 0);
    }
    PostTo(OwnerWindow(), UM_VIDEO_GROUP_TOGGLE, AsWParam(self), 0);
  } else if (!m_bSelected) {
    m_bHighlighted = 1;
    SetSelection(true);
    PostTo(OwnerWindow(), UM_VIDEO_SELECT, AsWParam(self), 0);
  }
}

void QV_c264Wnd::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double-click toggles between the cell and the pop-up, or leaves a group or maximized view,
  // the same way as Return Viewer.
  if (event->button() == Qt::LeftButton) ShowReturn();
}

void QV_c264Wnd::closeEvent(QCloseEvent* event) {
  // Closing a pop-up puts the window back; it is never destroyed this way.
  event->ignore();
  // A child outside any group is left as it is.
  if (m_ePlacement != Placement::kChild || m_bInGroup) ShowReturn();
}

// The items depend on mode, group and placement, and 0 marks a separator. For example, a child in
// a numbered group offers only Show Maximized.
std::vector<int> QV_c264Wnd::ContextMenuItems() const {
  if (GetType() != kStreamMode) return {};
  if (m_bInGroup) return {kCmdReturnViewer};
  switch (m_ePlacement) {
    case Placement::kChild:
      if (m_nGroupNumber != 0) return {kCmdShowMaximized};
      return {kCmdShowDialog, kCmdShowMaximized};
    case Placement::kMaximized: return {kCmdReturnViewer};
    case Placement::kPopup: return {kCmdReturnViewer, 0, kCmdShowMaximized};
  }
  return {};
}

// ---- painting and size ----------------------------------------------------------

void QV_c264Wnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The frame shows before the first picture; the picture image carries its own.
  DrawSelectionFrame(painter, size(), m_bSelected);
  VideoRenderer* renderer = Renderer();
  if (!renderer) return;
  // A new picture's delay is noted once it is handed over: the backing store
  // is flushed as this paint returns, before a call posted now runs.
  if (m_pPlay->m_PictureDelay.Painted(renderer->Paint(painter)))
    QMetaObject::invokeMethod(
        this, [this] { m_pPlay->m_PictureDelay.Flushed(PictureDelay::Clock::now()); }, Qt::QueuedConnection);
  // The end-of-playback text is drawn inside the picture border, over the last picture.
  if (m_bPlaybackEnded) {
    const QRect picture = rect().adjusted(kPictureBorder, kPictureBorder, -kPictureBorder, -kPictureBorder);
    DrawPlaybackEnd(painter, picture, QV_cMultiLanguage::GetTrans("End of playback"));
  }
}

// Gives an empty image before InitEnvironment has made a renderer.
QImage QV_c264Wnd::ShownImage() const { return Renderer() ? Renderer()->ShownImage() : QImage(); }

void QV_c264Wnd::resizeEvent(QResizeEvent*) {
  // The renderer scales to the new size, and the control bar is moved to the new bottom edge.
  if (VideoRenderer* renderer = Renderer()) renderer->SetClientSize(size());
  PlaceCtrlMenu();
}

void QV_c264Wnd::showEvent(QShowEvent*) {
  VideoRenderer* renderer = Renderer();
  if (!renderer) return;
  renderer->SetVisible(true);
  // Frames that came while hidden were decoded, not drawn: the play thread
  // draws the newest, since no further frame may come to do it.
  if (GetType() == kStreamMode && renderer->HasUndrawn()) m_pPlay->m_Queue.Wake();
}

void QV_c264Wnd::hideEvent(QHideEvent*) {
  if (VideoRenderer* renderer = Renderer()) renderer->SetVisible(false);
}

// ---- timers -----------------------------------------------------------------------

void QV_c264Wnd::OnRecordTimer() {
  // While recording, the dot flips each tick; otherwise it is forced off, so a stopped recording
  // never leaves it lit.
  m_bRecordDot = IsRecording() ? !m_bRecordDot : 0;
  if (VideoRenderer* renderer = Renderer()) renderer->SetRecordDot(m_bRecordDot);
}

void QV_c264Wnd::OnBarTimer() {
  // Only the first tick changes the interval; later ticks keep 100 ms.
  if (m_BarTimer.interval() != kBarTimerMs) m_BarTimer.start(kBarTimerMs);
  if (!m_pCtrlMenu) return;
  const WindowPlayer& play = *m_pPlay;
  // The exchange clears the seek flag, so it is read only once. SetNotDrag(1) then lets the
  // position update below move the slider again.
  if (m_pPlay->m_bSeekDone.exchange(false)) m_pCtrlMenu->Slider().SetNotDrag(1);
  m_pCtrlMenu->SetRange(play.m_nFileFrameCount);
  m_pCtrlMenu->SetRate(play.m_nBarRate, play.m_Index.GetPal());
  // The position is not pushed while the slider is being dragged.
  if (m_pCtrlMenu->Slider().GetNotDrag()) m_pCtrlMenu->SetPos(play.m_nBarPos);
}

// ---- snapshots and statistics -----------------------------------------------------

void QV_c264Wnd::DeliverSnapshot(QImage snapshot) {
  // lock() gives null once the requesting page is gone, and the snapshot is then dropped.
  auto requester = m_Requester.lock();
  if (!requester) return;
  // Kept in a member because the page receives a pointer to it, not a copy.
  m_Snapshot = std::move(snapshot);
  (*requester)->OnMessage(UM_SNAPSHOT, AsWParam(&m_Snapshot), 0);
}

// Collects the player's counters into one value. pictureDelay turns the stored tick count into a
// steady_clock duration.
QV_c264Wnd::Stats QV_c264Wnd::GetStats() const {
  const WindowPlayer& play = *m_pPlay;
  Stats stats;
  stats.shown = play.m_nShown;
  stats.decoded = play.m_nDecoded;
  stats.droppedBeforeKey = play.m_Queue.DroppedBeforeKey();
  stats.droppedByBound = play.m_Queue.DroppedByBound();
  stats.recordSkipped = play.m_nRecordSkipped;
  stats.queued = play.m_Queue.Size();
  stats.pictureDelay = std::chrono::steady_clock::duration(play.m_PictureDelay.Ticks());
  return stats;
}

// ---- ending ------------------------------------------------------------------------

void QV_c264Wnd::CloseLater() {
  // Destroys first, so the player stops and the window is unbound, then hides. deleteLater defers
  // deletion until control returns to the event loop.
  DestroyWindow();
  hide();
  deleteLater();
}

void QV_c264Wnd::DestroyWindow() {
  // Runs only once; CloseLater and the destructor both call it.
  if (m_bDestroyed) return;
  // A window still bound would be handed frames afterwards.
  QV_cUserInfo::UnbindWindow(this);
  m_bDestroyed = true;
  m_BarTimer.stop();
  m_RecordTimer.stop();
  // A pending snapshot request is dropped, so no page gets a picture after this.
  m_Requester.reset();
  delete m_pCtrlMenu;
  m_pCtrlMenu = nullptr;
  // The play and loader threads are asked to stop here; they are joined in Finish, which runs
  // apart.
  m_pPlay->RequestStop();
  // The audio window may go next. Only a file's play thread hands sound over
  // as it plays (a stream's comes with its frames, unbound above), so only a
  // file window waits here, for the hand-over under way.
  m_pPlay->SetWaveWnd(nullptr);
  // The job holds its own copy of the shared player, so Finish may run after this window is
  // deleted.
  FinishApart([play = m_pPlay] { play->Finish(); });
  // Releases the last snapshot picture.
  m_Snapshot = QImage();
}

// These give the same results as rec264's functions: for example, word 0 of 4034 gives an acnt of
// 2 and a bcnt of 1008.
std::uint32_t QV_c264Wnd::framehead2acnt(std::uint32_t word0) { return rec264::framehead2acnt(word0); }
std::uint32_t QV_c264Wnd::framehead2bcnt(std::uint32_t word0) { return rec264::framehead2bcnt(word0); }
