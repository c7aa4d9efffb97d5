/*
 * Builds a fixed grid of 16 rows, each with an alarm list and three action check boxes. SortData
 * decodes the rows from a copy of the section and hides or disables the rows past the block's
 * channel count. CheckApply rebuilds the section from the shown rows over a fresh copy and enables
 * Apply only when the result differs from the block's bytes. OnApply sends that rebuilt section
 * and disables Apply once SendSection succeeds.
 */
#include "QV_cSett_Event_00.h"

#include <QPainter>

#include "QV_cDvrInfo.h"
#include "color_ref.h"
#include "page_style.h"

using page_style::kRowStep;
using page_style::DrawTextAt;
using page_style::HLine;
using page_style::Tr;
using page_style::VLine;

namespace {

constexpr int kTableX = 10;  // the table is drawn 10 pixels in from the corner
constexpr int kTableY = 10;

// Codes 104 and 111 pass through; any other value maps to 112. For example, the default m_nSection
// of 0 before SortData maps to 112.
int CodeOf(int section) {
  return section == dvrsetting::kAlarmInSection || section == dvrsetting::kMotionSection ? section
                                                                                         : dvrsetting::kVideoLossSection;
}

}  // namespace

QV_cSett_Event_00::QV_cSett_Event_00(QWidget* parent) : SettingPage(parent) {
  // m_Ring gets the controls row by row (the alarm list, then its three boxes), and finally OK and
  // Cancel.
  for (int p = 0; p < kRows; ++p) {
    auto* list = new QComboBox(this);
    list->setGeometry(130, 32 + kRowStep * p, 87, 19);
    list->addItems({Tr("Off"), Tr("Alarm 1"), Tr("Alarm 2"), Tr("Alarm 3"), Tr("Alarm 4")});
    connect(list, &QComboBox::activated, this, [this] { CheckApply(); });
    m_cbAlarm[std::size_t(p)] = list;
    m_Ring.AddWnd(list);
    for (int k = 0; k < 3; ++k) {
      auto* box = new QCheckBox(this);
      // The three boxes sit at x 265, 375 and 485. Index 3p+k follows the Action enum, which is
      // what ActionBox relies on.
      box->setGeometry(265 + 110 * k, 35 + kRowStep * p, 15, 15);
      connect(box, &QCheckBox::clicked, this, [this] { CheckApply(); });
      m_chkAction[std::size_t(3 * p + k)] = box;
      m_Ring.AddWnd(box);
    }
  }
  m_Ring.AddWnd(m_btnOK);
  m_Ring.AddWnd(m_btnCancel);
}

int QV_cSett_Event_00::RowCount() const {
  const dvrsetting::Layout* layout = LayoutOf(m_pDvrInfo);
  return layout ? layout->channels : 0;
}

// Apply is disabled before loading. A row counts as real only when it is below both the channel
// count and the number of decoded rows. With a 4-channel block, rows 4-15 are reset to a default
// ActionRow; their lists are hidden and their boxes are disabled but stay visible.
void QV_cSett_Event_00::SortData(QV_cDvrInfo* cfg, int section) {
  m_nSection = section;
  m_pDvrInfo = cfg;
  EnableApply(false);
  const dvrsetting::Layout* layout = LayoutOf(cfg);
  const int rows = RowCount();
  std::vector<ActionRow> loaded;
  if (layout) loaded = action_form::Read(*layout, CodeOf(section), CopySection(cfg, CodeOf(section)));
  for (int p = 0; p < kRows; ++p) {
    const bool real = p < rows && p < int(loaded.size());
    const ActionRow row = real ? loaded[std::size_t(p)] : ActionRow{};
    page_style::SelectQuietly(AlarmList(p), row.alarm);
    AlarmList(p)->setVisible(real);
    ActionBox(p, kMail)->setChecked(row.email);
    ActionBox(p, kPopup)->setChecked(row.popup);
    ActionBox(p, kBeep)->setChecked(row.beep);
    for (int k = 0; k < 3; ++k) m_chkAction[std::size_t(3 * p + k)]->setEnabled(real);
  }
  update();
}

// Only the first RowCount rows are collected, so hidden rows never reach Build.
std::vector<ActionRow> QV_cSett_Event_00::ShownRows() const {
  std::vector<ActionRow> rows;
  for (int p = 0; p < RowCount(); ++p) {
    ActionRow row;
    row.alarm = AlarmList(p)->currentIndex();
    row.email = ActionBox(p, kMail)->isChecked();
    row.popup = ActionBox(p, kPopup)->isChecked();
    row.beep = ActionBox(p, kBeep)->isChecked();
    rows.push_back(row);
  }
  return rows;
}

// With no layout this returns an empty copy, which OnApply treats as nothing to send.
SectionCopy QV_cSett_Event_00::BuildSection() const {
  const dvrsetting::Layout* layout = LayoutOf(m_pDvrInfo);
  if (!layout) return {};
  const int code = CodeOf(m_nSection);
  return action_form::Build(*layout, code, CopySection(m_pDvrInfo, code), ShownRows());
}

// The repaint comes first. Without a configuration, Apply is left as it was.
void QV_cSett_Event_00::CheckApply() {
  update();
  if (!m_pDvrInfo) return;
  EnableApply(BuildSection() != CopySection(m_pDvrInfo, CodeOf(m_nSection)));
}

void QV_cSett_Event_00::OnApply() {
  update();
  if (!m_pDvrInfo) return;
  SectionCopy section = BuildSection();
  // Nothing to send when the rows are what the DVR has; "Apply" stays as it is.
  if (section.empty() || section == CopySection(m_pDvrInfo, CodeOf(m_nSection))) return;
  // If sending fails, Apply stays enabled so the operator can try again.
  if (SendSection(section, CodeOf(m_nSection))) EnableApply(false);
}

void QV_cSett_Event_00::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // From here on, every coordinate is relative to the table's corner at (10, 10).
  p.translate(kTableX, kTableY);
  page_style::DrawChannelRows(p, m_pDvrInfo, RowCount(), {25, 8, 3, 538});
  p.setPen(ToQColor(page_style::kGreyText));
  // The pairs at y 1/2 and x 0/1 and 538/539 draw double borders. The lines at x 118, 208, 318 and
  // 428 separate the Channel, Alarm, E-mail, Pop-up and Beep columns.
  for (int y : {1, 2, 21}) HLine(p, 0, 538, y);
  HLine(p, 0, 540, 327);
  for (int x : {0, 1, 118, 208, 318, 428, 538, 539}) VLine(p, x, 1, 327);
  p.setPen(ToQColor(page_style::kBlackText));
  DrawTextAt(p, 39, 8, Tr("Channel"));
  DrawTextAt(p, 149, 8, Tr("Alarm"));
  DrawTextAt(p, 245, 8, Tr("E-mail"));
  DrawTextAt(p, 355, 8, QStringLiteral("Pop-up"));
  DrawTextAt(p, 469, 8, Tr("Beep"));
}
