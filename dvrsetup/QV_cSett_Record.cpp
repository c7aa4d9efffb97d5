/*
 * Edits the record section: a resolution list plus a 3 x 3 grid of lists, with rows for schedule,
 * event and panic and columns for rate, quality and dwell. The table lines and headings are
 * painted by hand. SortData reads the section through record_form into the lists. CheckApply and
 * OnApply rebuild a section from the stored one plus the shown choices. m_Ring receives the
 * controls in creation order: resolution, the grid row by row, then OK and Cancel.
 */
#include "QV_cSett_Record.h"

#include <QPainter>
#include <QSignalBlocker>

#include "QV_cDvrInfo.h"
#include "color_ref.h"
#include "page_style.h"
#include "setting_lists.h"

using page_style::kRowStep;
using page_style::DrawTextAt;
using page_style::Tr;

namespace {

// The enum values double as grid indices: list (r, c) is stored at 3 r + c.
enum Row { kSchedule, kEvent, kPanic };
enum Col { kRate, kQuality, kDwell };

// The grid: lists at (139 + 100 c, 90 + 19 r), 95 wide.
constexpr int kListX = 139;
constexpr int kListY = 90;
constexpr int kColStep = 100;
constexpr int kListWidth = 95;
constexpr int kListHeight = 19;

}  // namespace

QV_cSett_Record::QV_cSett_Record(QWidget* parent)
    : SettingPage(parent), m_cbResolution(new QComboBox(this)), m_lbResolution(new QLabel(Tr("Resolution"), this)) {
  m_lbResolution->setGeometry(30, 28, 105, 16);
  m_cbResolution->addItems(setting_lists::ResolutionTexts());
  m_cbResolution->setGeometry(140, 25, 120, 20);
  m_Ring.AddWnd(m_cbResolution);
  connect(m_cbResolution, &QComboBox::activated, this, [this] { CheckApply(); });
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      auto* list = new QComboBox(this);
      // With a 19-pixel row step, event quality (r 1, c 1) lands at (239, 109).
      list->setGeometry(kListX + kColStep * c, kListY + kRowStep * r, kListWidth, kListHeight);
      // Rate items start from VOP mode 0; SortData rebuilds them for each configuration.
      list->addItems(c == kRate      ? setting_lists::RateTexts(0, "IPS")
                     : c == kQuality ? setting_lists::QualityTexts()
                                     : setting_lists::DwellTexts());
      connect(list, &QComboBox::activated, this, [this] { CheckApply(); });
      m_cbGrid[std::size_t(3 * r + c)] = list;
      m_Ring.AddWnd(list);
    }
  }
  // The schedule runs without a dwell time.
  GridList(kSchedule, kDwell)->setEnabled(false);
  // Index −1 leaves the list blank. SortData never selects into it, and ShownForm does not read
  // it.
  GridList(kSchedule, kDwell)->setCurrentIndex(-1);
  m_Ring.AddWnd(m_btnOK);
  m_Ring.AddWnd(m_btnCancel);
}

void QV_cSett_Record::SetCombo(QComboBox* list, int vopMode) {
  // The refill drops the old selection; SortData selects again afterwards.
  const QSignalBlocker quiet(list);
  list->clear();
  list->addItems(setting_lists::RateTexts(vopMode, "IPS"));
}

void QV_cSett_Record::SortData(QV_cDvrInfo* cfg) {
  m_pDvrInfo = cfg;
  // Apply goes off first, so a null or layout-less configuration leaves Apply off and the lists as
  // they were.
  EnableApply(false);
  const dvrsetting::Layout* layout = LayoutOf(cfg);
  if (!layout) return;
  const RecordForm form = record_form::Read(*layout, CopySection(cfg, dvrsetting::kRecordSection));
  // The rate lists are refilled before any selection, since their items follow the VOP mode.
  for (int r = 0; r < 3; ++r) SetCombo(GridList(r, kRate), cfg->GetVopMode());
  page_style::SelectQuietly(m_cbResolution, form.resolution);
  page_style::SelectQuietly(GridList(kSchedule, kRate), form.scheduleRate);
  page_style::SelectQuietly(GridList(kSchedule, kQuality), form.scheduleQuality);
  page_style::SelectQuietly(GridList(kEvent, kRate), form.eventRate);
  page_style::SelectQuietly(GridList(kEvent, kQuality), form.eventQuality);
  page_style::SelectQuietly(GridList(kEvent, kDwell), form.eventDwell);
  page_style::SelectQuietly(GridList(kPanic, kRate), form.panicRate);
  page_style::SelectQuietly(GridList(kPanic, kQuality), form.panicQuality);
  page_style::SelectQuietly(GridList(kPanic, kDwell), form.panicDwell);
}

RecordForm QV_cSett_Record::ShownForm() const {
  RecordForm form;
  form.resolution = m_cbResolution->currentIndex();
  form.scheduleRate = GridList(kSchedule, kRate)->currentIndex();
  form.scheduleQuality = GridList(kSchedule, kQuality)->currentIndex();
  form.eventRate = GridList(kEvent, kRate)->currentIndex();
  form.eventQuality = GridList(kEvent, kQuality)->currentIndex();
  form.eventDwell = GridList(kEvent, kDwell)->currentIndex();
  form.panicRate = GridList(kPanic, kRate)->currentIndex();
  form.panicQuality = GridList(kPanic, kQuality)->currentIndex();
  form.panicDwell = GridList(kPanic, kDwell)->currentIndex();
  return form;
}

SectionCopy QV_cSett_Record::BuildSection() const {
  const dvrsetting::Layout* layout = LayoutOf(m_pDvrInfo);
  // An empty copy means no layout; OnApply refuses to send it.
  if (!layout) return {};
  return record_form::Build(*layout, CopySection(m_pDvrInfo, dvrsetting::kRecordSection), ShownForm());
}

void QV_cSett_Record::CheckApply() {
  if (!m_pDvrInfo) return;
  // Apply is enabled only when rebuilding from the shown choices changes the stored section.
  EnableApply(BuildSection() != CopySection(m_pDvrInfo, dvrsetting::kRecordSection));
}

void QV_cSett_Record::OnApply() {
  if (!m_pDvrInfo) return;
  SectionCopy section = BuildSection();
  if (section.empty()) return;
  if (SendSection(section, dvrsetting::kRecordSection)) EnableApply(false);
}

void QV_cSett_Record::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(ToQColor(page_style::kBlackText));
  // Double lines at 70/71 and 147/148 frame the table, and 90, 109 and 128 separate its four rows,
  // 19 apart like the lists.
  for (int y : {70, 71, 90, 109, 128, 147, 148}) page_style::HLine(p, 20, 437, y);
  // Lines at 136, 236 and 336 divide the columns, just left of the lists at 139, 239 and 339.
  for (int x : {20, 21, 136, 236, 336, 436, 437}) page_style::VLine(p, x, 70, 148);
  const char* rows[] = {"Mode", "Schedule", "Event", "Panic"};
  // Row headings sit at y 76 + 19 r: the header row first, then one per grid row.
  for (int r = 0; r < 4; ++r) DrawTextAt(p, 30, 76 + kRowStep * r, Tr(rows[r]));
  // Column headings start 10 pixels into their columns, on the header row.
  DrawTextAt(p, 146, 76, Tr("FPS"));
  DrawTextAt(p, 246, 76, Tr("Quality"));
  DrawTextAt(p, 346, 76, Tr("Dwell"));
}
