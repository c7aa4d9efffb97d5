/*
 * Draws the side panel's selection header from the group and DVR indices it keeps, looking the
 * site up again through the control dialog's update data on each use rather than holding a site
 * pointer. UM_SELECT_DVR sets the indices; status, database and audio messages only repaint; and
 * the busy messages start and stop a timer that steps the dots and repaints just their row.
 * PictureIndex chooses both the picture and the frame pen, TextLines gives the two text lines, and
 * DrawTexts adds the channel, the live mark and the playback mark.
 */
#include "QV_cSelected.h"

#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

#include "QV_cControlDlg.h"
#include "QV_cUpdateData.h"
#include "QV_cUserInfo.h"
#include "color_ref.h"
#include "panel_paint.h"
#include "panel_text.h"
#include "qv_messages.h"

namespace {

// The order matches the values PictureIndex returns, 0 to 4.
const char* const kPictureFiles[QV_cSelected::kIconCount] = {"folder_close.bmp", "folder_open.bmp", "connect_no.bmp",
                                                          "connect_ing.bmp", "connect_yes.bmp"};

}  // namespace

QV_cSelected::QV_cSelected(QV_cControlDlg* parent) : QWidget(parent), m_pControlDlg(parent) { OnInitDialog(); }

void QV_cSelected::OnInitDialog() {
  QV_cRegedit::OnInitDialog();
  InitObject();
  SetBkBrush(RGB(0, 0, 0));
  SetTextColor(RGB(0, 224, 0));
  SetSelPen(PS_SOLID, 1, RGB(0, 224, 0));
  SetDefaultPen(PS_SOLID, 1, RGB(226, 226, 112));
  SetDefaultBrush(RGB(0, 224, 0));
  m_penOff = MakePen(PS_SOLID, 1, RGB(160, 0, 0));
  // paintEvent skips any image that is null, so a picture that does not load leaves only the
  // frame.
  for (int i = 0; i < kIconCount; ++i) m_pIcon[i] = LoadIconFile(kPictureFiles[i]);
  m_dotTimer.setInterval(kDotMillis);
  QObject::connect(&m_dotTimer, &QTimer::timeout, this, [this] { OnDotTimer(); });
}

// Null with no control dialog, no update data or a group selected (m_nDvr below 0); otherwise
// whatever GetInfo returns for the pair, which can be null once the DVR is gone from the database.
QV_cUserInfo* QV_cSelected::SelectedSite() const {
  QV_cUpdateData* data = m_pControlDlg ? m_pControlDlg->GetUpdateDataWnd() : nullptr;
  return data && m_nDvr >= 0 ? data->GetInfo(m_nGroup, m_nDvr) : nullptr;
}

QPoint QV_cSelected::GetSelection() {
  // The site (null for a group) goes out as wParam and the group as lParam before the pair is
  // returned, so every call also informs the listeners.
  QVMessage(UM_SELECTION_INFO, AsWParam(SelectedSite()), LPARAM(m_nGroup));
  return {m_nGroup, m_nDvr};
}

int QV_cSelected::PictureIndex() const {
  // For a group the dialog's group status is the picture (0 closed, 1 open); with no dialog it is
  // 0.
  if (m_nDvr < 0) return m_pControlDlg ? m_pControlDlg->GetGroupStatus(m_nGroup) : 0;
  const QV_cUserInfo* site = SelectedSite();
  if (!site) return 0;
  const int status = site->GetStatus();
  // Statuses map on by two: 1 gives 3 (connecting), 2 gives 4 (connected); anything higher gives
  // more than 4, which paintEvent clamps.
  return status < 0 ? 2 : status + 2;  // -1: its host did not resolve, not connected
}

LRESULT QV_cSelected::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case UM_SELECT_DVR: {
      QV_cUpdateData* data = m_pControlDlg ? m_pControlDlg->GetUpdateDataWnd() : nullptr;
      const int groups = data ? data->GetGroupCount() : 0;
      // A group index at or past the count becomes the last group: with 3 groups, wParam 5 gives
      // 2; with no groups the value is kept.
      m_nGroup = groups > 0 && int(wParam) >= groups ? groups - 1 : int(wParam);
      m_nDvr = int(lParam);
      // Called for its UM_SELECTION_INFO broadcast; the returned pair is not needed here.
      GetSelection();
      update();
      break;
    }
    case UM_DVR_STATUS:
    case UM_ADD_DVR_WINDOWS:
    case UM_PLAYBACK_STOPPED: {
      // A number below 128 is a DVR id: only the shown DVR's change repaints.
      if (wParam < WPARAM(QV_cUserInfo::kPlaybackSel)) {
        const QV_cUserInfo* shown = SelectedSite();
        // No shown site, or a different id, skips the repaint.
        if (!shown || shown->GetID() != int(wParam)) break;
      }
      update();
      break;
    }
    case UM_DB_CHANGED:
    case UM_SELECT_AUDIO: update(); break;
    case UM_BUSY_BEGIN:
      m_dots.Begin();
      // Begin resets the row first; the timer then repeats every kDotMillis (70 ms).
      m_dotTimer.start();
      break;
    case UM_BUSY_END:
      // The timer stops before End so no step runs on a finished row; the repaint clears the dots.
      m_dotTimer.stop();
      m_dots.End();
      update();
      break;
    default: break;
  }
  return 0;
}

