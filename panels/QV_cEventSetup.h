#pragma once
// The "Setting Alarm" page of the event manager. It keeps the alarm settings
// in CFG/Eventlist.inf (section "Event List", keys R001-R007), deletes old
// event-log rows on request, plays the test beeps, and raises the alarms: on
// every changed DVR report it decides whether an enabled event kind newly
// occurred, tells the alarm strip (UM_ALARM_NOTICE) and stores the event in
// the bus's last-event slot. It beeps for the alarm strip (UM_ALARM_BEEP)
// while the alarm sound is on. Alarm raising reads the controls, so a change
// counts at once; the file changes only on Apply. The settings and the event
// log are shared by every operator: only an administrator changes them (the
// controls follow the log-on, and Apply checks again). User-interface thread
// only.
#include <QTimer>
#include <QWidget>

#include "QV_cBaseCFG.h"
#include "QV_cRegedit.h"
#include "alarm_raising.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class QV_cUserInfo;
struct QV_sReportChange;

class QV_cEventSetup : public QWidget, public QV_cRegedit, public QV_cBaseCFG {
 public:
  // Control ids of the page (their texts are translated by id).
  enum Control {
    kApply = 3024,
    kMotion = 3025,
    kVideoLoss = 3026,
    kSensor = 3027,
    kControl = 3028,
    kPrevious6 = 3029,
    kPrevious3 = 3030,
    kPrevious1 = 3031,
    kNothing = 3032,
    kCancel = 3033,
    kSoundOn = 3038,
    kSound = 3039,
    kTest = 3040,
  };
  static constexpr const char* kSection = "Event List";
  static constexpr int kTestBeeps = 3;
  static constexpr int kTestBeepMs = 600;

  explicit QV_cEventSetup(QWidget* parent = nullptr);
  ~QV_cEventSetup() override;

  // Joins the bus, builds and translates the controls.
  void OnInitDialog();
  // Loads the settings file; when every key is there, the controls follow it.
  void Init() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Apply (administrators only): writes the settings (completing a missing or
  // partial file), then deletes old events when asked; the page reloads when
  // that went through.
  void OnApply();
  // Cancel: the controls return to the file's values (hides the manager).
  void OnCancel();
  void OnTest();
  // One tick of the test beeps (timer 0).
  void OnTimer(int id);

  // The settings file of the program folder.
  static QString SettingsFile();
  // The beep type of a sound index; outside the list, the default sound.
  static UINT BeepType(int sound);
  // Months of the deletion choice: 0 (none), 6, 3 or 1.
  int DeleteMonths() const;
  // The old-log deletion: 1 when done or nothing to do, 0 when refused.
  int DeleteOldEvents(int months);

  QWidget* Item(int id) const;  // a control by id (for tests and translation)

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildControls();
  static bool MayChange();
  // The controls that change shared settings: enabled for an administrator,
  // otherwise disabled with a tooltip that says why.
  void FollowRights();
  bool LoadSettings();
  bool WriteSettings();
  void ReloadControls();
  QV_sAlarmKinds EnabledKinds() const;
  void Beep();
  LRESULT OnReportChanged(QV_cUserInfo* site, const QV_sReportChange& change);

  int m_nTestBeep = 0;
  QTimer m_testTimer;
  QCheckBox* m_pMotion = nullptr;
  QCheckBox* m_pVideoLoss = nullptr;
  QCheckBox* m_pSensor = nullptr;
  QCheckBox* m_pControl = nullptr;
  QCheckBox* m_pSoundOn = nullptr;
  QRadioButton* m_pPrevious[3] = {};  // 6, 3, 1 months
  QRadioButton* m_pNothing = nullptr;
  QComboBox* m_pSound = nullptr;
  QPushButton* m_pTest = nullptr;
};
