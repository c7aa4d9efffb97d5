#pragma once
// The "Event Manager" window: a modeless dialog with three tabs.
// - "DVR Comment": the status texts the DVR connections reported since
//   start-up, for one day and one DVR or all.
// - "Search Event log": the event log between two days, of every DVR or one,
//   newest first and coloured by event kind, with the detail view of the
//   chosen row under it; reports add rows as they arrive.
// - "Setting Alarm": the alarm settings page.
//
// The search runs on the event-log query's worker (never on this thread).
// Each change of the search's days or DVR asks for a new search; the newest
// request is what the list ends with. Its result is swapped in whole, and the
// live rows that arrived meanwhile go back on top of it. Live rows are
// filtered by the newest request's days and DVR, so the list always matches
// what the search asked for.
//
// Opening it needs somebody logged on. User-interface thread only; reports
// arrive through the bus from the DVRs' report threads, which wait meanwhile.
#include <QDateTime>
#include <QDialog>
#include <QString>
#include <chrono>
#include <deque>
#include <memory>
#include <vector>

#include "QV_cRegedit.h"
#include "event_log_query.h"
#include "event_log_rows.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QTabWidget;
class QTableWidget;
class QV_cEventSetup;
class QV_cEventView;
class QV_cListCtrl;
class QV_cUpdateData;
class QV_cUserInfo;
struct QV_sReportChange;

// One status text of a DVR, as it arrived.
struct QV_sDvrComment {
  QDateTime arrival;  // local time
  QString dvrName;
  QString text;
};

class QV_cEventManager : public QDialog, public QV_cRegedit {
 public:
  enum Tab { kCommentTab = 0, kEventLogTab = 1, kSettingTab = 2 };

  // updateData fills the DVR choices.
  explicit QV_cEventManager(QV_cUpdateData* updateData);
  ~QV_cEventManager() override;

  // Builds the window (hidden) and joins the bus.
  void OnInitDialog();
  // The alarm strip; kept, not used.
  void SetAlarmView(QWidget* view) { m_pAlarmView = view; }
  // Shows the window on tab (after a log-on check), refills the DVR choices,
  // rebuilds the comment list and starts a search.
  void Init(int tab);
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // The parts, for the owner and for tests.
  QTabWidget* Tabs() const { return m_pTab; }
  QTableWidget* CommentList() const { return m_pComments; }
  QComboBox* CommentDvr() const { return m_pCommentDvr; }
  QDateEdit* CommentDay() const { return m_pCommentDay; }
  QDateEdit* FirstDay() const { return m_pFirstDay; }
  QDateEdit* LastDay() const { return m_pLastDay; }
  QComboBox* SearchDvr() const { return m_pSearchDvr; }
  QV_cListCtrl* EventList() const { return m_pList; }
  QCheckBox* FixedCurrently() const { return m_pFixed; }
  QV_cEventView* EventView() const { return m_pEventView; }
  QV_cEventSetup* EventSetup() const { return m_pEventSetup; }
  // A search was asked for and its rows are not in yet.
  bool QueryRunning() const { return m_bQuery; }
  const EventLogFilter& ActiveFilter() const { return m_activeFilter; }

 public:
  void accept() override {}  // Enter does not close the window
  void reject() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct LiveRow {
    std::chrono::steady_clock::time_point arrival;
    EventLogRow row;
  };

  void BuildControls();
  void SetCtrls();
  int CurrentTab() const;

  // Comments
  LRESULT OnInsertComment(const QString* dvrName, const QString* text);
  bool ShowsComment(const QV_sDvrComment& comment) const;
  void ResetList1();

  // Event log
  void StartQuery();
  void OnQueryDone(const std::shared_ptr<EventLogResult>& result);
  LRESULT OnReceiveReport(QV_cUserInfo* site, const QV_sReportChange& change);
  QString SearchDvrText() const;  // empty for "ALL"
  void ForgetOldLiveRows();
  void ShowEvent(const QString* name, std::unique_ptr<QV_SDVR_REPORT> record);
  void ShowRow(int row);
  void OnChangedList(int row);
  void OnNMClickIdcList2();
  void OnNmrClickList2(int row);
  void OnBnClickedIdcCheck();

  QV_cUpdateData* m_pUpdateData;
  QWidget* m_pAlarmView = nullptr;
  QTabWidget* m_pTab = nullptr;
  QTableWidget* m_pComments = nullptr;
  QComboBox* m_pCommentDvr = nullptr;
  QDateEdit* m_pCommentDay = nullptr;
  QDateEdit* m_pFirstDay = nullptr;
  QDateEdit* m_pLastDay = nullptr;
  QComboBox* m_pSearchDvr = nullptr;
  QV_cListCtrl* m_pList = nullptr;
  QCheckBox* m_pFixed = nullptr;
  QLabel* m_pLabels[3] = {};  // "Search Date", "Log", "~"
  QV_cEventView* m_pEventView = nullptr;
  QV_cEventSetup* m_pEventSetup = nullptr;

  std::vector<QV_sDvrComment> m_arrComment;  // every comment since start-up

  bool m_bQuery = false;
  std::uint64_t m_nRequest = 0;  // serial of the newest search asked for
  EventLogFilter m_activeFilter;
  std::chrono::steady_clock::time_point m_queryAsked;
  std::deque<LiveRow> m_liveRows;  // recent live rows, for the next search's result
  std::unique_ptr<EventLogQuery> m_query;  // last: its worker delivers into the members above
};
