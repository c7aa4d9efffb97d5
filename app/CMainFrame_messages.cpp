// The main window as the program's switchboard: the libraries' questions
// answered from the data facade, notices relayed to the panels that own the
// work, the pop-ups, map mode and the audio-channel pop-up.
#include <QMenu>

#include "CMainFrame.h"
#include "QV_cAddSlider.h"
#include "QV_cAlarmView.h"
#include "QV_cControlDlg.h"
#include "QV_cCoolDialogBar.h"
#include "QV_cEventManager.h"
#include "QV_cFormView.h"
#include "QV_cMenuButton.h"
#include "QV_cMenuView.h"
#include "QV_cPopManager.h"
#include "QV_cPop_SettingDvr.h"
#include "QV_cSearchView.h"
#include "QV_cSelected.h"
#include "QV_cUpdateData.h"
#include "QV_cUserInfo.h"
#include "audio/QV_cWaveWnd.h"
#include "map/QV_cMapViewer.h"
#include "qv_messages.h"
#include "ui_thread.h"

namespace {

constexpr int kAccountManager = 128;  // the user pop-up opens the account manager directly
constexpr QPoint kAudioPopupAt(23, 265);  // beside the side panel's channel buttons

}  // namespace

// Answers 0 before LoadFrame has finished and after DestroyWindow, so the pop-up manager, data
// facade, side panel and grid used below are only reached while they exist; the queries return
// their answer, every other message returns 0.
LRESULT CMainFrame::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!m_bCreated || m_bDestroyed) return 0;
  switch (msg) {
    case UM_SELECT_DVR:
    // Selecting another DVR or a change of the site database hides every configuration pop-up.
    case UM_DB_CHANGED: m_pPopManager->AllHideWnds(); return 0;
    case UM_SHOW_POPUP: m_pPopManager->ShowWindow(UINT(wParam), lParam); return 0;
    case UM_BTN_USER_ACCOUNT:
      // Only permission levels below 2 open the account manager; the button does nothing for the
      // others.
      if (QV_cUserDB::GetPermision() < 2) m_pPopManager->ShowWindow(1, kAccountManager);
      return 0;
    case UM_LOGON_CHANGED: OnLogonChanged(int(wParam)); return 0;

    case UM_QUERY_GROUP_ONLINE: return m_pUpdateData->GetGroupCount(wParam, lParam);
    case UM_QUERY_DVR_ICON: return m_pUpdateData->GetInfoCount(wParam, lParam);
    case UM_QUERY_DVR_STATUS: return m_pUpdateData->GetInfoStatus(wParam, lParam);
    case UM_QUERY_CONTROL_BAR: return m_pControlDlg->isVisible() ? 1 : 0;
    // The grid's mute flag, read through the pointer GetMute hands out.
    case UM_QUERY_SOUND_STATE: return *GetFormView()->GetMute();
    case UM_QUERY_SETTING_OPEN: return m_pSettingDvr && m_pSettingDvr->isVisible() ? 1 : 0;
    // Null whenever no setting window exists, even if a setting site was recorded.
    case UM_GET_SETTING_DVR: return LRESULT(AsWParam(ListedSettingSite()));

    case UM_PLAYBACK_FAILED: RelayToSearchPage(UM_PLAYBACK_FAILED, wParam); return 0;
    // A playback's first data reaches the search page as a DVR status notice; a failure and a
    // start both end the header's busy state.
    case UM_PLAYBACK_DATA_STARTED: RelayToSearchPage(UM_DVR_STATUS, wParam); return 0;
    case UM_REFRESH_HEADER_1:
    case UM_REFRESH_HEADER_2: BusyEnd(); return 0;
    case UM_OPEN_EVENT_MANAGER: m_pEventManager->Init(int(wParam)); return 0;
    case UM_AUDIO_DATA:
      if (QV_cWaveWnd* wave = GetFormView()->GetWaveWnd()) SendTo(wave, UM_AUDIO_DATA, wParam, lParam);
      return 0;
    case UM_SAVE_COMPLETE_NOTICE: SendTo(GetAlarmView(), UM_SAVE_COMPLETE_NOTICE, kNoticeSaveComplete, 0); return 0;
    case UM_FOCUS_GRID: GetFormView()->setFocus(); return 0;

    case UM_MAP_MODE: OnMapMode(int(wParam)); return 0;
    case UM_AUDIO_POPUP: OnAudioPopup(FromParam<QV_cUserInfo>(wParam), int(lParam)); return 0;
    // Decided by the panel's own visibility, so the button shows a hidden panel and hides a shown
    // one.
    case UM_BTN_POPUP: m_pDialogBar->setVisible(!m_pControlDlg->isVisible()); return 0;
    case UM_BTN_MUTE: OnMute(); return 0;

    case UM_EVENT_PAGE: OnEventPage(int(wParam)); return 0;
    case UM_EVENT_LOG_MENU: OnEventLogMenu(FromParam<const QString>(wParam), FromParam<const QString>(lParam)); return 0;
    case UM_EVENT_PLAYBACK: OnEventPlayback(FromParam<const QV_sEventPlayback>(wParam)); return 0;

    case UM_OPEN_DVR_SETTING: OnOpenDvrSetting(FromParam<QV_cUserInfo>(wParam), int(lParam)); return 0;
    case UM_SEND_DVR_SECTION: return OnSendDvrSection(wParam, lParam);
    case UM_CLOSE_DVR_SETTING:
      // A nonzero m_nSettingFresh means a window was opened after this request was queued and its
      // queued reset has not run yet, so the request was meant for an older window and is dropped.
      if (m_nSettingFresh == 0) CloseSettingDvr();
      return 0;
    case UM_DVR_STATUS: OnSettingDvrStatus(int(wParam), int(lParam)); return 0;
    default: return 0;
  }
}

