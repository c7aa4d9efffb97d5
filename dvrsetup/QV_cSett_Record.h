#pragma once
// The "Record" tab of the DVR-setting window: the recording resolution and,
// for the modes Schedule, Event and Panic, rate, quality and dwell time as a
// grid of lists over section 109 of the configuration block. "Apply"
// uploads the whole section.
#include <QComboBox>
#include <QLabel>
#include <array>

#include "record_form.h"
#include "setting_page.h"

class QV_cDvrInfo;

class QV_cSett_Record : public SettingPage {
 public:
  explicit QV_cSett_Record(QWidget* parent = nullptr);

  // Shows cfg's record settings (null: keeps the lists, disables "Apply").
  void SortData(QV_cDvrInfo* cfg);
  void CheckApply() override;

  // Grid lists row by row: Schedule rate, quality, dwell; Event ...; Panic ...
  QComboBox* GridList(int row, int col) const { return m_cbGrid[std::size_t(3 * row + col)]; }
  QComboBox* ResolutionList() const { return m_cbResolution; }

 protected:
  void OnApply() override;
  void paintEvent(QPaintEvent* event) override;
  // Refills a rate list for the VOP mode.
  static void SetCombo(QComboBox* list, int vopMode);

 private:
  RecordForm ShownForm() const;
  SectionCopy BuildSection() const;

  QV_cDvrInfo* m_pDvrInfo = nullptr;
  std::array<QComboBox*, 9> m_cbGrid{};
  QComboBox* m_cbResolution;
  QLabel* m_lbResolution;
};
