#pragma once
// One page of the Action tab: for each channel, what the DVR does on one kind
// of event (video loss: section 112, sensor: 104, motion: 111): switch one
// alarm output, send an e-mail, raise a pop-up, sound the beep. "Apply"
// uploads the section when it differs from the block.
#include <QCheckBox>
#include <QComboBox>
#include <array>
#include <vector>

#include "action_form.h"
#include "setting_page.h"

class QV_cDvrInfo;

class QV_cSett_Event_00 : public SettingPage {
 public:
  static constexpr int kRows = 16;
  enum Action { kMail, kPopup, kBeep };

  explicit QV_cSett_Event_00(QWidget* parent = nullptr);

  // Shows the rows of section `section` of cfg (104, 111, any other value
  // 112); a null cfg forgets the configuration.
  void SortData(QV_cDvrInfo* cfg, int section);
  void CheckApply() override;

  int Section() const { return m_nSection; }
  QComboBox* AlarmList(int row) const { return m_cbAlarm[std::size_t(row)]; }
  QCheckBox* ActionBox(int row, Action action) const { return m_chkAction[std::size_t(3 * row + action)]; }

 protected:
  void OnApply() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int RowCount() const;
  std::vector<ActionRow> ShownRows() const;
  SectionCopy BuildSection() const;

  int m_nSection = 0;
  std::array<QComboBox*, kRows> m_cbAlarm{};
  std::array<QCheckBox*, 3 * kRows> m_chkAction{};
  QV_cDvrInfo* m_pDvrInfo = nullptr;
};
