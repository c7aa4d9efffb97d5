/*
 * Builds and runs the Event Manager dialog. The three tab pages stay empty: one set of controls is
 * laid over the tab area, and SetCtrls shows or hides them by tab. Comments from the bus are kept
 * in m_arrComment and listed for the chosen day and DVR, newest first. StartQuery hands each
 * search to EventLogQuery; OnQueryDone accepts only the newest serial, merges recent live rows and
 * swaps the rows into the list model. Reports are filtered by the active filter, put on top of the
 * list and buffered briefly in m_liveRows for the next result.
 */
#include "QV_cEventManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>

#include "QV_cEventSetup.h"
#include "QV_cEventView.h"
#include "QV_cListCtrl.h"
#include "QV_cUpdateData.h"
#include "QV_cUserInfo.h"
#include "color_ref.h"
#include "panel_text.h"
#include "operator_rights.h"
#include "qv_messages.h"
#include "site_text.h"
#include "ui_thread.h"

namespace {

constexpr COLORREF kManagerBackground = 0xFDFBFC;
// A live row that arrived this long before a search was asked for may not
// have been written yet when the search read the log; it is merged too.
constexpr auto kLiveRowGrace = std::chrono::seconds(2);

// Shared by the comment day and both search bounds; each picker has a calendar pop-up and starts
// at today.
QDateEdit* MakeDatePicker(QWidget* parent) {
  auto* picker = new QDateEdit(QDate::currentDate(), parent);
  picker->setCalendarPopup(true);
  picker->setDisplayFormat("dd.MM.yyyy");
  // The DVRs count time in 32 bits from 1970.
  picker->setDateRange(QDate(1970, 1, 1), QDate(2037, 12, 31));
  return picker;
}

// Header texts go through PanelText and widths are set in the given order; the column count
// follows the length of columns.
void SetColumns(QTableWidget* list, std::initializer_list<std::pair<const char*, int>> columns) {
  list->setColumnCount(int(columns.size()));
  int c = 0;
  QStringList headers;
  for (const auto& [header, width] : columns) {
    headers << PanelText(header);
    list->setColumnWidth(c++, width);
  }
  list->setHorizontalHeaderLabels(headers);
}

// Covers whole days from first through last; dvrName is empty when "ALL" is chosen (see
// SearchDvrText).
EventLogFilter FilterOf(const QDate& first, const QDate& last, const QString& dvrName) {
  return DayRangeFilter(first.year(), first.month(), first.day(), last.year(), last.month(), last.day(), dvrName);
}

}  // namespace

QV_cEventManager::QV_cEventManager(QV_cUpdateData* updateData) : m_pUpdateData(updateData) {}

QV_cEventManager::~QV_cEventManager() = default;

// Order matters: the first filter reads the date pickers, so the controls must exist first.
// resizeEvent is then called directly because it returns early until m_pEventSetup exists.
void QV_cEventManager::OnInitDialog() {
  QV_cRegedit::OnInitDialog();
  setWindowTitle(PanelText("Event Manager"));
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, ToQColor(kManagerBackground));
  setPalette(palette);
  setGeometry(100, 150, 700, 500);
  BuildControls();
  // Both pickers start at today, so until the first search live reports are filtered to today for
  // any DVR.
  m_activeFilter = FilterOf(m_pFirstDay->date(), m_pLastDay->date(), QString());
  // Each result arrives through this callback; OnQueryDone drops any that is not the newest
  // request.
  m_query = std::make_unique<EventLogQuery>(this, [this](std::shared_ptr<EventLogResult> r) { OnQueryDone(r); });
  resizeEvent(nullptr);
}

