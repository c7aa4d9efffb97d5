/*
 * Shows one channel's motion cells blended over a still picture from that channel's live window,
 * and edits them with the mouse. Fill rebuilds the channel list from the site's live channels that
 * fit the block's layout. OnChannelChange then loads the stored settings into m_Work and asks the
 * chosen live window for UM_SNAPSHOT pictures, which arrive through OnMessage. Press, move and
 * release track a cell rectangle, and SetCells writes it on release. CheckApply compares a section
 * rebuilt from m_Work with the held one. A child PictureArea paints the picture and grid through a
 * callback, while the page paints only the coordinate texts.
 */
#include "QV_cSett_MotionArea.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <functional>

#include "QV_cDvrInfo.h"
#include "QV_cUserDB.h"
#include "QV_cUserInfo.h"
#include "color_ref.h"
#include "page_style.h"
#include "qv_messages.h"
#include "setting_lists.h"
#include "ui_thread.h"

using page_style::Tr;

namespace {

// With 45 columns, each cell spans 353 / 45 ≈ 7.84 pixels before the one-pixel lines are taken
// out.
constexpr int kGridWidth = 353;   // cells cover (1, 1) to (353, 238) of the picture area
constexpr int kGridHeight = 238;
constexpr COLORREF kCellColour = RGB(255, 255, 255);
constexpr COLORREF kSelectedColour = RGB(0, 255, 0);
constexpr COLORREF kDragColour = RGB(255, 0, 0);
constexpr COLORREF kCellLineColour = RGB(0, 0, 0);  // the pixel between two cells
// Under the picture: the hover cell at (448, 333), the drag's size at (300, 333).
constexpr int kHoverTextX = 448;
constexpr int kDragTextX = 300;
constexpr int kTextY = 333;

// Only status 4 or 14 counts as live here; Fill needs it to list channels, and OnApply needs it to
// upload.
bool LiveUp(int status) { return status == 4 || status == 14; }

// The picture area: drawn by the page, above the "Motion area" group's
// frame, and transparent for the mouse (the page marks the cells).
class PictureArea : public QWidget {
 public:
  // The callback is the page's PaintPicture, so every piece of picture state lives in the page.
  // Mouse transparency lets presses over the picture reach the page's own handlers.
  PictureArea(QWidget* page, std::function<void(QPainter&)> paint) : QWidget(page), m_Paint(std::move(paint)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt does not erase the background before painting; PaintPicture therefore starts by filling
    // the whole area.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    m_Paint(p);
  }

 private:
  std::function<void(QPainter&)> m_Paint;
};

// Item index equals level, so CheckApply can store currentIndex directly as the sensitivity level.
QComboBox* LevelList(QWidget* parent) {
  auto* list = new QComboBox(parent);
  for (int level = 0; level < dvrsetting::kSensitivityLevels; ++level) list->addItem(QString::number(level));
  return list;
}

// The pixels a cell spans along one axis: from (int)(i * size) to
// (int)(i * size + size), one pixel later than the cell before it ends, so
// cells are divided by one-pixel lines.
std::pair<int, int> CellSpan(int i, double size) {
  const int start = int(i * size);
  const int end = int(i * size + size);
  // Example with size 353/45 ≈ 7.84: cell 0 spans 0 to 7; cell 1 would start at int(7.84) = 7,
  // cell 0's end, so it moves to 8 and ends at 15. QRect(x0, y0, x1 - x0, …) covers start to end −
  // 1, so pixel 7 stays line-coloured.
  return {i > 0 && start == int((i - 1) * size + size) ? start + 1 : start, end};
}

}  // namespace

