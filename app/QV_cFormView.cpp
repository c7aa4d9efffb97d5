// Set-up, messages, window creation and removal, and teardown of the video
// grid. Layout and map placement are in QV_cFormView_layout.cpp, selection
// and the Ctrl+click group in QV_cFormView_select.cpp.
#include "QV_cFormView.h"

#include "QV_cUserInfo.h"
#include "QV_cUtil.h"
#include "audio/QV_cWaveWnd.h"
#include "button/QV_cButton.h"
#include "grid_layout.h"
#include "group/QV_cGroupViewer.h"
#include "map/QV_cMapViewer.h"
#include "qv_messages.h"
#include "window/QV_c264Wnd.h"

namespace {

constexpr int kPageButtonImage = 310;  // page up 310-312, page down 315-317
constexpr int kPageButtonImageStep = 5;

// "%s [CH% 2d]": channel 1 reads "[CH 1]", channel 10 "[CH 10]".
QString WindowTitle(const QString& siteName, int channel) {
  return siteName + QString::asprintf(" [CH% 2d]", channel + 1);
}

}  // namespace

QV_cFormView::QV_cFormView(QWidget* parent) : QWidget(parent) {
  QPalette back = palette();
  back.setColor(QPalette::Window, QColor(5, 6, 7));
  setPalette(back);
  setAutoFillBackground(true);
}

QV_cFormView::~QV_cFormView() {
  Teardown();
  m_pGroupViewer.reset();
}

void QV_cFormView::OnInitialUpdate() {
  QV_cRegedit::OnInitialUpdate();
  for (int i = 0; i < 2; ++i) {
    auto* button = new QV_cButton(this);
    button->SetMessage(UM_BTN_PAGE_UP + i);
    button->SetImageButton(kPageButtonImage + kPageButtonImageStep * i);
    button->SetCheckValue(1);  // the normal face from the start
    m_pBtnPage[std::size_t(i)] = button;
  }
  PlacePageButtons();
  m_nFirstRow = 0;
  m_pWaveWnd = std::make_unique<QV_cWaveWnd>(this);
  m_pWaveWnd->setGeometry(0, 0, 0, 0);
  m_pWaveWnd->hide();
  m_pWaveWnd->Init(&m_bMute);
  m_bmpBoard = QImage(QV_cUtil::GetCurrPath(1) + "Icon/Board.bmp");
}

// ---- messages ------------------------------------------------------------

LRESULT QV_cFormView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case UM_ADD_DVR_WINDOWS: OnAddDvrWindows(int(wParam), FromParam<QV_cUserInfo>(lParam)); return 0;
    case UM_DVR_STATUS:
      if (lParam == 2 || lParam == 12) RemoveWindows(int(wParam), nullptr, false);
      return 0;
    case UM_PLAYBACK_STOPPED:
      if (auto* site = FromParam<QV_cUserInfo>(wParam)) RemoveWindows(site->GetID() + kPlaybackId, site, true);
      return 0;
    case UM_SET_LAYOUT: OnSetLayout(FromParam<QPoint>(lParam)); return 0;
    case UM_BTN_PAGE_UP: OnPage(-1); return 0;
    case UM_BTN_PAGE_DOWN: OnPage(+1); return 0;
    case UM_SELECT_DVR:
      if (MapShown()) PlaceOnMap();
      return 0;
    case UM_VIDEO_SELECT: OnVideoSelect(FromParam<MessageWindow>(wParam)); return 0;
    case UM_VIDEO_GROUP_TOGGLE: OnGroupToggle(FromParam<MessageWindow>(wParam)); return 0;
    case UM_SHOW_GROUP: return OnShowGroup(wParam);
    case UM_RETURN_WINDOW: OnReturnWindow(FromParam<MessageWindow>(wParam)); return 0;
    case UM_SHOW_DVR_WINDOWS: OnShowDvrWindows(int(wParam), int(lParam)); return 0;
    case UM_CTRL_MENU:
      for (auto& wnd : m_arr264Wnd) wnd->OnShowCtrlMenu(wParam, 0);
      return 0;
    case UM_PLAYBACK_CHANNEL_DONE:
      if (wParam) OnPlaybackChannelDone(FromParam<std::atomic<MessageWindow*>>(wParam)->load());
      return 0;
    default: return 0;
  }
}

// ---- creating and removing windows --------------------------------------------