void QV_cEventManager::BuildControls() {
  m_pTab = new QTabWidget(this);
  // The pages stay empty; the controls below are children of the dialog, placed over the tab area.
  for (const char* name : {"DVR Comment", "Search Event log", "Setting Alarm"}) {
    m_pTab->addTab(new QWidget, PanelText(name));
  }
  QObject::connect(m_pTab, &QTabWidget::currentChanged, this, [this] { SetCtrls(); });

  m_pComments = new QTableWidget(this);
  SetColumns(m_pComments, {{"Time / Date", 150}, {"DVR Name", 100}, {"Comment", 345}});
  m_pList = new QV_cListCtrl(this);
  QStringList headers;
  // The model takes the headers directly; the widths of the first kEventLogColumns entries of this
  // table are applied afterwards.
  const std::pair<const char*, int> columns[] = {{"Time / Date", 150}, {"DVR Name", 100}, {"Motion", 60},
                                                 {"V-Loss", 60},       {"Sensor", 60},     {"Control", 60},
                                                 {"REC", 60},          {"PB-Time", 150},   {"DVR-Code", 150}};
  for (const auto& [header, width] : columns) headers << PanelText(header);
  m_pList->Model().SetHeaders(headers);
  for (int c = 0; c < kEventLogColumns; ++c) m_pList->setColumnWidth(c, columns[c].second);
  m_pComments->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_pComments->setSelectionMode(QAbstractItemView::SingleSelection);
  m_pComments->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_pComments->verticalHeader()->hide();
  // Both tables use the event list's row height.
  m_pComments->verticalHeader()->setDefaultSectionSize(m_pList->verticalHeader()->defaultSectionSize());
  m_pComments->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // A change of the current row shows that row only while "Fixed Currently" is off; a mouse click
  // unchecks it first (OnNMClickIdcList2).
  QObject::connect(m_pList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                   [this](const QModelIndex& current) { OnChangedList(current.row()); });
  QObject::connect(m_pList, &QTableView::clicked, this, [this] { OnNMClickIdcList2(); });
  m_pList->onRightClick = [this](int row) { OnNmrClickList2(row); };

  m_pCommentDvr = new QComboBox(this);
  m_pCommentDay = MakeDatePicker(this);
  m_pFirstDay = MakeDatePicker(this);
  m_pLastDay = MakeDatePicker(this);
  m_pSearchDvr = new QComboBox(this);
  m_pSearchDvr->setEditable(true);  // a typed name filters too
  m_pSearchDvr->setInsertPolicy(QComboBox::NoInsert);
  // Index 0 is "ALL" in both boxes; ShowsComment and SearchDvrText rely on that position.
  for (QComboBox* box : {m_pCommentDvr, m_pSearchDvr}) box->addItem("ALL");
  QObject::connect(m_pCommentDvr, &QComboBox::activated, this, [this] { ResetList1(); });
  // Date changes on a tab that is not showing are ignored; Init rebuilds the comment list and
  // starts a search whenever the window is opened.
  QObject::connect(m_pCommentDay, &QDateEdit::dateChanged, this, [this] {
    if (CurrentTab() == kCommentTab) ResetList1();
  });
  QObject::connect(m_pSearchDvr, &QComboBox::activated, this, [this] { StartQuery(); });
  QObject::connect(m_pSearchDvr->lineEdit(), &QLineEdit::returnPressed, this, [this] { StartQuery(); });
  for (QDateEdit* picker : {m_pFirstDay, m_pLastDay}) {
    QObject::connect(picker, &QDateEdit::dateChanged, this, [this] {
      if (CurrentTab() == kEventLogTab) StartQuery();
    });
  }

  // Checked, each matching live row is selected and shown as it arrives; unchecked, the operator's
  // row stays selected.
  m_pFixed = new QCheckBox(PanelText("Fixed Currently"), this);
  m_pFixed->setChecked(true);
  QObject::connect(m_pFixed, &QCheckBox::clicked, this, [this] { OnBnClickedIdcCheck(); });

  const char* labels[] = {"Search Date", "Log", "~"};
  for (int i = 0; i < 3; ++i) m_pLabels[i] = new QLabel(PanelText(labels[i]), this);
  m_pLabels[0]->setGeometry(35, 39, 100, 16);
  m_pLabels[1]->setGeometry(35, 89, 100, 16);
  m_pLabels[2]->setGeometry(155, 58, 10, 16);

  m_pEventView = new QV_cEventView(this);
  m_pEventView->OnInitDialog();
  m_pEventSetup = new QV_cEventSetup(this);
  m_pEventSetup->OnInitDialog();
  m_pEventSetup->Init();
}

// Before BuildControls the comment tab is assumed.
int QV_cEventManager::CurrentTab() const { return m_pTab ? m_pTab->currentIndex() : kCommentTab; }

