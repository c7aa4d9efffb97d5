#pragma once
// What the end-to-end tests of the whole program share: a program folder
// made by the database installer, a simulated DVR with recordings every
// hour, the program started as its main() starts it with the operator's
// boxes recorded, screenshots of each step, and the operator's steps that
// the flows share (the first log-on, logging out and on, a group and a DVR
// made in the tree, connecting, choosing a playback's start).
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../video/window_test_support.h"
#include "CQV_KARVApp.h"
#include "QV_cCalender.h"
#include "QV_cConnectView.h"
#include "QV_cControlDlg.h"
#include "QV_cFormView.h"
#include "QV_cLogBox.h"
#include "QV_cMenuButton.h"
#include "QV_cMenuView.h"
#include "QV_cPop_010.h"
#include "QV_cPop_020.h"
#include "QV_cSearchView.h"
#include "QV_cTabView.h"
#include "QV_cUpdateData.h"
#include "QV_cUserInfo.h"
#include "child_process.h"
#include "dvr_simulator.h"
#include "frame_test_support.h"
#include "menu/site_menu.h"
#include "search_bars.h"
#include "tree_rows.h"
#include "window/QV_c264Wnd.h"

namespace end_to_end {

inline constexpr char kAdministrator[] = "chief";
inline constexpr char kPassword[] = "Harbour-7";

// Chooses command in the context menu that opens next.
inline void ChooseNextMenuCommand(int command) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, command] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    timer->stop();
    timer->deleteLater();
    for (QAction* action : menu->actions()) {
      if (!action->isSeparator() && action->data().toInt() == command) {
        menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
        return;
      }
    }
    menu->close();
  });
  timer->start();
}