void QV_cSelected::resizeEvent(QResizeEvent* event) {
  // The dot row ends 10 pixels short of the widget's right edge.
  m_dots.width = event->size().width() - 10;
  // While busy, Begin runs again so the row is set up for the new width.
  if (m_dots.Busy()) m_dots.Begin();
}

void QV_cSelected::OnDotTimer() {
  m_dots.Step();
  // Repaints only the dots' strip: 4 pixels high at y 68, from kFirstX to width + 4, e.g. a width
  // of 230 gives a strip ending at x 234.
  update(QRect(BusyDots::kFirstX, 68, m_dots.width + 4 - BusyDots::kFirstX, 4));
}

void QV_cSelected::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  const int picture = PictureIndex();
  // Group pictures 0 and 1 take the default pen, 2 and 3 (not connected, connecting) the dark red
  // m_penOff, 4 and above the selection pen.
  painter.setPen(picture <= 1 ? *GetDefaultPen() : picture <= 3 ? m_penOff : *GetSelPen());
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRect(10, 22, 33, 33));
  // Clamped so a status past 2 still shows the connected picture instead of indexing past the
  // array.
  const QImage& image = m_pIcon[std::min(picture, kIconCount - 1)];
  if (!image.isNull()) painter.drawImage(QRect(11, 23, 32, 32), image);
  DrawTexts(painter);
  if (m_dots.Busy()) {
    painter.setPen(*GetDefaultPen());
    painter.setBrush(*GetDefaultBrush());
    for (int i = 0; BusyDots::X(i) < m_dots.width; ++i) {
      if (m_dots.Lit(i)) painter.drawEllipse(QRect(BusyDots::X(i), 68, 4, 4));
    }
  }
}

QStringList QV_cSelected::TextLines() const {
  QV_cUpdateData* data = m_pControlDlg ? m_pControlDlg->GetUpdateDataWnd() : nullptr;
  if (!data) return {};
  // Group 0 with no DVR is the location group.
  if (m_nDvr < 0 && m_nGroup == 0) {
    // The top group is not counted; without a database there is not even that one.
    const int groups = std::max(data->GetGroupCount() - 1, 0);
    return {PanelText("Location"), QString("%1 : %2 %3").arg(PanelText("Groups")).arg(groups).arg(PanelText("EA"))};
  }
  if (m_nDvr < 0) {
    return {QString("%1 : %2").arg(PanelText("Name"), data->GetGroupName(m_nGroup)),
            QString("%1 : %2 %3").arg(PanelText("DVR")).arg(data->GetGroupCount(m_nGroup)).arg(PanelText("EA"))};
  }
  const QV_cUserInfo* site = SelectedSite();
  // A vanished site gives no lines, and DrawTexts then draws text only when exactly two lines come
  // back.
  if (!site) return {};
  return {QString("%1 : %2").arg(PanelText("Name"), site->m_strName), QString("URL : %1").arg(site->m_strAddress)};
}

void QV_cSelected::DrawTexts(QPainter& painter) {
  painter.setPen(ToQColor(GetTextColor()));
  const QStringList lines = TextLines();
  if (lines.size() == 2) {
    DrawTextAt(painter, 60, 35, lines[0]);
    DrawTextAt(painter, 60, 55, lines[1]);
  }
  const QV_cUserInfo* site = SelectedSite();
  if (!site) return;
  const int status = site->GetStatus();
  // The filled triangle at the top right appears only for these two status values.
  if (status == 4 || status == 14) {
    // save and restore keep the text pen for the channel and playback texts drawn after the
    // triangle.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(*GetDefaultBrush());
    const QPoint triangle[3] = {{220, 6}, {220, 18}, {229, 12}};
    painter.drawPolygon(triangle, 3);
    painter.restore();
  }
  DrawTextAt(painter, 80, 7, site->GetEchoCh());
  if (site->m_bPlayBack) DrawTextAt(painter, 198, 7, "pb");
}