// Called by Qt and directly with nullptr; the argument is unused. For a 700 by 500 dialog the
// comment table is 640 by 365 and the event list 640 by 150 from y 325.
void QV_cEventManager::resizeEvent(QResizeEvent*) {
  if (!m_pEventSetup) return;  // the controls do not exist yet
  const int cx = width(), cy = height();
  m_pTab->setGeometry(10, 10, cx - 20, cy - 20);
  m_pFirstDay->setGeometry(30, 55, 120, 22);
  m_pCommentDay->setGeometry(30, 55, 120, 22);
  m_pLastDay->setGeometry(175, 55, 120, 22);
  m_pCommentDvr->setGeometry(200, 55, 120, 22);
  m_pSearchDvr->setGeometry(380, 55, 120, 22);
  m_pComments->setGeometry(30, 110, cx - 60, cy - 135);
  m_pList->setGeometry(30, 325, cx - 60, cy - 350);
  m_pFixed->setGeometry(540, 59, 120, 16);
  m_pEventView->setGeometry(20, 102, cx - 50, 215);
  m_pEventSetup->setGeometry(20, 35, cx - 45, cy - 55);
  // The tab widget was created first and covers the same area, so each control is raised above it;
  // SetCtrls then hides the ones the tab does not use.
  for (QWidget* w : std::initializer_list<QWidget*>{m_pFirstDay, m_pCommentDay, m_pLastDay, m_pCommentDvr,
                                                    m_pSearchDvr, m_pComments, m_pList, m_pFixed, m_pEventView,
                                                    m_pEventSetup, m_pLabels[0], m_pLabels[1], m_pLabels[2]}) {
    w->raise();
    w->show();
  }
  SetCtrls();
}

void QV_cEventManager::SetCtrls() {
  if (!m_pEventSetup) return;
  const int tab = CurrentTab();
  // Any index other than the log and settings tabs counts as the comment tab, including -1 when no
  // tab is current.
  const bool comments = tab != kEventLogTab && tab != kSettingTab;
  const bool log = tab == kEventLogTab;
  for (QWidget* w : std::initializer_list<QWidget*>{m_pCommentDay, m_pCommentDvr, m_pComments}) w->setVisible(comments);
  for (QWidget* w : std::initializer_list<QWidget*>{m_pFirstDay, m_pLastDay, m_pSearchDvr, m_pFixed, m_pLabels[2],
                                                    m_pEventView}) {
    w->setVisible(log);
  }
  // While a search runs the list stays hidden; OnQueryDone shows it again.
  m_pList->setVisible(log && !m_bQuery);
  m_pLabels[0]->setVisible(tab != kSettingTab);
  m_pLabels[1]->setVisible(tab != kSettingTab);
  m_pEventSetup->setVisible(tab == kSettingTab);
  // Looking at the event log clears the alarm strip and its stored event.
  if (log) QVMessage(UM_ALARM_NOTICE, 0, 0);
}

void QV_cEventManager::Init(int tab) {
  if (!RequireLogOn()) return;
  show();
  raise();
  activateWindow();
  {
    // Blocked so the change does not run SetCtrls before resizeEvent lays the controls out and
    // calls SetCtrls itself.
    const QSignalBlocker block(m_pTab);
    m_pTab->setCurrentIndex(tab);
  }
  resizeEvent(nullptr);
  if (m_pUpdateData) {
    // Blocked so refilling the boxes emits nothing; the comment list and the search are rebuilt
    // once below.
    const QSignalBlocker a(m_pCommentDvr), b(m_pSearchDvr);
    m_pUpdateData->GetDvrInfo(m_pCommentDvr, m_pSearchDvr);
  }
  ResetList1();
  StartQuery();
}

void QV_cEventManager::reject() {
  // Cancel on the settings page undoes its unapplied changes (and hides us).
  if (CurrentTab() == kSettingTab) {
    m_pEventSetup->OnCancel();
  } else {
    hide();
  }
}