// ---- relays ------------------------------------------------------------------------

void CMainFrame::RelayToSearchPage(UINT msg, WPARAM site) {
  // Posted by a connection's worker: the site may have been deleted since.
  if (m_pUpdateData->IsListed(FromParam<QV_cUserInfo>(site))) {
    // The search page is told only while the site is still listed; BusyEnd still runs for a site
    // that is gone.
    if (QV_cSearchView* search = m_pControlDlg->GetSearchView()) SendTo(search, msg, site, 0);
  }
  BusyEnd();
}

void CMainFrame::BusyEnd() {
  if (QV_cSelected* header = m_pControlDlg->GetSelectedView()) SendTo(header, UM_BUSY_END, 0, 0);
}

void CMainFrame::OnLogonChanged(int on) {
  // Logging on changes nothing here; only on == 0 reaches the close.
  if (on) return;
  // Logging out ends what needs an administrator; the pop-up manager hides
  // the pop-ups itself. Connections and video keep running.
  CloseSettingDvr();
}

void CMainFrame::OnMute() {
  QV_cWaveWnd* wave = GetFormView()->GetWaveWnd();
  if (!wave) return;
  // Only a returned state of exactly 1 gives the mute button its second image.
  const int muted = wave->SetMute();
  GetMenuView()->Button(QV_cMenuView::kMute)->SetSecondImage(muted == 1);
}

// ---- map mode -------------------------------------------------------------------

void CMainFrame::OnMapMode(int on) {
  m_bMapMode = on;
  QV_cFormView* grid = GetFormView();
  // The selection is cleared on either switch, since the windows change place.
  grid->ClearSelection();
  // Only the value 1 shows the map; any other value hides it, while m_bMapMode keeps the value as
  // given.
  if (on == 1) {
    const QPoint current = m_pControlDlg->GetCurrentUser();
    // The side panel's current selection goes to the map viewer as x in wParam and y in lParam
    // before it is shown.
    SendTo(m_pMapViewer, UM_SELECT_DVR, WPARAM(current.x()), LPARAM(current.y()));
    m_pMapViewer->show();
    m_pMapViewer->raise();
    grid->PlaceOnMap();
  } else {
    m_pMapViewer->hide();
    // Laid out from index 0, so every window returns to the grid.
    grid->LayOut(0);
  }
}

// ---- the audio-channel pop-up ----------------------------------------------------

void CMainFrame::OnAudioPopup(QV_cUserInfo* site, int mode) {
  const bool shown = m_pAddSlider->isVisible();
  // Request is given the current visibility; when it refuses, nothing changes and the timer is not
  // restarted.
  if (!m_AudioPopup.Request(shown)) return;  // an animation is running
  // Site and mode are set only while the pop-up is hidden; a request while it is shown keeps the
  // previous ones.
  if (!shown) m_pAddSlider->SetUserInfo(site, mode);
  m_AudioTimer.start();
}

void CMainFrame::OnAudioTimer() {
  const AudioPopupAnimation::Frame frame = m_AudioPopup.Tick();
  // Each tick places the pop-up at the fixed point beside the channel buttons, at the size of the
  // current frame.
  if (frame.show)
    m_pAddSlider->ShowAt(m_pControlDlg, QRect(kAudioPopupAt, frame.size));
  else
    m_pAddSlider->hide();
  // The timer keeps firing until the animation reports its last frame.
  if (!frame.done) return;
  m_AudioTimer.stop();
  // Focus is taken only when the last frame left the pop-up shown.
  if (m_pAddSlider->isVisible()) m_pAddSlider->setFocus(Qt::PopupFocusReason);
}