// Created last, the picture area stacks above the Motion area group box, whose frame overlaps it.
// Items placed against the page's height are laid out in resizeEvent.
QV_cSett_MotionArea::QV_cSett_MotionArea(QWidget* parent)
    : SettingPage(parent),
      m_lbChannel(new QLabel(Tr("Ch."), this)),
      m_cbChannel(new QComboBox(this)),
      m_grSensitivity(new QGroupBox(Tr("Sensitivity"), this)),
      m_lbDaytime(new QLabel(Tr("Daytime"), m_grSensitivity)),
      m_cbDaytime(LevelList(m_grSensitivity)),
      m_lbNighttime(new QLabel(Tr("Nighttime"), m_grSensitivity)),
      m_cbNighttime(LevelList(m_grSensitivity)),
      m_chkEnable(new QCheckBox(Tr("Enable"), this)),
      m_grArea(new QGroupBox(Tr("Motion area"), this)),
      m_btnSelectAll(new QPushButton(Tr("Select all"), this)),
      m_btnClearAll(new QPushButton(Tr("Clear all"), this)),
      m_btnReload(new QPushButton(Tr("Reload"), this)),
      m_pPicture(new PictureArea(this, [this](QPainter& p) { PaintPicture(p); })) {
  m_pPicture->setGeometry(kAreaX, kAreaY, kAreaWidth, kAreaHeight);
  m_lbChannel->setGeometry(20, 31, 30, 16);
  m_cbChannel->setGeometry(50, 28, 140, 20);
  m_chkEnable->setGeometry(20, 68, m_chkEnable->sizeHint().width(), 20);
  m_grSensitivity->setGeometry(10, 100, 185, 85);
  m_lbDaytime->setGeometry(12, 27, 80, 16);
  m_cbDaytime->setGeometry(100, 24, 70, 20);
  m_lbNighttime->setGeometry(12, 55, 80, 16);
  m_cbNighttime->setGeometry(100, 52, 70, 20);
  // The group box lies over the picture area, so it too passes the mouse through to the page.
  m_grArea->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Tracking delivers moves with no button held, which the hover cell text needs.
  setMouseTracking(true);

  // activated fires only on a user's choice, so the quiet selections made in code never re-enter
  // these handlers.
  connect(m_cbChannel, &QComboBox::activated, this, [this] { OnChannelChange(); });
  connect(m_cbDaytime, &QComboBox::activated, this, [this] { CheckApply(); });
  connect(m_cbNighttime, &QComboBox::activated, this, [this] { CheckApply(); });
  connect(m_chkEnable, &QCheckBox::clicked, this, [this] { CheckApply(); });
  connect(m_btnSelectAll, &QPushButton::clicked, this, [this] {
    m_Work.SelectAll();
    m_pPicture->update();
    CheckApply();
  });
  connect(m_btnClearAll, &QPushButton::clicked, this, [this] {
    m_Work.ClearAll();
    m_pPicture->update();
    CheckApply();
  });
  // Reload re-reads the stored motion settings into m_Work and drops unapplied marks. Unlike
  // OnChannelChange, it leaves the sensitivity lists and the Enable box as shown, so CheckApply
  // folds their shown values back into m_Work. If the read fails, m_Work is kept but still
  // repainted.
  connect(m_btnReload, &QPushButton::clicked, this, [this] {
    const auto entry = Selected();
    const dvrsetting::Layout* layout = LayoutOf(m_pDvrInfo);
    if (!entry || !layout) return;
    if (const auto stored = dvrsetting::ReadMotion(*layout, CopySection(m_pDvrInfo, dvrsetting::kMotionSection),
                                                   entry->channel)) {
      m_Work = MotionEdit(*stored, VideoType());
    }
    m_pPicture->update();
    CheckApply();
    RequestPictures();
  });
  // Everything stays disabled until Fill finds at least one live channel.
  SetControlsEnabled(false);
}

// StopPictures sends the remembered live window a UM_SNAPSHOT with no target before the page goes
// away.
QV_cSett_MotionArea::~QV_cSett_MotionArea() { StopPictures(); }

QV_cUserInfo* QV_cSett_MotionArea::Site() const {
  // The main window's reply parameter is read as the site being edited; every caller here checks
  // the result for null.
  return FromParam<QV_cUserInfo>(QV_cUserDB::SendToMainWnd(UM_GET_SETTING_DVR, 0, 0));
}