LRESULT QV_cEventManager::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // Both pointers may be null; OnInsertComment stores an empty string for either.
    case UM_STATUS_TEXT: return OnInsertComment(FromParam<const QString>(wParam), FromParam<const QString>(lParam));
    case UM_REPORT_CHANGED:
      if (wParam && lParam) return OnReceiveReport(FromParam<QV_cUserInfo>(wParam), *FromParam<QV_sReportChange>(lParam));
      return 0;
    case UM_BUTTON_RELEASED: hide(); return 0;
    case UM_LOGON_CHANGED:
      if (wParam == 0) hide();  // it needs somebody logged on
      return 0;
    default: return 0;
  }
}

// ---- comments ---------------------------------------------------------------------

bool QV_cEventManager::ShowsComment(const QV_sDvrComment& comment) const {
  // The day is compared by calendar date of the arrival; the name ignores case, and index 0
  // accepts any DVR.
  if (comment.arrival.date() != m_pCommentDay->date()) return false;
  return m_pCommentDvr->currentIndex() == 0 || sitetext::SameNoCase(m_pCommentDvr->currentText(), comment.dvrName);
}

LRESULT QV_cEventManager::OnInsertComment(const QString* dvrName, const QString* text) {
  // Every comment is stored, shown or not, so a later change of day or DVR can list it.
  m_arrComment.push_back({QDateTime::currentDateTime(), dvrName ? *dvrName : QString(), text ? *text : QString()});
  const QV_sDvrComment& comment = m_arrComment.back();
  if (!m_pComments || !ShowsComment(comment)) return 0;
  // New rows go on top, the same newest-first order ResetList1 builds.
  m_pComments->insertRow(0);
  const QString cells[] = {QV_cUserDB::EventTimeText(comment.arrival.toSecsSinceEpoch()), comment.dvrName,
                           comment.text};
  for (int c = 0; c < 3; ++c) m_pComments->setItem(0, c, new QTableWidgetItem(cells[c]));
  return 0;
}

// m_arrComment is in arrival order, so rows are filled from the bottom up: matches A, B, C land as
// C at row 0, then B, then A.
void QV_cEventManager::ResetList1() {
  m_pComments->setRowCount(0);
  std::vector<const QV_sDvrComment*> shown;
  for (const QV_sDvrComment& comment : m_arrComment) {
    if (ShowsComment(comment)) shown.push_back(&comment);
  }
  m_pComments->setRowCount(int(shown.size()));
  int row = int(shown.size());
  for (const QV_sDvrComment* comment : shown) {  // newest on top
    --row;
    const QString cells[] = {QV_cUserDB::EventTimeText(comment->arrival.toSecsSinceEpoch()), comment->dvrName,
                             comment->text};
    for (int c = 0; c < 3; ++c) m_pComments->setItem(row, c, new QTableWidgetItem(cells[c]));
  }
}

// ---- the event log ----------------------------------------------------------------

QString QV_cEventManager::SearchDvrText() const {
  // A typed "ALL" is treated the same as choosing that item.
  const QString text = m_pSearchDvr->currentText();
  return text == m_pSearchDvr->itemText(0) ? QString() : text;
}

// Each call supersedes the last: only the serial returned here is accepted by OnQueryDone, and the
// asked time bounds which live rows it merges.
void QV_cEventManager::StartQuery() {
  m_activeFilter = FilterOf(m_pFirstDay->date(), m_pLastDay->date(), SearchDvrText());
  m_queryAsked = std::chrono::steady_clock::now();
  m_nRequest = m_query->Request(m_activeFilter);
  m_bQuery = true;
  m_pList->hide();
}

void QV_cEventManager::OnQueryDone(const std::shared_ptr<EventLogResult>& result) {
  if (result->serial != m_nRequest) return;  // a newer search is on its way
  std::vector<EventLogRow> live;
  // Rows from kLiveRowGrace before the request onward that match the result's filter are merged; a
  // search asked at t=10 s takes rows from t=8 s.
  for (const LiveRow& entry : m_liveRows) {
    if (entry.arrival >= m_queryAsked - kLiveRowGrace && result->filter.Matches(entry.row)) live.push_back(entry.row);
  }
  MergeLiveRows(result->rows, live);
  // Whatever SetRows hands back is passed to the query's Dispose.
  m_query->Dispose(m_pList->Model().SetRows(std::move(result->rows)));
  m_bQuery = false;
  // Runs after m_bQuery is cleared, so the horizon becomes now minus the grace.
  ForgetOldLiveRows();
  // With rows, the top one is selected and shown; with none, the view gets the searched name and
  // no record.
  if (m_pList->GetItemCount() > 0) {
    m_pList->SelectRow(0);
    ShowRow(0);
  } else {
    const QString name = result->filter.dvrName;
    ShowEvent(&name, nullptr);
  }
  // The list reappears only if the log tab is showing; SetCtrls shows it later otherwise.
  if (CurrentTab() == kEventLogTab) m_pList->show();
  m_pEventView->update();
}

