#pragma once
// An older host of setting pages that the library still offers, though no
// window of the program opens it: tabs "Event" (the action pages) and
// "Network", and a backup page that no tab shows.
#include <QTabWidget>
#include <QWidget>

class QV_cDvrInfo;
class QV_cSett_Event;
class QV_cSett_Network;
class QV_cSett_Backup;

class QV_cSett_Manager : public QWidget {
 public:
  explicit QV_cSett_Manager(QWidget* parent = nullptr);

  // Hands cfg to the Event and Network pages.
  void SortData(QV_cDvrInfo* cfg);
  // After an upload of section 104, 111 or 112 (Event) or 114 (Network): the
  // page is handed no configuration. Other codes do nothing.
  void SortData(int section);

  QTabWidget* Tabs() const { return m_pTab; }
  QV_cSett_Event* EventPage() const { return m_pEvent; }
  QV_cSett_Network* NetworkPage() const { return m_pNetwork; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QTabWidget* m_pTab;
  QV_cSett_Event* m_pEvent;
  QV_cSett_Network* m_pNetwork;
  QV_cSett_Backup* m_pBackup;
};
