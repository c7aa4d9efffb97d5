// The main window as the operator meets it: its rows, docking bar, status bar
// and menu, the order in which its parts join the bus, and closing it with
// and without somebody logged on while a DVR streams into the grid.
#include <QAction>
#include <QMessageBox>
#include <QPainter>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>

#include <fstream>
#include <iterator>
#include <random>

#include "CQV_KARVApp.h"
#include "QV_cAddSlider.h"
#include "QV_cAlarmView.h"
#include "QV_cControlDlg.h"
#include "QV_cCoolDialogBar.h"
#include "QV_cEventManager.h"
#include "QV_cFormView.h"
#include "QV_cLogBox.h"
#include "QV_cMenuView.h"
#include "QV_cSelected.h"
#include "QV_cSplitt.h"
#include "QV_cUpdateData.h"
#include "QV_cUserInfo.h"
#include "frame_test_support.h"
#include "map/QV_cMapViewer.h"
#include "operator_notices.h"
#include "shots.h"
#include "window/QV_c264Wnd.h"

namespace {

using MainFrameTest = FrameTest;

std::unique_ptr<dvrsim::DvrSimulator> StartLiveDvr(int channels) {
  dvrsim::SimConfig config = SimulatedDvr(channels);
  const auto stream = std::filesystem::path(KARV_SOURCE_DIR) / "tests/data/cif_ntsc.264";
  for (int ch = 0; ch < channels; ++ch) config.channel.push_back({.stream = stream});
  auto dvr = std::make_unique<dvrsim::DvrSimulator>(config);
  dvr->Start();
  return dvr;
}

std::string FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(MainFrameTest, OpensMaximisedWithFixedRowsTheRightDockAndItsMenu) {
  CQV_KARVApp app;
  ASSERT_TRUE(app.InitInstance());
  // The application object installs the real message boxes; this test answers itself.
  QV_cUserDB::SetNoticeHook([this](const QString& t) { notices_.push_back(t); });
  CMainFrame& frame = *app.GetMainWnd();
  QCoreApplication::processEvents();
  EXPECT_EQ(frame.windowTitle(), "KARV");
  EXPECT_TRUE(frame.windowState() & Qt::WindowMaximized);

  QV_cSplitt* rows = frame.GetSplitter();
  ASSERT_EQ(rows->count(), 3);
  EXPECT_EQ(frame.GetAlarmView()->height(), 80);
  EXPECT_EQ(frame.GetMenuView()->height(), 40);
  const int gridHeight = frame.GetFormView()->height();
  EXPECT_GT(gridHeight, 400);
  // Dragging the bars moves nothing.
  for (int bar : {1, 2}) {
    QSplitterHandle* handle = rows->handle(bar);
    QTest::mousePress(handle, Qt::LeftButton, {}, {50, 1});
    QTest::mouseMove(handle, {50, 120});
    QTest::mouseRelease(handle, Qt::LeftButton, {}, {50, 120});
    EXPECT_EQ(handle->cursor().shape(), Qt::ArrowCursor);
  }
  EXPECT_EQ(frame.GetAlarmView()->height(), 80);
  EXPECT_EQ(frame.GetMenuView()->height(), 40);
  EXPECT_EQ(frame.GetFormView()->height(), gridHeight);

  QV_cCoolDialogBar* bar = frame.GetDialogBar();
  EXPECT_EQ(bar->windowTitle(), "Connect View");
  EXPECT_EQ(frame.dockWidgetArea(bar), Qt::RightDockWidgetArea);
  EXPECT_EQ(bar->allowedAreas(), Qt::RightDockWidgetArea);
  EXPECT_TRUE(frame.GetControlDlg()->isVisible());
  EXPECT_EQ(bar->width(), CMainFrame::kDockWidth) << "the side panel's own width at every start";
  EXPECT_TRUE(frame.statusBar()->isVisible());

  const std::vector<std::vector<int>> commands{{CMainFrame::ID_APP_EXIT}, {CMainFrame::ID_VIEW_STATUS_BAR},
                                               {CMainFrame::ID_APP_ABOUT}};
  const QList<QAction*> menus = frame.menuBar()->actions();
  ASSERT_EQ(menus.size(), 3);
  for (int i = 0; i < 3; ++i) {
    std::vector<int> got;
    for (QAction* item : menus[i]->menu()->actions()) got.push_back(item->data().toInt());
    EXPECT_EQ(got, commands[std::size_t(i)]);
  }
  EXPECT_EQ(menus[0]->text(), "&File");
  frame.Action(CMainFrame::ID_VIEW_STATUS_BAR)->trigger();
  EXPECT_FALSE(frame.statusBar()->isVisible());
  EXPECT_FALSE(frame.Action(CMainFrame::ID_VIEW_STATUS_BAR)->isChecked());
  frame.Action(CMainFrame::ID_VIEW_STATUS_BAR)->trigger();
  EXPECT_TRUE(frame.statusBar()->isVisible());
  SaveShot(frame.grab().toImage(), "main_window");
  QV_cUserDB::SetLogOff();
  frame.close();
}

// The data facade joins first; the panel's children before the frame; the
// rows at their first update, last.
TEST_F(MainFrameTest, PartsJoinTheBusInStartUpOrder) {
  CMainFrame& frame = OpenFrame();
  const std::vector<MessageWindow*> listed = QV_cUserDB::RegisteredWindows();
  const auto at = [&](const void* wnd) {
    for (std::size_t i = 0; i < listed.size(); ++i)
      if (listed[i] == wnd) return int(i);
    return -1;
  };
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed[0], static_cast<MessageWindow*>(frame.GetUpdateData()));
  const int order[] = {
      at(static_cast<MessageWindow*>(frame.GetControlDlg())),
      at(static_cast<MessageWindow*>(&frame)),
      at(static_cast<MessageWindow*>(frame.GetMapViewer())),
      at(static_cast<MessageWindow*>(frame.GetEventManager())),
      at(static_cast<MessageWindow*>(frame.GetAddSlider())),
      at(static_cast<MessageWindow*>(frame.GetAlarmView())),
      at(static_cast<MessageWindow*>(frame.GetMenuView())),
      at(static_cast<MessageWindow*>(frame.GetFormView())),
  };
  for (std::size_t i = 0; i < std::size(order); ++i) {
    EXPECT_GT(order[i], 0) << i;
    if (i > 0) {
      EXPECT_GT(order[i], order[i - 1]) << i;
    }
  }
}