void QV_cSett_MotionArea::resizeEvent(QResizeEvent* event) {
  const int h = height();
  // Only the buttons follow the height: each is 90 wide and sits 75 pixels above the bottom, side
  // by side from x 220.
  m_grArea->setGeometry(204, 68, 380, 323);
  m_btnReload->setGeometry(410, h - 75, 90, 24);
  m_btnClearAll->setGeometry(310, h - 75, 90, 24);
  m_btnSelectAll->setGeometry(220, h - 75, 90, 24);
  SettingPage::resizeEvent(event);
}

void QV_cSett_MotionArea::SortData(QV_cDvrInfo* cfg) {
  m_pDvrInfo = cfg;
  Fill();
}

void QV_cSett_MotionArea::OnNotice() {
  QV_cUserInfo* site = Site();
  if (!site) return;
  const int status = site->GetStatus();
  // Status 0 or 1 hides the page, and 2 or 4 refills it. At status 2, Fill lists no channel
  // because LiveUp accepts only 4 or 14. Any other status changes nothing.
  if (status == 0 || status == 1) {
    hide();
  } else if (status == 2 || status == 4) {
    Fill();
  }
}

// The picture area is an opaque child: the page's own repaints leave it as it
// was, so every change to the grid repaints it by name.
void QV_cSett_MotionArea::RepaintAll() {
  update();
  m_pPicture->update();
}

QRect QV_cSett_MotionArea::CoordinateStrip() const {
  // The strip runs from the drag text's x to the right edge and is one text line plus 2 pixels
  // tall, so it holds both the size text and the hover text at x 448.
  return {kDragTextX, kTextY, width() - kDragTextX, fontMetrics().height() + 2};
}

// Falls back to 0 when no configuration is held.
int QV_cSett_MotionArea::VideoType() const { return m_pDvrInfo ? m_pDvrInfo->GetDisplayConf_VideoType() : 0; }

void QV_cSett_MotionArea::SetControlsEnabled(bool on) {
  for (QWidget* control : std::initializer_list<QWidget*>{m_cbChannel, m_cbDaytime, m_cbNighttime, m_chkEnable,
                                                          m_btnSelectAll, m_btnClearAll, m_btnReload, m_lbChannel,
                                                          m_grSensitivity, m_grArea}) {
    control->setEnabled(on);
  }
  // Turning controls on leaves OK alone; its state then comes from EnableApply.
  if (!on) m_btnOK->setEnabled(false);
}

void QV_cSett_MotionArea::Fill() {
  // Stopped first because the channel list and ordinals it refers to are about to be rebuilt.
  StopPictures();
  m_cbChannel->clear();
  m_arrChannel.clear();
  // Until OnChannelChange reads stored settings, this blocks marking, CheckApply, OnApply and the
  // grid overlay.
  m_bHasWork = false;
  m_Snapshot = QImage();
  const dvrsetting::Layout* layout = LayoutOf(m_pDvrInfo);
  // The site is asked for only when the block has a layout.
  QV_cUserInfo* site = layout ? Site() : nullptr;
  if (site && LiveUp(site->GetStatus())) {
    // Channels of the block that have a live picture, by their place among
    // the site's enabled live channels.
    for (int i = 0; i < site->GetVideoChCount(0); ++i) {
      const int ch = site->GetChID(0, i);
      // Channels past the layout's count are skipped, so list index and ordinal can differ. With
      // live ids 0, 5, 2 and a 4-channel layout, the list holds {0, 0} and {2, 2}, and item 1 maps
      // to ordinal 2.
      if (ch >= layout->channels) continue;
      m_arrChannel.push_back({i, ch});
      m_cbChannel->addItem(ChannelName(m_pDvrInfo, ch));
    }
  }
  SetControlsEnabled(!m_arrChannel.empty());
  if (!m_arrChannel.empty()) {
    // Selected quietly, then loaded by calling OnChannelChange directly.
    page_style::SelectQuietly(m_cbChannel, 0);
    OnChannelChange();
  }
  RepaintAll();
}

