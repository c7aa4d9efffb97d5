#pragma once
// The "System" tab of the DVR-setting window: the DVR's system ID, firmware
// version and the state of up to three hard disks. Read-only; its "Upgrade"
// group is never enabled and the page uploads nothing.
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <vector>

#include "setting_page.h"

class QV_cDvrInfo;

class QV_cSett_System : public SettingPage {
 public:
  explicit QV_cSett_System(QWidget* parent = nullptr);

  void SortData(QV_cDvrInfo* cfg);
  // The version record (84 bytes) and the disk information record (324
  // bytes); a record of any other size is not shown (and not kept).
  void SetDvrVersion(std::vector<std::uint8_t> record);
  void SetHddInfo(std::vector<std::uint8_t> record);
  void CheckApply() override {}

 protected:
  void OnApply() override {}
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QV_cDvrInfo* m_pDvrInfo = nullptr;
  std::vector<std::uint8_t> m_pVersion;  // empty: none held
  std::vector<std::uint8_t> m_pHddInfo;
  QGroupBox* m_grInfo;
  QGroupBox* m_grUpgrade;
  QLineEdit* m_edFile;
  QPushButton* m_btnBrowse;
  QProgressBar* m_pProgress;
};
