// The event manager driven through its controls: opening it, the comment
// list and its filters, the event-log search by days and DVR, live rows, the
// detail view following the selection, the row colours, the context menu's
// request, and hiding.
#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "QV_cEventManager.h"
#include "QV_cEventSetup.h"
#include "QV_cEventView.h"
#include "QV_cListCtrl.h"
#include "QV_cUpdateData.h"
#include "QV_cUserInfo.h"
#include "events_fixture.h"
#include "pump.h"
#include "shots.h"

namespace {

struct MainWindow : MessageWindow {
  MainWindow() { QV_cUserDB::SetMainWnd(this); }
  ~MainWindow() override { QV_cUserDB::SetMainWnd(nullptr); }
  LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override {
    if (msg != UM_EVENT_LOG_MENU) return 0;
    if (whileMenuOpen) whileMenuOpen();
    menus.push_back({*FromParam<const QString>(w), *FromParam<const QString>(l)});
    return 0;
  }
  std::vector<std::pair<QString, QString>> menus;  // {DVR key, time text}
  std::function<void()> whileMenuOpen;  // what happens while the operator looks at the menu
};

class EventManagerTest : public EventsTest {
 protected:
  void SetUp() override {
    EventsTest::SetUp();
    AddGroupRow("North", "g-n");
    AddSiteRow("North", "Cam1", "k1");
    AddSiteRow("North", "Cam2", "k2");
    today_ = QDate::currentDate();
    noon_ = LocalTime(today_.year(), today_.month(), today_.day(), 12);
    AddEventRow(noon_ - 7200, "Cam1", "k1", 0, 0, 1);      // alarm input: yellow
    AddEventRow(noon_ - 3600, "Cam2", "k2", 0, 1, 1);      // video loss and alarm input: orange
    AddEventRow(noon_, "Cam1", "k1", 1, 1, 1);             // motion wins: light red
    AddEventRow(noon_ + 3600, "Cam2", "k2", 0, 0, 0);      // nothing: white
    AddEventRow(noon_ - 86400, "Cam1", "k1", 1);           // yesterday
    // The program's own status pictures and alarm settings.
    const std::filesystem::path program = KARV_PROGRAM_DIR;
    std::filesystem::create_directory_symlink(program / "Icon", Root() / "Icon");
    std::filesystem::create_directories(Root() / "CFG");
    std::filesystem::copy_file(program / "CFG/Eventlist.inf", Root() / "CFG/Eventlist.inf");
    data_ = std::make_unique<QV_cUpdateData>();
    manager_ = std::make_unique<QV_cEventManager>(data_.get());
    manager_->OnInitDialog();
    bus_ = std::make_unique<AlarmBusLog>();
  }
  void TearDown() override {
    bus_.reset();
    manager_.reset();
    data_.reset();
    EventsTest::TearDown();
  }

