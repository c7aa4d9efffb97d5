#pragma once
// The "Action" page of the Event tab: a tab control with one action page per
// kind of event, "Video loss" (section 112), "Sensor" (104) and "Motion
// Detection" (111).
#include <QTabWidget>
#include <QWidget>

class QV_cDvrInfo;
class QV_cSett_Event_00;

class QV_cSett_Event : public QWidget {
 public:
  explicit QV_cSett_Event(QWidget* parent = nullptr);

  void SortData(QV_cDvrInfo* cfg);

  QTabWidget* Tabs() const { return m_pTab; }
  QV_cSett_Event_00* VideoLossPage() const { return m_pVideoLoss; }
  QV_cSett_Event_00* SensorPage() const { return m_pSensor; }
  QV_cSett_Event_00* MotionPage() const { return m_pMotion; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QTabWidget* m_pTab;
  QV_cSett_Event_00* m_pVideoLoss;
  QV_cSett_Event_00* m_pSensor;
  QV_cSett_Event_00* m_pMotion;
};
