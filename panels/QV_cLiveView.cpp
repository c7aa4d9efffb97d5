/*
 * Drives the Live page for one site at a time, held in m_pDvr and taken from the panel's selection
 * or from a focused video window. Refresh turns the site's status and PTZ capability into enabled
 * buttons, the record box and the zoom and focus read-outs. OnMessage first tries the camera-pad
 * translation, then dispatches selection, status, log-on and button messages. SetPtzTarget reads
 * the target camera's capability, tells the site which channel to steer, and re-enables the lens
 * and pad buttons only when that capability changed. A gone-listener clears both stored site
 * pointers before a site is freed.
 */
#include "QV_cLiveView.h"

#include <QCheckBox>
#include <QPainter>

#include "QV_c16Panel.h"
#include "QV_cUpdateData.h"
#include "QV_cUserDB.h"
#include "QV_cUserInfo.h"
#include "button/QV_cButton.h"
#include "color_ref.h"
#include "live_controls.h"
#include "operator_rights.h"
#include "page_paint.h"
#include "page_top.h"
#include "panel_paint.h"
#include "protocol/dvr_commands.h"
#include "qv_messages.h"

using page_paint::EdgeRect;

namespace {

// One image button of the page: the bus message it carries, the image number handed to
// MakePageButton, and its place in page coordinates.
struct PadButton {
  int message;
  int image;
  QRect place;
};

// Connection index that SendToDvr passes to SendData for each pad, lens and PTZ channel line.
constexpr int kReportConnection = 0;

// Zoom minus, zoom plus, focus minus and focus plus, in the order of m_pBtnLens; DrawValueBar
// reads element 0 to colour its mark.
const PadButton kLens[4] = {
    {UM_BTN_ZOOM_MINUS, 30, QRect(30, 243, 16, 16)},
    {UM_BTN_ZOOM_PLUS, 35, QRect(145, 243, 16, 16)},
    {UM_BTN_FOCUS_MINUS, 30, QRect(30, 318, 16, 16)},
    {UM_BTN_FOCUS_PLUS, 35, QRect(145, 318, 16, 16)},
};

// The eight pad directions, going clockwise from up-right; m_pBtnPtz keeps this order.
const PadButton kPad[8] = {
    {UM_BTN_PTZ_UP_RIGHT, 40, QRect(148, 394, 16, 16)},   {UM_BTN_PTZ_RIGHT, 45, QRect(179, 414, 16, 16)},
    {UM_BTN_PTZ_DOWN_RIGHT, 50, QRect(148, 434, 16, 16)}, {UM_BTN_PTZ_DOWN, 55, QRect(111, 447, 16, 16)},
    {UM_BTN_PTZ_DOWN_LEFT, 60, QRect(74, 434, 16, 16)},   {UM_BTN_PTZ_LEFT, 65, QRect(42, 414, 16, 16)},
    {UM_BTN_PTZ_UP_LEFT, 70, QRect(74, 394, 16, 16)},     {UM_BTN_PTZ_UP, 75, QRect(111, 381, 16, 16)},
};

const QRect kCameraArea = EdgeRect(8, 190, 233, 480);  // what a change of the camera's capability repaints
// Tops of the zoom and focus value bars, each drawn inside its own frame next to its read-out.
constexpr int kZoomBarY = 246;
constexpr int kFocusBarY = 321;

}  // namespace

QV_cLiveView::QV_cLiveView(QV_cUpdateData* data, QWidget* parent) : QWidget(parent), m_pUpdateData(data) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  OnInitDialog();
  // The listener also forgets the remembered log-out site, so a later log-on never restores a
  // freed one.
  QV_cUserInfo::AddGoneListener(this, [this](QV_cUserInfo* site) {
    if (site == m_pLoggedOutDvr) m_pLoggedOutDvr = nullptr;
    if (site == m_pDvr) SetDvr(nullptr);
  });
}

QV_cLiveView::~QV_cLiveView() {
  // The listener is removed first, so no callback reaches a page that is being torn down.
  QV_cUserInfo::RemoveGoneListener(this);
  DeleteWnd();
}

