/*
 * Shows read-only DVR information: the system ID from QV_cDvrInfo, a version text built from the
 * version record, and one row per disk built from the disk record by system_texts. SortData,
 * SetDvrVersion and SetHddInfo each store their input and request a repaint. paintEvent then draws
 * whatever is held and skips each piece that is absent. The upgrade controls stay disabled, and
 * OnApply and CheckApply do nothing.
 */
#include "QV_cSett_System.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "QV_cDvrInfo.h"
#include "color_ref.h"
#include "page_style.h"
#include "setting_records.h"
#include "system_texts.h"

using page_style::DrawTextAt;
using page_style::Tr;

namespace {
// This is the top of the upgrade group, and the information group's height is capped against it.
constexpr int kUpgradeY = 280;
}  // namespace

QV_cSett_System::QV_cSett_System(QWidget* parent)
    : SettingPage(parent),
      m_grInfo(new QGroupBox(Tr("DVR Info"), this)),
      m_grUpgrade(new QGroupBox(Tr("Upgrade"), this)),
      m_edFile(new QLineEdit(this)),
      m_btnBrowse(new QPushButton(Tr("Browse..."), this)),
      m_pProgress(new QProgressBar(this)) {
  SetButtonPlace(174, 42);
  // Upgrading a DVR is not offered: the group's controls stay disabled.
  m_edFile->setEnabled(false);
  m_btnBrowse->setEnabled(false);
  m_pProgress->hide();
  // lower() stacks the group boxes beneath their siblings, so the edit, button and bar created
  // after them are not covered.
  m_grInfo->lower();
  m_grUpgrade->lower();
}

void QV_cSett_System::resizeEvent(QResizeEvent* event) {
  const int w = width();
  const int h = height();
  // The information group ends above the upgrade group's title.
  m_grInfo->setGeometry(10, 15, w - 20, std::min(h - 225, kUpgradeY - 15 - 6));
  // The group's bottom is at 280 + h - 290 = h - 10, 10 pixels above the page's bottom.
  m_grUpgrade->setGeometry(10, kUpgradeY, w - 20, h - 290);
  m_edFile->setGeometry(50, 330, 430, 20);
  m_btnBrowse->setGeometry(510, 328, 90, 24);
  m_pProgress->setGeometry(50, 390, 430, 17);
  SettingPage::resizeEvent(event);
}

void QV_cSett_System::SortData(QV_cDvrInfo* cfg) {
  m_pDvrInfo = cfg;
  update();
}

// A record of the wrong size leaves the one held before in place and triggers no repaint.
void QV_cSett_System::SetDvrVersion(std::vector<std::uint8_t> record) {
  if (record.size() != dvrsetting::kVersionRecordSize) return;
  m_pVersion = std::move(record);
  update();
}

void QV_cSett_System::SetHddInfo(std::vector<std::uint8_t> record) {
  if (record.size() != dvrsetting::kDiskRecordSize) return;
  m_pHddInfo = std::move(record);
  update();
}

void QV_cSett_System::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(ToQColor(page_style::kBlackText));
  DrawTextAt(p, 25, 40, Tr("System ID :"));
  DrawTextAt(p, 25, 65, Tr("Dvr Version :"));
  DrawTextAt(p, 25, 100, Tr("HDD Status"));
  const char* headers[] = {"HDD ID", "HDD Space", "Temperature", "S.M.A.R.T"};
  for (int j = 0; j < 4; ++j) DrawTextAt(p, 35 + 140 * j, 125, Tr(headers[j]));
  if (!m_pHddInfo.empty()) {
    const system_texts::DiskLabels labels{Tr("HDD %d"), Tr("T"), Tr("Good"), Tr("Bad")};
    const QFontMetrics metrics(font());
    for (const auto& [disk, row] : system_texts::DiskRows(m_pHddInfo, labels)) {
      const QString cells[] = {row.id, row.space, row.temperature, row.smart};
      // Column j is centred at x 65 + 140j, 30 pixels right of its header. For example, a 40-pixel
      // value in column 1 starts at 205 - 20 = 185. Disk n is drawn at y 125 + 25n.
      for (int j = 0; j < 4; ++j) {
        // Each value centred on its column.
        DrawTextAt(p, 65 + 140 * j - metrics.horizontalAdvance(cells[j]) / 2, 125 + 25 * disk, cells[j]);
      }
    }
  }
  // Values on their labels' line (one font for both).
  if (m_pDvrInfo) DrawTextAt(p, 130, 40, QString::number(m_pDvrInfo->GetSystemConf_SystemID()));
  if (!m_pVersion.empty()) DrawTextAt(p, 130, 65, system_texts::VersionText(m_pVersion));
  // These upgrade labels are always drawn but never get a value.
  DrawTextAt(p, 25, 305, Tr("Load File :"));
  DrawTextAt(p, 25, 365, Tr("File Version :"));
}
