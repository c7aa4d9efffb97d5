#pragma once
// The "Setup" page of the Event tab: titles and contact types (NO / NC) of
// the sensors (section 104) and of the four alarm outputs, and the alarm
// dwell time (section 105). "Apply" uploads section 104 and then section
// 105; each is acknowledged on its own.
#include <QComboBox>
#include <QLineEdit>
#include <array>

#include "setting_page.h"
#include "setup_form.h"

class QV_cDvrInfo;

class QV_cSett_Setup : public SettingPage {
 public:
  explicit QV_cSett_Setup(QWidget* parent = nullptr);

  void SortData(QV_cDvrInfo* cfg);
  void CheckApply() override;

  QLineEdit* SensorTitle(int i) const { return m_edSensorTitle[std::size_t(i)]; }
  QComboBox* SensorType(int i) const { return m_cbSensorType[std::size_t(i)]; }
  QLineEdit* AlarmTitle(int j) const { return m_edAlarmTitle[std::size_t(j)]; }
  QComboBox* AlarmType(int j) const { return m_cbAlarmType[std::size_t(j)]; }
  QComboBox* DwellList() const { return m_cbDwell; }

 protected:
  void OnApply() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  SetupForm ShownForm() const;
  int SensorRows() const;

  std::array<QLineEdit*, SetupForm::kMaxSensors> m_edSensorTitle{};
  std::array<QLineEdit*, dvrsetting::kAlarmOutputs> m_edAlarmTitle{};
  std::array<QComboBox*, SetupForm::kMaxSensors> m_cbSensorType{};
  std::array<QComboBox*, dvrsetting::kAlarmOutputs> m_cbAlarmType{};
  QComboBox* m_cbDwell;
  QV_cDvrInfo* m_pDvrInfo = nullptr;
};