void QV_cLiveView::OnInitDialog() {
  // MakePageTop builds the controls shared with the Search page; the lens, pad and centre buttons
  // belong to this page only. m_pDvr is still null, so the closing Refresh disables all of them.
  QV_cRegedit::OnInitDialog();
  page_paint::SetUpPageLook(*this);
  const QV_sPageTop top = MakePageTop(this);
  m_pBtnConnect = top.start;
  m_pBtnDisconnect = top.stop;
  m_pBtnVolDown = top.volumeDown;
  m_pBtnVolUp = top.volumeUp;
  m_pChannelPanel = top.channels;
  m_pBtnAudio = top.audio;
  m_pCheckSave = top.saveBox;
  QObject::connect(m_pCheckSave, &QCheckBox::clicked, this, [this](bool checked) { OnRecordBox(checked); });
  for (int i = 0; i < 4; ++i) m_pBtnLens[i] = MakePageButton(this, kLens[i].message, kLens[i].image, kLens[i].place);
  for (int i = 0; i < 8; ++i) m_pBtnPtz[i] = MakePageButton(this, kPad[i].message, kPad[i].image, kPad[i].place);
  m_pBtnCenter = MakePageButton(this, 0, 80, QRect(96, 404, 45, 37));
  Refresh();
}

// ---- site and state ---------------------------------------------------------------

void QV_cLiveView::SetDvr(QV_cUserInfo* site) {
  // The site is refused while nobody is logged on, which keeps SendToDvr and OnConnect inert until
  // the next log-on.
  m_pDvr = SomebodyLoggedOn() ? site : nullptr;
  Refresh();
}

// Log-out remembers the site and camera, then drops the site. Log-on looks up the site at
// m_selected and restores the camera only when the site matches. For example, site A on camera 3
// at log-out with A still selected gives camera 3 again; with B selected there is no target.
void QV_cLiveView::OnLogOnChanged(bool loggedOn) {
  if (!loggedOn) {
    m_pLoggedOutDvr = m_pDvr;
    // Saved before SetDvr, because its Refresh resets m_nPtzCamera to -1.
    m_nLoggedOutCamera = m_nPtzCamera;
    SetDvr(nullptr);
    return;
  }
  QV_cUserInfo* site = m_pUpdateData ? m_pUpdateData->GetInfo(m_selected.x(), m_selected.y()) : nullptr;
  SetDvr(site);
  // This must come after SetDvr, because SetPtzTarget returns at once when there is no site.
  if (site && site == m_pLoggedOutDvr && m_nLoggedOutCamera >= 0) SetPtzTarget(m_nLoggedOutCamera);
  m_pLoggedOutDvr = nullptr;
}

// Status 0 means not connected; any other value counts as connected.
bool QV_cLiveView::SiteConnected() const { return m_pDvr && m_pDvr->GetStatus() != 0; }

// Recomputes every control from the site's current state on each call. EnableFor decides from
// status, play button and the stored capability. The zoom and focus read-outs point into the
// site's own fields, so painting always shows the site's current values.
void QV_cLiveView::Refresh(const QPoint* focus) {
  if (m_pDvr && !SomebodyLoggedOn()) m_pDvr = nullptr;
  if (m_pDvr) {
    const int status = m_pDvr->GetStatus();
    const auto on = live_controls::EnableFor(true, status, m_pDvr->GetPlayButton(0), m_nPtz);
    m_pBtnConnect->SetEnable(on.connect, 1, nullptr);
    m_pBtnDisconnect->SetEnable(on.disconnect, 1, nullptr);
    m_pBtnVolDown->SetEnable(on.volume, 1, nullptr);
    m_pBtnVolUp->SetEnable(on.volume, 1, nullptr);
    // Without a focus point the target becomes -1: the capability is still read, but no channel
    // command is sent.
    SetPtzTarget(focus ? focus->y() : -1);
    m_pCheckSave->setEnabled(on.recordBox);
    m_pCheckSave->setChecked(m_pDvr->GetLiveSave() != 0);
    m_pZoomValue = &m_pDvr->m_nZoom;
    m_pFocusValue = &m_pDvr->m_nFocus;
    m_pBtnAudio->SetEnable(on.audio, 1, nullptr);
  } else {
    // With no site, every control is off and the PTZ state is reset. The next SetPtzTarget
    // therefore sees a changed capability whenever the camera has one, and re-enables the buttons.
    for (QV_cButton* button : {m_pBtnConnect, m_pBtnDisconnect, m_pBtnVolDown, m_pBtnVolUp, m_pBtnCenter, m_pBtnAudio})
      button->SetEnable(0, 1, nullptr);
    for (QV_cButton* button : m_pBtnLens) button->SetEnable(0, 1, nullptr);
    for (QV_cButton* button : m_pBtnPtz) button->SetEnable(0, 1, nullptr);
    m_pCheckSave->setEnabled(false);
    m_pCheckSave->setChecked(false);
    m_pZoomValue = nullptr;
    m_pFocusValue = nullptr;
    m_nPtz = 0;
    m_nPtzCamera = -1;
  }
  m_pChannelPanel->SetUserInfo(m_pDvr, 0);
  m_pChannelPanel->update();
  update();
}