std::optional<QV_cSett_MotionArea::ChannelEntry> QV_cSett_MotionArea::Selected() const {
  const int s = m_cbChannel->currentIndex();
  // An empty list gives index −1 and so no entry.
  if (s < 0 || s >= int(m_arrChannel.size())) return std::nullopt;
  return m_arrChannel[std::size_t(s)];
}

void QV_cSett_MotionArea::OnChannelChange() {
  const auto entry = Selected();
  const dvrsetting::Layout* layout = LayoutOf(m_pDvrInfo);
  if (!entry || !layout) return;
  const auto stored =
      dvrsetting::ReadMotion(*layout, CopySection(m_pDvrInfo, dvrsetting::kMotionSection), entry->channel);
  // If the channel's settings cannot be read, m_bHasWork stays as Fill left it and no pictures are
  // requested.
  if (!stored) return;
  m_Work = MotionEdit(*stored, VideoType());
  m_bHasWork = true;
  page_style::SelectQuietly(m_cbDaytime, m_Work.DaytimeLevel());
  page_style::SelectQuietly(m_cbNighttime, m_Work.NighttimeLevel());
  m_chkEnable->setChecked(m_Work.IsEnabled());
  RepaintAll();
  // The controls now match the stored settings, so Apply starts off.
  EnableApply(false);
  RequestPictures();
}

void QV_cSett_MotionArea::RequestPictures() {
  m_Snapshot = QImage();
  QV_cUserInfo* site = Site();
  const auto entry = Selected();
  // The old picture is cleared even without a site, so it never shows under another channel's
  // grid.
  if (!site) return;
  // Every live window but the selected channel's stops taking pictures for us.
  for (int i = 0; i < site->GetVideoChCount(0); ++i) {
    MessageWindow* window = site->Get264_Live(i);
    if (!window) continue;
    const bool chosen = entry && entry->ordinal == i;
    // Only the chosen window gets this page and 1; each other window gets 0 and 0, so at most one
    // window sends pictures here.
    PostTo(window, UM_SNAPSHOT, chosen ? AsWParam(static_cast<MessageWindow*>(this)) : 0, chosen ? 1 : 0);
  }
  // Remembered so StopPictures knows which window to tell; the value is −1 when no channel is
  // selected.
  m_nPictureOrdinal = entry ? entry->ordinal : -1;
}

void QV_cSett_MotionArea::StopPictures() {
  if (m_nPictureOrdinal < 0) return;
  if (QV_cUserInfo* site = Site()) {
    // Only the remembered window is told; every other window already got 0 from RequestPictures.
    if (MessageWindow* window = site->Get264_Live(m_nPictureOrdinal)) SendTo(window, UM_SNAPSHOT, 0, 0);
  }
  m_nPictureOrdinal = -1;
}

LRESULT QV_cSett_MotionArea::OnMessage(UINT msg, WPARAM wParam, LPARAM) {
  if (msg != UM_SNAPSHOT) return 0;
  // A copy: the video window replaces its picture at the next capture and may go away.
  if (const QImage* picture = FromParam<QImage>(wParam)) m_Snapshot = *picture;
  m_pPicture->update();
  return 0;
}

void QV_cSett_MotionArea::CheckApply() {
  const auto entry = Selected();
  const dvrsetting::Layout* layout = LayoutOf(m_pDvrInfo);
  // Without a channel, a layout or loaded settings, the Apply state is left as it is.
  if (!entry || !layout || !m_bHasWork) return;
  // Shown values go into m_Work first, so the comparison covers levels and Enable as well as
  // cells.
  m_Work.SetDaytimeLevel(m_cbDaytime->currentIndex());
  m_Work.SetNighttimeLevel(m_cbNighttime->currentIndex());
  m_Work.SetEnabled(m_chkEnable->isChecked());
  const SectionCopy stored = CopySection(m_pDvrInfo, dvrsetting::kMotionSection);
  // The comparison builds with recount off, while OnApply builds with it on. Apply is enabled only
  // when the rebuilt section differs from the held one.
  EnableApply(BuildMotionSection(*layout, stored, entry->channel, m_Work, /*recount=*/false) != stored);
}