  void WaitForSearch() { ASSERT_TRUE(PumpUntil([&] { return !manager_->QueryRunning(); })); }
  void Open(int tab) {
    manager_->Init(tab);
    WaitForSearch();
  }
  std::vector<QString> Column(int column) {
    std::vector<QString> cells;
    const auto& rows = manager_->EventList()->Model().Rows();
    for (const EventLogRow& r : rows) cells.push_back(EventLogCell(r, column));
    return cells;
  }
  void Report(const char* key, std::time_t time, int motion) {
    const QV_SDVR_REPORT report = ::Report(int(time), motion);
    QV_sReportChange change{&report};
    QV_cUserDB::QVMessage(UM_REPORT_CHANGED, AsWParam(data_->GetInfo(QString(key))), AsLParam(&change));
  }
  void TypeSearchDvr(const QString& name) {
    QLineEdit* edit = manager_->SearchDvr()->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, name);
    QTest::keyClick(edit, Qt::Key_Return);
    WaitForSearch();
  }
  QPoint RowPoint(int row) {
    // Right of the short number in the Motion column: no text there.
    return manager_->EventList()->visualRect(manager_->EventList()->model()->index(row, 2)).center() + QPoint(20, 0);
  }
  QImage Grab(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  QDate today_;
  std::time_t noon_ = 0;
  std::unique_ptr<QV_cUpdateData> data_;
  std::unique_ptr<QV_cEventManager> manager_;
  std::unique_ptr<AlarmBusLog> bus_;
};

TEST_F(EventManagerTest, OpeningNeedsALogOnAndShowsTodaysEventsNewestFirst) {
  QV_cUserDB::SetLogOff();
  manager_->Init(1);
  EXPECT_FALSE(manager_->isVisible());
  EXPECT_EQ(Notices().size(), 1u);

  LogOnAs("2");
  Open(1);
  EXPECT_TRUE(manager_->isVisible());
  EXPECT_TRUE(manager_->EventList()->isVisible());
  // Looking at the event log clears the alarm strip.
  EXPECT_EQ(bus_->notices, (std::vector<AlarmBusLog::Notice>{{0, ""}}));
  ASSERT_EQ(manager_->SearchDvr()->count(), 3);
  EXPECT_EQ(manager_->SearchDvr()->itemText(2), "Cam2");
  EXPECT_EQ(Column(0), (std::vector<QString>{QV_cUserDB::EventTimeText(noon_ + 3600), QV_cUserDB::EventTimeText(noon_),
                                             QV_cUserDB::EventTimeText(noon_ - 3600),
                                             QV_cUserDB::EventTimeText(noon_ - 7200)}));
  // The newest row is selected and in the detail view.
  EXPECT_EQ(manager_->EventList()->SelectionMark(), 0);
  EXPECT_EQ(manager_->EventView()->DvrName(), "Cam2");
}

TEST_F(EventManagerTest, SearchFollowsTheDvrAndTheDays) {
  Open(1);
  TypeSearchDvr("cam1");  // a typed name counts (completed to the DVR's own spelling)
  EXPECT_EQ(Column(1), (std::vector<QString>{"Cam1", "Cam1"}));
  EXPECT_EQ(manager_->EventView()->DvrName(), "Cam1");

  // Two quick changes: the list ends with the last one's rows.
  manager_->FirstDay()->setDate(today_.addDays(-1));
  manager_->LastDay()->setDate(today_.addDays(-1));
  WaitForSearch();
  EXPECT_EQ(Column(0), std::vector<QString>{QV_cUserDB::EventTimeText(noon_ - 86400)});

  manager_->FirstDay()->setDate(today_.addDays(-10));
  manager_->LastDay()->setDate(today_.addDays(-9));
  WaitForSearch();
  EXPECT_TRUE(Column(0).empty());
  EXPECT_EQ(manager_->EventView()->DvrName(), "Cam1");  // the filter's name, no record
  EXPECT_EQ(manager_->EventView()->Event(), nullptr);
}

TEST_F(EventManagerTest, LiveRowsFollowTheSearchAndFixedCurrently) {
  Open(1);
  TypeSearchDvr("CAM1");
  const std::time_t dayStart = LocalTime(today_.year(), today_.month(), today_.day());
  Report("k1", dayStart, 0x2);
  Report("k2", noon_, 0x4);          // another DVR
  Report("k1", dayStart - 1, 0x8);   // the day before
  Report("k1", LocalTime(today_.year(), today_.month(), today_.day(), 23, 59, 59), 0x10);
  EXPECT_EQ(Column(2).size(), 4u);
  EXPECT_EQ(Column(2)[0], "16");
  EXPECT_EQ(Column(2)[1], "2");
  EXPECT_EQ(manager_->EventList()->SelectionMark(), 0);
  ASSERT_NE(manager_->EventView()->Event(), nullptr);
  EXPECT_EQ(manager_->EventView()->Event()->motionMask, 0x10);

  // A click picks a row and lets go of the newest.
  QTest::mouseClick(manager_->EventList()->viewport(), Qt::LeftButton, {}, RowPoint(2));
  EXPECT_FALSE(manager_->FixedCurrently()->isChecked());
  EXPECT_EQ(manager_->EventView()->Event()->motionMask, 1);  // the stored noon row
  Report("k1", noon_ + 60, 0x20);
  EXPECT_EQ(manager_->EventView()->Event()->motionMask, 1);
  QTest::mouseClick(manager_->FixedCurrently(), Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_TRUE(manager_->FixedCurrently()->isChecked());
  EXPECT_EQ(manager_->EventList()->SelectionMark(), 0);
  EXPECT_EQ(manager_->EventView()->Event()->motionMask, 0x20);
}

TEST_F(EventManagerTest, RowsAreColouredByKindAndTheContextMenuAsksForPlayback) {
  MainWindow main;
  Open(1);
  QTest::mouseClick(manager_->EventList()->viewport(), Qt::LeftButton, {}, RowPoint(1));
  SaveShot(Grab(manager_.get()), "event_manager_search");
  manager_->EventList()->clearSelection();
  manager_->EventList()->setCurrentIndex({});
  QTest::mouseMove(manager_.get(), QPoint(5, 5));  // no hover tint
  const QImage list = Grab(manager_->EventList()->viewport());
  const auto colour = [&](int row) { return list.pixelColor(RowPoint(row)); };
  EXPECT_EQ(colour(0), QColor(255, 255, 255));  // nothing
  EXPECT_EQ(colour(1), QColor(255, 128, 128));  // motion over the others
  EXPECT_EQ(colour(2), QColor(255, 128, 0));    // video loss over alarm input
  EXPECT_EQ(colour(3), QColor(255, 255, 0));    // alarm input

  QTest::mouseClick(manager_->EventList()->viewport(), Qt::RightButton, {}, RowPoint(1));
  ASSERT_EQ(main.menus.size(), 1u);
  EXPECT_EQ(main.menus[0], (std::pair<QString, QString>{"k1", QV_cUserDB::EventTimeText(noon_)}));
}

// The operator aims at a row, events arrive, the right click lands and
// more events arrive while the menu is open: the menu plays the row aimed
// at, every time, wherever the list is scrolled. Without "Fixed Currently"
// new rows do not move the rows in view.
TEST_F(EventManagerTest, RightClickActsOnTheRowAimedAtWhileEventsArrive) {
  for (int i = 1; i <= 60; ++i) AddEventRow(noon_ - 7200 - 60 * i, i % 2 ? "Cam1" : "Cam2", i % 2 ? "k1" : "k2", i);
  MainWindow main;
  Open(1);
  QV_cListCtrl* list = manager_->EventList();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowPoint(0));  // lets go of the newest
  ASSERT_FALSE(manager_->FixedCurrently()->isChecked());
  std::time_t next = noon_ + 60;
  const auto eventsArrive = [&] {
    for (int j = 0; j < 3; ++j, next += 60) Report(j % 2 ? "k2" : "k1", next, 0x2);
  };
  main.whileMenuOpen = eventsArrive;
  for (int attempt = 0; attempt < 10; ++attempt) {
    SCOPED_TRACE(attempt);
    if (attempt == 5) list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    const QPoint aim = list->viewport()->rect().center() + QPoint(0, (attempt % 5 - 2) * list->rowHeight(0));
    const EventLogRow* aimed = list->Row(list->indexAt(aim).row());
    ASSERT_NE(aimed, nullptr);
    const std::string expected = (aimed->key + " " + QV_cUserDB::EventTimeText(aimed->viewTime)).toStdString();
    eventsArrive();
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, aim);
    ASSERT_EQ(main.menus.size(), std::size_t(attempt + 1));
    EXPECT_EQ((main.menus.back().first + " " + main.menus.back().second).toStdString(), expected);
  }
  EXPECT_EQ(list->GetItemCount(), 64 + 60);
  SaveShot(Grab(manager_.get()), "event_manager_rows_hold_still");
}