// The channel command goes out on every call that names a camera, even the same one. The lens and
// pad buttons and the camera area change only when the capability differs from m_nPtz.
void QV_cLiveView::SetPtzTarget(int camera) {
  if (!m_pDvr) return;
  const int ptz = m_pDvr->GetPtZf(camera);
  m_nPtzCamera = camera;
  if (camera >= 0) {
    m_pDvr->m_nPtzCh = camera;
    SendToDvr(dvrproto::PtzChannelCommand(camera));
  }
  if (ptz == m_nPtz) return;
  m_nPtz = ptz;
  update(kCameraArea);
  // Play button 0 is passed because only the camera answer of EnableFor is used here.
  const bool camerasOn = live_controls::EnableFor(true, m_pDvr->GetStatus(), 0, ptz).camera;
  for (QV_cButton* button : m_pBtnLens) button->SetEnable(camerasOn, 1, nullptr);
  for (QV_cButton* button : m_pBtnPtz) button->SetEnable(camerasOn, 1, nullptr);
}

// Both checks are repeated here, so a message arriving after log-out sends nothing.
void QV_cLiveView::SendToDvr(const std::string& line) {
  if (m_pDvr && SomebodyLoggedOn()) m_pDvr->SendData(kReportConnection, QString::fromStdString(line));
}

// ---- messages -------------------------------------------------------------------

LRESULT QV_cLiveView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // PadCommand maps pad and lens presses to a command line that is sent before the switch; any
  // other message falls through to the switch.
  if (const auto line = live_controls::PadCommand(msg)) {
    SendToDvr(*line);
    return 0;
  }
  switch (msg) {
    case UM_SELECT_DVR:
      // The selection is kept even when SetDvr refuses the site, so OnLogOnChanged can look it up
      // later.
      m_selected = QPoint(int(wParam), int(lParam));
      SetDvr(m_pUpdateData ? m_pUpdateData->GetInfo(int(wParam), int(lParam)) : nullptr);
      break;
    case UM_FOCUS_CHANNEL:
      // m_pDvr is set directly rather than through SetDvr; Refresh then makes the y of lParam's
      // point the PTZ target channel.
      m_pDvr = m_pUpdateData && SomebodyLoggedOn() ? m_pUpdateData->GetFocusPlayer(FromParam<MessageWindow>(wParam)) : nullptr;
      Refresh(FromParam<const QPoint>(lParam));
      break;
    case UM_DVR_STATUS: Refresh(); break;
    case UM_RECORD_FLAG:  // a recording failure switched the site's flag off
      if (m_pDvr && FromParam<QV_cUserInfo>(wParam) == m_pDvr) m_pCheckSave->setChecked(m_pDvr->GetLiveSave() != 0);
      break;
    case UM_PTZ_TARGET: SetPtzTarget(int(wParam)); break;
    case UM_LOGON_CHANGED: OnLogOnChanged(wParam != 0); break;
    case UM_BTN_START:
      if (isVisible()) OnConnect();
      break;
    case UM_BTN_STOP:
      if (isVisible()) OnDisconnect();
      break;
    // The shared volume moves by 5 per press, for example 40 becomes 45 on Volume Up.
    case UM_BTN_VOLUME_DOWN: OnVolume(-5); break;
    case UM_BTN_VOLUME_UP: OnVolume(+5); break;
    // Any image button's release sends the pad stop line, whether or not a pad button was pressed.
    case UM_BUTTON_RELEASED: SendToDvr(live_controls::PadStopCommand()); break;
    case UM_BTN_AUDIO:
      if (isVisible()) QV_cUserDB::SendToMainWnd(UM_AUDIO_POPUP, AsWParam(m_pDvr), 0);
      break;
    default: break;
  }
  return 0;
}