void QV_cSett_MotionArea::OnApply() {
  const auto entry = Selected();
  const dvrsetting::Layout* layout = LayoutOf(m_pDvrInfo);
  QV_cUserInfo* site = Site();
  // Nothing is sent unless LiveUp accepts the site's current status, and Apply then stays as it
  // was.
  if (!entry || !layout || !m_bHasWork || !site || !LiveUp(site->GetStatus())) return;
  SectionCopy section = BuildMotionSection(*layout, CopySection(m_pDvrInfo, dvrsetting::kMotionSection),
                                           entry->channel, m_Work, /*recount=*/true);
  // If SendSection reports failure, Apply stays enabled.
  if (SendSection(section, dvrsetting::kMotionSection)) EnableApply(false);
}

// ---- cells and the mouse ------------------------------------------------------

double QV_cSett_MotionArea::CellWidth() const { return double(kGridWidth) / dvrsetting::kMotionColumns; }

double QV_cSett_MotionArea::CellHeight() const {
  // With no rows, the full grid height stands in to avoid dividing by zero; marking and the grid
  // overlay both need Rows() > 0 anyway.
  return m_Work.Rows() > 0 ? double(kGridHeight) / m_Work.Rows() : double(kGridHeight);
}

// Measured from the area's corner, not the cells' one pixel in. With width 7.84, x 217 + 16 gives
// column int(16 / 7.84) = 2. Points just left of the area truncate toward zero: x 210 gives int(−7
// / 7.84) = 0.
QPoint QV_cSett_MotionArea::CellAt(QPoint pos) const {
  // Columns and rows count from the area's corner; truncation toward zero as the grid is laid out.
  return {int((pos.x() - kAreaX) / CellWidth()), int((pos.y() - kAreaY) / CellHeight())};
}

QPoint QV_cSett_MotionArea::CellCentre(int row, int col) const {
  const auto [x0, x1] = CellSpan(col, CellWidth());
  const auto [y0, y1] = CellSpan(row, CellHeight());
  // The +1 steps over the area's border. Row 0, col 1 with width 7.84 and height 238 / 15: x spans
  // 8 to 15 and y spans 0 to 15, giving (217 + 1 + 11, 91 + 1 + 7) = (229, 99).
  return {kAreaX + 1 + (x0 + x1) / 2, kAreaY + 1 + (y0 + y1) / 2};
}

// The enabled channel list stands for Fill having found live channels.
bool QV_cSett_MotionArea::CanMark() const { return m_bHasWork && m_Work.Rows() > 0 && m_cbChannel->isEnabled(); }

void QV_cSett_MotionArea::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  // Only the cells start a drag; the area's one-pixel border above and to the left does not.
  const QRect cells(kAreaX + 1, kAreaY + 1, kGridWidth, kGridHeight);
  if (event->button() != Qt::LeftButton || !CanMark() || !cells.contains(pos)) return;
  // Start and end are the same cell, so a click without moving marks the cell under the release.
  m_ptDragStart = m_ptDragNow = CellAt(pos);
  m_pPicture->update();
  update(CoordinateStrip());
}

void QV_cSett_MotionArea::mouseMoveEvent(QMouseEvent* event) {
  if (!CanMark()) return;
  const QPoint pos = event->position().toPoint();
  const QRect area(kAreaX, kAreaY, kAreaWidth, kAreaHeight);
  m_ptHover = area.contains(pos) ? CellAt(pos) : QPoint(-1, -1);
  // While dragging, leaving the area freezes the drawn end at the last cell inside; the release
  // position still decides.
  if (Dragging() && m_ptHover.x() >= 0) {
    m_ptDragNow = m_ptHover;
    m_pPicture->update();
  }
  update(CoordinateStrip());
}