// Closing: nobody logged on closes at once; a logged-on operator is asked,
// and Cancel leaves everything running; OK closes with a DVR streaming, no
// broadcast reaching any window while the objects go, every connection ended.
TEST_F(MainFrameTest, ClosingAsksWhileLoggedOnAndTearsDownWithoutBroadcasts) {
  auto dvr = StartLiveDvr(4);
  AddGroup("North");
  AddDvr("North", "Gate", "k-gate", dvr->Port());
  CMainFrame& frame = OpenFrame();
  QV_cUserInfo* gate = frame.GetUpdateData()->GetInfo("k-gate");
  ASSERT_TRUE(gate);
  gate->Connect(0);
  ASSERT_TRUE(WaitFor([&] { return gate->GetStatus() == 2 && gate->m_nPending < 0; }, 20000));
  gate->Connect(1);
  QV_cFormView* grid = frame.GetFormView();
  ASSERT_TRUE(WaitFor(
      [&] {
        if (grid->Windows().size() != 4) return false;
        for (const auto& wnd : grid->Windows())
          if (wnd->GetStats().shown < 3) return false;
        return true;
      },
      30000));

  questions_.clear();
  confirm_ = false;
  frame.close();
  EXPECT_EQ(questions_, std::vector<QString>{"Log out: Log out?"});
  EXPECT_TRUE(frame.isVisible());
  EXPECT_FALSE(QV_cUserDB::IsClosing());
  const auto shown = grid->Windows()[0]->GetStats().shown;
  EXPECT_TRUE(WaitFor([&] { return grid->Windows()[0]->GetStats().shown > shown + 3; }, 20000))
      << "video keeps running after Cancel";

  HeardWindow probe;
  confirm_ = true;
  frame.close();
  EXPECT_TRUE(QV_cUserDB::IsClosing());
  EXPECT_TRUE(probe.heard.empty()) << "a broadcast reached a window while the objects went";
  EXPECT_EQ(frame.GetUpdateData(), nullptr);
  EXPECT_EQ(frame.GetControlDlg(), nullptr);
  EXPECT_TRUE(grid->Windows().empty());
  EXPECT_EQ(QV_cUserDB::RegisteredCount(), 0);
  EXPECT_TRUE(WaitFor([&] { return dvr->OpenConnections() == 0; }, 20000));
}