TEST_F(EventManagerTest, CommentsFollowTheDayAndTheDvr) {
  Open(0);
  for (const auto& [dvr, text] : {std::pair{"Cam1", "Trying to connect..."}, std::pair{"Cam2", "Successful connection"},
                                  std::pair{"Cam1", "Successful connection"}}) {
    QString name = dvr, comment = text;
    QV_cUserDB::QVMessage(UM_STATUS_TEXT, AsWParam(&name), AsLParam(&comment));
  }
  QTableWidget* list = manager_->CommentList();
  ASSERT_EQ(list->rowCount(), 3);
  EXPECT_EQ(list->item(0, 1)->text(), "Cam1");  // newest first
  EXPECT_EQ(list->item(0, 2)->text(), "Successful connection");
  SaveShot(Grab(manager_.get()), "event_manager_comments");

  QComboBox* dvr = manager_->CommentDvr();
  dvr->setFocus();
  QTest::keyClick(dvr, Qt::Key_Down);
  QTest::keyClick(dvr, Qt::Key_Down);  // Cam2
  ASSERT_EQ(list->rowCount(), 1);
  EXPECT_EQ(list->item(0, 2)->text(), "Successful connection");

  manager_->CommentDay()->setDate(today_.addDays(-1));
  EXPECT_EQ(list->rowCount(), 0);
  manager_->CommentDay()->setDate(today_);
  EXPECT_EQ(list->rowCount(), 1);
}

TEST_F(EventManagerTest, TabsAndHiding) {
  Open(0);
  EXPECT_TRUE(bus_->notices.empty());
  QTabWidget* tabs = manager_->Tabs();
  tabs->setCurrentIndex(2);
  EXPECT_TRUE(manager_->EventSetup()->isVisible());
  EXPECT_FALSE(manager_->EventList()->isVisible());
  SaveShot(Grab(manager_.get()), "event_manager_settings");
  tabs->setCurrentIndex(1);
  EXPECT_EQ(bus_->notices.size(), 1u);  // the strip is cleared
  EXPECT_TRUE(manager_->EventView()->isVisible());

  QTest::keyClick(manager_.get(), Qt::Key_Return);  // Enter does not close it
  EXPECT_TRUE(manager_->isVisible());
  QTest::keyClick(manager_.get(), Qt::Key_Escape);
  EXPECT_FALSE(manager_->isVisible());

  Open(2);  // Esc on the settings page undoes its changes and hides
  auto* motion = static_cast<QCheckBox*>(manager_->EventSetup()->Item(QV_cEventSetup::kMotion));
  motion->setChecked(false);
  QTest::keyClick(manager_.get(), Qt::Key_Escape);
  EXPECT_FALSE(manager_->isVisible());
  EXPECT_TRUE(motion->isChecked());

  Open(1);
  QV_cUserDB::QVMessage(UM_BUTTON_RELEASED, 0, 0);
  EXPECT_FALSE(manager_->isVisible());
  Open(1);
  QV_cUserDB::QVMessage(UM_LOGON_CHANGED, 0, 0);
  EXPECT_FALSE(manager_->isVisible());
}

}  // namespace