void QV_cSett_MotionArea::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !Dragging()) return;
  // The end comes from the release point, which may lie outside the grid. SetCells takes (row,
  // col) pairs, y before x.
  m_ptDragNow = CellAt(event->position().toPoint());
  m_Work.SetCells(m_ptDragStart.y(), m_ptDragStart.x(), m_ptDragNow.y(), m_ptDragNow.x());
  // Dragging() tests only the start's x, so this ends the drag.
  m_ptDragStart = m_ptDragNow = QPoint(-1, -1);
  m_pPicture->update();
  update(CoordinateStrip());
  CheckApply();
}

// ---- painting ---------------------------------------------------------------------

QImage QV_cSett_MotionArea::GridImage() const {
  // Filled with the line colour first, so the gaps CellSpan leaves between cells show as lines.
  QImage grid(kGridWidth, kGridHeight, QImage::Format_RGB32);
  grid.fill(ToQColor(kCellLineColour));
  QPainter p(&grid);
  // QRect(start, now) includes both corner cells, and normalized() lets the drag run in any
  // direction.
  const QRect drag = QRect(m_ptDragStart, m_ptDragNow).normalized();
  for (int row = 0; row < m_Work.Rows(); ++row) {
    const auto [y0, y1] = CellSpan(row, CellHeight());
    for (int col = 0; col < dvrsetting::kMotionColumns; ++col) {
      const auto [x0, x1] = CellSpan(col, CellWidth());
      const QRect cell(x0, y0, x1 - x0, y1 - y0);
      const bool dragged = Dragging() && drag.contains(col, row);
      // The drag colour overrides a marked cell, so the whole dragged rectangle shows in red.
      const COLORREF colour = dragged ? kDragColour : m_Work.IsCell(row, col) ? kSelectedColour : kCellColour;
      p.fillRect(cell, ToQColor(colour));
    }
  }
  return grid;
}

void QV_cSett_MotionArea::PaintPicture(QPainter& p) {
  const QRect area(0, 0, kAreaWidth, kAreaHeight);
  const QRect cells(1, 1, kGridWidth, kGridHeight);
  // The cells are offset by (1, 1) and reach the right and bottom edges, so grey shows only as a
  // one-pixel border at the top and left.
  p.fillRect(area, ToQColor(page_style::kGreyText));
  p.fillRect(cells, ToQColor(kCellColour));
  // With no live channel, only the blank grey and white shows.
  if (!m_cbChannel->isEnabled()) return;
  // drawImage into a rectangle scales the snapshot to the cells whatever its own size.
  if (!m_Snapshot.isNull()) p.drawImage(cells, m_Snapshot);
  if (m_bHasWork && m_Work.Rows() > 0) {
    // Opacity is 63 / 255 ≈ 0.25, so the picture stays mostly visible under the grid.
    p.setOpacity(kBlendAlpha / 255.0);
    p.drawImage(cells.topLeft(), GridImage());
    p.setOpacity(1.0);
  }
}

void QV_cSett_MotionArea::PaintCoordinates(QPainter& p) {
  // Texts show only with loaded settings and a hover cell, and cells are numbered from 1.
  if (!m_bHasWork) return;
  p.setPen(ToQColor(page_style::kBlackText));
  if (m_ptHover.x() < 0) return;
  page_style::DrawTextAt(p, kHoverTextX, kTextY,
                         QString::asprintf("x : %2d,   y : %2d", m_ptHover.x() + 1, m_ptHover.y() + 1));
  if (Dragging()) {
    // Both end cells count: a drag from column 3 with the hover at column 5 shows w : 3.
    page_style::DrawTextAt(p, kDragTextX, kTextY,
                           QString::asprintf("w : %2d,   h : %2d", std::abs(m_ptDragStart.x() - m_ptHover.x()) + 1,
                                             std::abs(m_ptDragStart.y() - m_ptHover.y()) + 1));
  }
}

void QV_cSett_MotionArea::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The page draws only the texts; the picture and grid come from the child's own paint.
  PaintCoordinates(p);
}