void QV_cFormView::OnAddDvrWindows(int kind, QV_cUserInfo* site) {
  if (!site || m_bTornDown) return;
  const bool playback = kind >= kPlaybackId;
  const int before = int(m_arr264Wnd.size());
  const QString folder = QV_cUtil::GetCurrPath(1);
  for (int i = 0; i < site->GetVideoChCount(kind); ++i) {
    auto wnd = std::make_unique<QV_c264Wnd>(this);
    if (!playback) wnd->SetLive();
    wnd->SetInfo(site);
    wnd->InitWnd(0);
    wnd->hide();
    const int channel = site->GetChID(kind, i);
    wnd->SetSubID(channel);
    wnd->SetTitle(WindowTitle(site->m_strName, channel));
    wnd->InitEnvironment(kind, folder);
    wnd->SetType(QV_c264Wnd::kStreamMode, this);
    wnd->SetWaveWnd(m_pWaveWnd.get());
    // Bound last: the receive thread, waiting for this broadcast, hands its
    // first frame to a window that is completely set up.
    if (playback)
      site->Set264_Search(wnd.get(), i);
    else
      site->Set264_Live(wnd.get(), i);
    m_arr264Wnd.push_back(std::move(wnd));
  }
  if (MapShown()) return PlaceOnMap();
  // A playback opens where the operator looks: the grid pages to its windows.
  const int n = int(m_arr264Wnd.size());
  const int first =
      playback && n > before ? grid_layout::FirstRowShowing(m_nFirstRow, before, n, m_szGrid) : m_nFirstRow;
  if (first == m_nFirstRow) return LayOut(before);
  m_nFirstRow = first;
  ClearSelection();  // as every scroll does
  LayOut(0);
}

void QV_cFormView::OnPlaybackChannelDone(const MessageWindow* ended) {
  // The window stays with its last picture, which now says that nothing follows.
  for (auto& wnd : m_arr264Wnd) {
    if (static_cast<const MessageWindow*>(wnd.get()) == ended) wnd->SetPlaybackEnded();
  }
}

void QV_cFormView::RemoveWindows(int id, QV_cUserInfo* site, bool playback) {
  QV_c264Wnd* selected = nullptr;
  if (const int sel = QV_cUserDB::GetChoiceSel(); sel >= 0 && sel < int(m_arr264Wnd.size()))
    selected = m_arr264Wnd[std::size_t(sel)].get();
  int lastRemoved = -1;
  for (std::size_t i = 0; i < m_arr264Wnd.size();) {
    QV_c264Wnd* wnd = m_arr264Wnd[i].get();
    if (wnd->GetID() != id) {
      ++i;
      continue;
    }
    // The sound of the stream that ends stops with it.
    if (QV_cUserInfo* owner = site ? site : wnd->GetInfo(); owner && m_pWaveWnd) {
      std::atomic<int>* echo = playback ? owner->m_bSearchEcho : owner->m_bLiveEcho;
      for (int ch = 0; ch < owner->GetLimitCh(); ++ch) {
        if (echo[ch].exchange(0) != 0) {
          m_pWaveWnd->StopSound(1, 1);
          break;
        }
      }
    }
    // The group viewer reads this array: it must not hand back a window that went.
    for (QV_c264Wnd*& entry : m_pGroupWnd)
      if (entry == wnd) entry = nullptr;
    if (wnd == selected) selected = nullptr;
    // A handler below this one may still use the window (it can be the
    // window's own, or a nested event loop's): it is destroyed now, its
    // threads end apart, and the widget goes later.
    m_arr264Wnd[i].release()->CloseLater();
    m_arr264Wnd.erase(m_arr264Wnd.begin() + std::ptrdiff_t(i));
    lastRemoved = int(i);
  }
  if (lastRemoved < 0) return;
  m_nFirstRow = grid_layout::FirstRowAfterRemoval(m_nFirstRow, lastRemoved, int(m_arr264Wnd.size()), m_szGrid);
  // The selection is an index into the list, which just moved.
  if (QV_cUserDB::GetChoiceSel() >= 0) QV_cUserDB::SetChoiceSel(IndexOf(selected));
  EmptyCtrlGroup();
  LayOut(0);
}

// ---- teardown ---------------------------------------------------------------------

void QV_cFormView::Teardown() {
  if (m_bTornDown) return;
  m_bTornDown = true;
  m_pGroupWnd.fill(nullptr);
  m_CtrlGroup.Clear();
  // Every window's threads are asked to end first, so they end together;
  // then each window unbinds, lets go of the audio window and leaves them to
  // end apart (the program's close waits for them).
  for (auto& wnd : m_arr264Wnd) wnd->RequestStop();
  m_arr264Wnd.clear();
  if (m_pWaveWnd) {
    m_pWaveWnd->Close();
    m_pWaveWnd.reset();
  }
}

void QV_cFormView::OnFrameMoved() {
  for (auto& wnd : m_arr264Wnd) wnd->OnMove(0, 0);
}

int QV_cFormView::IndexOf(const MessageWindow* wnd) const {
  if (!wnd) return -1;
  for (std::size_t i = 0; i < m_arr264Wnd.size(); ++i)
    if (static_cast<const MessageWindow*>(m_arr264Wnd[i].get()) == wnd) return int(i);
  return -1;
}