// Replaces the text of edit as the operator types it.
inline void Type(QLineEdit* edit, const QString& text) {
  ASSERT_TRUE(edit);
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

// The control of a pop-up by its id.
template <typename W = QLineEdit>
W* Ctrl(QWidget* parent, int id) {
  return parent ? parent->findChild<W*>(QString("ctrl%1").arg(id)) : nullptr;
}

// The first visible widget of type W under owner.
template <typename W>
W* Shown(const QWidget* owner) {
  for (W* w : owner->findChildren<W*>())
    if (w->isVisible()) return w;
  return nullptr;
}

// The first log-on: the administrator's ID, the password and its confirmation.
inline void TypeFirstAdministrator(QV_cLogBox* box) {
  QTest::keyClicks(box->IdEdit(), kAdministrator);
  QTest::keyClick(box->IdEdit(), Qt::Key_Return);
  QTest::keyClicks(box->PasswordEdit(), kPassword);
  QTest::keyClick(box->PasswordEdit(), Qt::Key_Return);
  QTest::keyClicks(box->ConfirmEdit(), kPassword);
  QTest::keyClick(box->ConfirmEdit(), Qt::Key_Return);
}

// Clicks a widget at p as the operator does: press and release through the window.
inline void ClickAt(QWidget* w, QPoint p) { QTest::mouseClick(w, Qt::LeftButton, {}, p); }

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::path(dir_.path().toStdString());
    const std::filesystem::path program = KARV_PROGRAM_DIR;
    std::filesystem::create_directories(folder_ / "db");
    for (const char* shared : {"Icon", "Data-nocam.264", "db/NONAME.MDB", "db/MultiLanguage.mdb"})
      std::filesystem::create_symlink(program / shared, folder_ / shared);
    std::filesystem::create_directories(folder_ / "CFG");
    std::filesystem::create_directories(folder_ / "Save");
    // The installer puts the empty site database into place, as the run command does.
    const CommandResult installed = RunCommand({(program / "QV_DatabaseInstall").string(), "COMMIT"},
                                               InheritedEnvironment({"KARV_HOME=" + dir_.path().toStdString()}));
    ASSERT_EQ(installed.exitCode, 0) << "the installer failed: " << installed.output;
    ASSERT_TRUE(std::filesystem::exists(folder_ / "db/db.mdb"));
    qputenv("KARV_HOME", dir_.path().toUtf8());

    dvrsim::SimConfig config;
    config.userId = "admin";
    config.password = "1234";
    const auto stream = std::filesystem::path(KARV_SOURCE_DIR) / "tests/data/cif_ntsc.264";
    for (int ch = 0; ch < 4; ++ch) config.channel.push_back({.stream = stream, .playbackSeconds = 600});
    config.channel[0].ptz = true;
    config.hourMap.bytes.fill(0xFF);  // recordings every hour of every day, every minute
    config.minuteMap.bytes.fill(0xFF);
    config.dayMask = 0x7FFFFFFF;
    dvr_ = std::make_unique<dvrsim::DvrSimulator>(config);
    dvr_->Start();

    shots_ = qEnvironmentVariable("KARV_SHOTS_DIR");
    if (shots_.isEmpty()) shots_ = QCoreApplication::applicationDirPath() + "/karv_end_to_end_shots";
    QDir().mkpath(shots_);
  }

  void TearDown() override {
    app_.reset();
    dvr_.reset();
    QCoreApplication::processEvents();
    ForgetProgramState();
  }

  // The program as its main() starts it; the operator's message boxes are
  // recorded here and every question is answered with OK.
  CMainFrame& Start() {
    app_ = std::make_unique<CQV_KARVApp>();
    EXPECT_TRUE(app_->InitInstance());
    QV_cUserDB::SetNoticeHook([this](const QString& t) { notices_.push_back(t); });
    QV_cUserDB::SetConfirmHook([this](const QString& title, const QString& text) {
      questions_.push_back(title + ": " + text);
      return true;
    });
    CMainFrame& frame = *app_->GetMainWnd();
    // Offscreen, "maximised" is the small virtual screen; a known size reads better.
    frame.showNormal();
    frame.resize(1400, 900);
    return frame;
  }

  // The main window with the windows open over it (dialogs, pop-ups, menus),
  // as the operator sees the screen.
  void Shot(const QString& name) {
    RunEvents(50);
    ScreenImage(app_->GetMainWnd()).save(shots_ + "/" + shotPrefix_ + name + ".png");
  }

  QV_cConnectView* Tree() const { return app_->GetMainWnd()->GetControlDlg()->GetConnectView(); }
  QPoint RowPoint(int row) const { return TreeRowPoint(Tree(), row); }
  int RowOf(int group, int n) const { return TreeRowOf(Tree(), group, n); }
  void ClickTab(int tab) {
    QV_cTabView* tabs = app_->GetMainWnd()->GetControlDlg()->GetTabView();
    ClickAt(tabs, QPoint(tabs->TabRights()[std::size_t(tab)] - 6, 10));
  }
  // The grid's windows of a DVR id (live) or id + 128 (playback).
  std::vector<QV_c264Wnd*> Windows(int id) const {
    std::vector<QV_c264Wnd*> found;
    for (const auto& wnd : app_->GetMainWnd()->GetFormView()->Windows())
      if (wnd->GetID() == id) found.push_back(wnd.get());
    return found;
  }
  std::string Describe(int id) const {
    std::string text = std::to_string(Windows(id).size()) + " windows;";
    for (QV_c264Wnd* wnd : Windows(id))
      text += " " + std::to_string(wnd->GetStats().shown) + "/" + std::to_string(LitShare(wnd->grab().toImage()));
    return text;
  }
  bool ShowPictures(int id, int count) const {
    const auto windows = Windows(id);
    if (int(windows.size()) != count) return false;
    for (QV_c264Wnd* wnd : windows)
      if (wnd->GetStats().shown < 5 || LitShare(wnd->grab().toImage()) < 0.5) return false;
    return true;
  }

  // ---- steps the flows share ------------------------------------------------------

  // The first log-on, which the program opens by itself, makes the administrator.
  void MakeFirstAdministrator() {
    bool first = false;
    WhenModal([&](QWidget* modal) {
      auto* box = dynamic_cast<QV_cLogBox*>(modal);
      ASSERT_TRUE(box);
      first = box->IsFirstAdministrator();
      Shot("01_first_log_on");
      TypeFirstAdministrator(box);
    });
    ASSERT_TRUE(WaitFor([] { return QV_cUserDB::GetPermision() == 0; }, 30000));
    EXPECT_TRUE(first);
    EXPECT_EQ(QV_cUserDB::GetgUser(), kAdministrator);
    EXPECT_TRUE(app_->GetMainWnd()->GetMenuView()->Button(QV_cMenuView::kSession)->SecondImage());
  }

  // The Session button: logs out (the question answered OK), or logs on
  // again through the log-on dialog.
  void LogOut() {
    ClickAt(app_->GetMainWnd()->GetMenuView()->Button(QV_cMenuView::kSession), {20, 20});
    ASSERT_TRUE(WaitFor([] { return QV_cUserDB::GetPermision() == 3; }));
  }
  void LogOnAgain() {
    WhenModal([](QWidget* modal) {
      auto* box = dynamic_cast<QV_cLogBox*>(modal);
      ASSERT_TRUE(box);
      Type(box->IdEdit(), kAdministrator);
      QTest::keyClick(box->IdEdit(), Qt::Key_Return);
      Type(box->PasswordEdit(), kPassword);
      QTest::keyClick(box->PasswordEdit(), Qt::Key_Return);
    });
    ClickAt(app_->GetMainWnd()->GetMenuView()->Button(QV_cMenuView::kSession), {20, 20});
    ASSERT_TRUE(WaitFor([] { return QV_cUserDB::GetPermision() == 0; }, 30000));
  }

  // A group "Harbour" and in it the DVR "Quay" on the simulator, from the
  // tree's menus and pop-ups; the group is opened.
  void AddQuay() {
    CMainFrame& frame = *app_->GetMainWnd();
    ChooseNextMenuCommand(site_menu::kCmdNewGroup);
    QTest::mousePress(Tree(), Qt::RightButton, {}, RowPoint(0));
    QV_cPop_010* newGroup = Shown<QV_cPop_010>(&frame);
    ASSERT_TRUE(newGroup) << "New Group opens its pop-up";
    Type(Ctrl(newGroup, 5022), "Harbour");
    Shot("03_new_group");
    ClickAt(Ctrl<QPushButton>(newGroup, 1), {5, 5});
    ASSERT_TRUE(WaitFor([&] { return frame.GetUpdateData()->GetGroupCount() == 2; }));
    const int groupRow = RowOf(1, -1);
    ASSERT_GE(groupRow, 0);
    ChooseNextMenuCommand(site_menu::kCmdNewDvr);
    QTest::mousePress(Tree(), Qt::RightButton, {}, RowPoint(groupRow));
    QV_cPop_020* newDvr = Shown<QV_cPop_020>(&frame);
    ASSERT_TRUE(newDvr) << "New DVR opens its pop-up";
    const std::pair<int, QString> fields[] = {{5023, "Quay"},  {5024, "127.0.0.1"},
                                              {5025, QString::number(dvr_->Port())},
                                              {5026, "admin"}, {5027, "1234"}, {5028, "1234"}};
    for (const auto& [id, text] : fields) Type(Ctrl(newDvr, id), text);
    Shot("04_new_dvr");
    ClickAt(Ctrl<QPushButton>(newDvr, 1), {5, 5});
    ASSERT_TRUE(WaitFor([&] { return frame.GetUpdateData()->GetGroupCount(1) == 1; }));
    quay_ = frame.GetUpdateData()->GetInfo(1, 0);
    ASSERT_TRUE(quay_);
    EXPECT_EQ(quay_->m_strName, "Quay");
    if (RowOf(1, 0) < 0) QTest::mouseDClick(Tree(), Qt::LeftButton, {}, RowPoint(groupRow));  // opens the group
    ASSERT_GE(RowOf(1, 0), 0);
  }

  // A double click on Quay's row connects it; the next opens live video,
  // which fills the grid. (The DVR entry asked for an automatic connection:
  // the reconnection pass may be first; the double clicks then open what is
  // not up yet.)
  void Connect() {
    QTest::mouseDClick(Tree(), Qt::LeftButton, {}, RowPoint(RowOf(1, 0)));
    ASSERT_TRUE(WaitFor([&] { return quay_->GetStatus() >= 2 && quay_->m_nPending < 0; }, 30000));
  }
  void ConnectLive() {
    ASSERT_NO_FATAL_FAILURE(Connect());
    if (quay_->GetStatus() < 4) QTest::mouseDClick(Tree(), Qt::LeftButton, {}, RowPoint(RowOf(1, 0)));
    ASSERT_TRUE(WaitFor([&] { return ShowPictures(quay_->GetID(), 4); }, 60000)) << "live pictures in the grid";
  }

  // On the Search tab: today in the drop-down calendar, then the hour and the minute.
  void ChooseStart(int hour, int minute) {
    QV_cSearchView* search = app_->GetMainWnd()->GetControlDlg()->GetSearchView();
    ASSERT_TRUE(search->isVisible());
    ASSERT_TRUE(WaitFor([&] { return quay_->GetStatus() >= 12; }, 30000)) << "the search connection";
    QPushButton* dropDown = nullptr;
    for (QPushButton* b : search->findChildren<QPushButton*>())
      if (b->geometry().topLeft() == QPoint(168, 216)) dropDown = b;
    ASSERT_TRUE(dropDown);
    ClickAt(dropDown, {5, 5});
    auto* days = search->GetCalendar()->Calendar()->findChild<QTableView*>("qt_calendar_calendarview");
    ASSERT_TRUE(days && days->isVisible());
    QTest::keyClick(days, Qt::Key_Return);  // today
    ASSERT_TRUE(WaitFor([&] { return !quay_->m_pHourMap.empty(); }, 20000)) << "the day's hours";
    Shot("08_search_day");
    ClickAt(search, search_bars::HourMark(hour).center());
    ASSERT_TRUE(WaitFor([&] { return !quay_->m_pMinuteMap.empty(); }, 20000)) << "the hour's minutes";
    ClickAt(search, search_bars::MinuteMark(minute).center());
    EXPECT_EQ(quay_->m_nStartHour, hour);
    EXPECT_EQ(quay_->m_nStartMinute, minute);
  }

  QTemporaryDir dir_;
  std::filesystem::path folder_;
  std::unique_ptr<dvrsim::DvrSimulator> dvr_;
  std::unique_ptr<CQV_KARVApp> app_;
  QV_cUserInfo* quay_ = nullptr;
  QString shotPrefix_;  // a flow's own shots: names apart from the operator's day
  QString shots_;
  std::vector<QString> notices_;
  std::vector<QString> questions_;
};

}  // namespace end_to_end