TEST_F(MainFrameTest, ClosingWithNobodyLoggedOnAsksNothing) {
  LogOnAs(3);
  CMainFrame& frame = OpenFrame();
  questions_.clear();
  frame.close();
  EXPECT_TRUE(questions_.empty());
  EXPECT_FALSE(frame.isVisible());
  EXPECT_EQ(frame.GetUpdateData(), nullptr);
}

// A site database that cannot be opened is reported at start with its path
// and cause; the address book is empty, never counted as -1 groups, and the
// file stays byte for byte as it was: it may still be recoverable.
TEST_F(MainFrameTest, ADamagedSiteDatabaseIsReportedAtStartAndLeftAsItWas) {
  const std::filesystem::path file = Root() / "db/db.mdb";
  const std::string whole = FileBytes(file);
  std::string noise(8192, '\0');
  std::mt19937 random(3);
  for (char& c : noise) c = char(random());
  const struct {
    const char* name;
    std::string bytes;
    const char* cause;
  } damages[] = {
      {"empty", "", "The file is empty."},
      {"truncated", whole.substr(0, whole.size() / 2), "The file is damaged or is not a database."},
      {"random", noise, "The file is damaged or is not a database."},
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.name);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << damage.bytes;
    notices_.clear();
    OpenFrame();
    QCoreApplication::processEvents();
    ASSERT_EQ(notices_.size(), 1u);
    const QString& notice = notices_[0];
    EXPECT_TRUE(notice.startsWith("The site database cannot be opened.")) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QString::fromStdString(file.string()))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(damage.cause)) << notice.toStdString();
    const QV_cSelected* header = frame_->GetControlDlg()->GetSelectedView();
    EXPECT_EQ(header->TextLines(), (QStringList{"Location", "Groups : 0 EA"}));
    SaveShot(frame_->grab().toImage(), QString("main_window_damaged_database_") + damage.name);
    frame_.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(FileBytes(file), damage.bytes);
  }
}

// Nobody logged on, and a site database that cannot be opened: its notice
// comes first, and the log-on dialog, which would cover it and block it,
// opens only once the operator has closed the notice.
TEST_F(MainFrameTest, TheDamagedDatabaseNoticeIsReadBeforeTheLogOnDialogOpens) {
  LogOnAs(3);
  operator_notices::Install();
  std::ofstream(Root() / "db/db.mdb", std::ios::binary | std::ios::trunc) << "not a database";
  CMainFrame& frame = OpenFrame();
  const auto notice = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return static_cast<QMessageBox*>(nullptr);
  };
  const auto logBox = [&]() -> QV_cLogBox* {
    for (QDialog* dialog : frame.findChildren<QDialog*>())
      if (auto* box = dynamic_cast<QV_cLogBox*>(dialog)) return box;
    return nullptr;
  };
  ASSERT_TRUE(WaitFor([&] { return notice() != nullptr; }));
  RunEvents(3 * QV_cMenuView::kTimerMs);  // past the tick that offers the log-on
  QMessageBox* box = notice();
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->text().startsWith("The site database cannot be opened.")) << box->text().toStdString();
  EXPECT_TRUE(!logBox() || !logBox()->isVisible()) << "no log-on dialog over the notice";
  EXPECT_EQ(QApplication::activeModalWidget(), box);
  QImage screen = frame.grab().toImage();
  QPainter(&screen).drawPixmap(box->geometry().topLeft() - frame.geometry().topLeft(), box->grab());
  SaveShot(screen, "main_window_damaged_database_notice_first");

  bool logOnOffered = false;
  QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  WhenModal([&](QWidget* modal) {
    logOnOffered = modal == logBox();
    QTest::keyClick(modal, Qt::Key_Escape);
  });
  EXPECT_TRUE(WaitFor([&] { return logOnOffered; }, 5000)) << "the log-on dialog opens once the notice is closed";
  EXPECT_EQ(QV_cUserDB::GetPermision(), 3);
}

}  // namespace