void QV_cEventManager::ForgetOldLiveRows() {
  const auto now = std::chrono::steady_clock::now();
  // While a search runs, rows back to kLiveRowGrace before it was asked are kept for its merge;
  // otherwise only the last kLiveRowGrace. The deque is in arrival order, so trimming the front is
  // enough.
  const auto horizon = (m_bQuery ? m_queryAsked : now) - kLiveRowGrace;
  while (!m_liveRows.empty() && m_liveRows.front().arrival < horizon) m_liveRows.pop_front();
}

LRESULT QV_cEventManager::OnReceiveReport(QV_cUserInfo* site, const QV_sReportChange& change) {
  if (!change.report || !m_pList) return 0;
  // Buffered before the filter check, because the next search may ask for other days or another
  // DVR.
  const EventLogRow row = RowFromReport(*change.report, site->m_strName, site->m_strNID);
  m_liveRows.push_back({std::chrono::steady_clock::now(), row});
  ForgetOldLiveRows();
  if (!m_activeFilter.Matches(row)) return 0;
  // Without "Fixed Currently" the rows stay under the operator's pointer.
  m_pList->InsertTop(row, !m_pFixed->isChecked());
  // The report is copied for the view, which takes ownership of the copy.
  if (m_pFixed->isChecked()) {
    m_pList->SelectRow(0);
    ShowEvent(&row.name, std::make_unique<QV_SDVR_REPORT>(*change.report));
    m_pEventView->update();
  }
  return 0;
}

void QV_cEventManager::ShowEvent(const QString* name, std::unique_ptr<QV_SDVR_REPORT> record) {
  // The view takes the record.
  SendTo(m_pEventView, UM_SHOW_EVENT, AsWParam(name), AsLParam(record.release()));
}

void QV_cEventManager::ShowRow(int row) {
  // Nothing is shown when Row yields no row.
  const EventLogRow* shown = m_pList->Row(row);
  if (!shown) return;
  ShowEvent(&shown->name, std::make_unique<QV_SDVR_REPORT>(RecordFromRow(*shown)));
}

void QV_cEventManager::OnChangedList(int row) {
  // Ignored for -1 (no current row) and while "Fixed Currently" keeps the view on the newest row.
  if (row < 0 || m_pFixed->isChecked()) return;
  ShowRow(row);
  m_pEventView->update();
}

void QV_cEventManager::OnNMClickIdcList2() {
  // A click on a row unchecks "Fixed Currently", so later reports leave the chosen row in place.
  const int mark = m_pList->SelectionMark();
  if (mark < 0) return;
  m_pFixed->setChecked(false);
  ShowRow(mark);
  m_pEventView->update();
}

// With no selection mark the view is cleared; checked jumps to row 0; unchecked shows the row at
// the mark.
void QV_cEventManager::OnBnClickedIdcCheck() {
  const int mark = m_pList->SelectionMark();
  if (mark < 0) {
    ShowEvent(nullptr, nullptr);
  } else if (m_pFixed->isChecked()) {
    m_pList->SelectRow(0);
    ShowRow(0);
  } else {
    ShowRow(mark);
  }
  m_pEventView->update();
}

// The row's key and its view time as text go to the main window with UM_EVENT_LOG_MENU.
void QV_cEventManager::OnNmrClickList2(int row) {
  const EventLogRow* clicked = m_pList->Row(row);
  if (!clicked) return;
  QString key = clicked->key;
  QString time = QV_cUserDB::EventTimeText(clicked->viewTime);
  QV_cUserDB::SendToMainWnd(UM_EVENT_LOG_MENU, AsWParam(&key), AsLParam(&time));
}