void QV_cLiveView::OnConnect() {
  if (m_pDvr && SomebodyLoggedOn()) m_pDvr->Connect(1);
}

void QV_cLiveView::OnDisconnect() {
  if (!m_pDvr) return;
  m_pDvr->DisConnect(1);
  m_pDvr->m_bLiveClosed = 1;  // the automatic reconnection leaves it alone
  // Clears the PTZ target; for -1 no channel command is sent.
  SetPtzTarget(-1);
}

void QV_cLiveView::OnVolume(int delta) {
  // The volume is a single value on QV_cUserInfo rather than per site; only the volume rectangle
  // is repainted.
  QV_cUserInfo::SetVolumn(QV_cUserInfo::GetVolumn() + delta);
  update(page_paint::kVolumeRect);
}

void QV_cLiveView::OnRecordBox(bool checked) {
  if (m_pDvr && SomebodyLoggedOn()) m_pDvr->SetLiveSave(checked ? 1 : 0);
}

// ---- painting --------------------------------------------------------------------

void QV_cLiveView::paintEvent(QPaintEvent*) {
  using namespace page_paint;
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  // The page top lights by connection, and the camera frames light by PTZ capability.
  const bool siteLit = SiteConnected();
  const bool cameraLit = m_nPtz != 0;

  DrawPageTop(painter, *this, siteLit);

  DrawFrame(painter, *this, EdgeRect(8, 200, 233, 480), cameraLit);
  DrawCaption(painter, *this, {15, 196}, QStringLiteral(" PT/ZF "), cameraLit);
  DrawFrame(painter, *this, EdgeRect(15, 220, 226, 275), cameraLit);
  DrawCaption(painter, *this, {22, 216}, FrameCaption("Zoom"), cameraLit);
  DrawFrame(painter, *this, EdgeRect(15, 295, 226, 350), cameraLit);
  DrawCaption(painter, *this, {22, 291}, FrameCaption("Focus"), cameraLit);
  DrawFrame(painter, *this, EdgeRect(15, 370, 226, 469), cameraLit);
  DrawCaption(painter, *this, {22, 366}, FrameCaption("Pan Tilt"), cameraLit);

  painter.setPen(ToQColor(GetTextColor()));
  // Without a site both read-outs show "--". With the format "% 3d", a zoom of 4 reads " X  4".
  DrawTextAt(painter, 173, 247, m_pZoomValue ? QString::asprintf(" X% 3d", *m_pZoomValue) : QStringLiteral("  --"));
  DrawTextAt(painter, 173, 322, m_pFocusValue ? QString::asprintf("% 6d", *m_pFocusValue) : QStringLiteral("  --"));
  DrawValueBar(painter, kZoomBarY, m_pZoomValue);
  DrawValueBar(painter, kFocusBarY, m_pFocusValue);
}

// Draws the grey track first. With a value it adds a mark between x 57+t and 59+t, orange while
// the lens buttons are enabled and brown otherwise, so the mark dims with the controls.
void QV_cLiveView::DrawValueBar(QPainter& painter, int y, const int* value) {
  using namespace page_paint;
  painter.fillRect(EdgeRect(55, y, 136, y + 10), ToQColor(kGrey));
  if (!value) return;
  const int t = live_controls::ValueMarkOffset(*value);
  const bool lensOn = m_pBtnLens[0]->isEnabled();
  painter.fillRect(EdgeRect(57 + t, y - 2, 59 + t, y + 13), ToQColor(lensOn ? kOrange : kBrown));
}
