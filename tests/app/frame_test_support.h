#pragma once
// What the main-window tests share: a program folder of their own (a site
// database made from the installed schema, the program's icons, sample
// stream and language database), the operator notices and questions
// recorded instead of shown, modal windows answered by the test, and the
// main window itself.
#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "CMainFrame.h"
#include "QV_cConnectView.h"
#include "QV_cRegedit.h"
#include "QV_cUserDB.h"
#include "cancel_token.h"
#include "dvr_simulator.h"
#include "qv_messages.h"
#include "site_schema.h"
#include "tree_rows.h"
#include "wait_for.h"

// One message as a window received it.
struct QV_sHeardMessage {
  UINT msg;
  WPARAM w;
  LPARAM l;
};

// A bus window that keeps what reaches it (joins when made).
struct HeardWindow : QV_cRegedit {
  HeardWindow() { OnInitDialog(); }
  LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override {
    heard.push_back({msg, w, l});
    return 0;
  }
  int Count(UINT msg) const {
    int n = 0;
    for (const auto& h : heard) n += h.msg == msg ? 1 : 0;
    return n;
  }
  std::vector<QV_sHeardMessage> heard;
};

// A simulated DVR that knows the log-in of the test's DVR rows.
inline dvrsim::SimConfig SimulatedDvr(int channels = 4) {
  dvrsim::SimConfig config;
  config.channels = channels;
  config.userId = "admin";
  config.password = "1234";
  return config;
}

// The screen as the operator sees it: the main window with the windows open
// over it (dialogs, pop-ups, menus, windows floated out).
inline QImage ScreenImage(QWidget* frame) {
  QImage screen = frame->grab().toImage();
  QPainter painter(&screen);
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window == frame || !window->isVisible() || window->windowType() == Qt::ToolTip) continue;
    painter.drawPixmap(window->geometry().topLeft() - frame->geometry().topLeft(), window->grab());
  }
  return screen;
}

// The tree's row of item n of group (n = -1: the group's own row); -1 while
// it is not shown (its group closed).
inline int TreeRowOf(const QV_cConnectView* tree, int group, int n) {
  for (int row = 0; row < tree->GetRowCount(); ++row) {
    int g = -1, i = -2;
    tree->RowToItem(row, &g, &i);
    if (g == group && i == n) return row;
  }
  return -1;
}

// A point inside the tree's row, where the operator clicks it.
inline QPoint TreeRowPoint(const QV_cConnectView* tree, int row) {
  return {60, (row - tree->GetTopRow()) * TreeRows::kRowHeight + 10};
}

// Runs fn on the next modal window that opens (a dialog's exec or a message
// box), from the event loop that window runs.
inline void WhenModal(std::function<void(QWidget*)> fn) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, fn = std::move(fn)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    fn(modal);
  });
  timer->start();
}

// Clears what a program run leaves in the process (the operator hooks, the
// log-on, the close flag and token, KARV_HOME): the next test starts afresh.
inline void ForgetProgramState() {
  QV_cUserDB::SetNoticeHook(nullptr);
  QV_cUserDB::SetConfirmHook(nullptr);
  QV_cUserDB::SetLogOff();
  QV_cUserDB::m_bClose = 0;
  ProgramClosingToken().Reset();
  qunsetenv("KARV_HOME");
}

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("KARV_HOME", dir_.path().toUtf8());
    const std::filesystem::path program = KARV_PROGRAM_DIR;
    std::filesystem::create_directories(Root() / "db");
    std::filesystem::create_directories(Root() / "CFG");
    for (const char* shared : {"Icon", "Data-nocam.264", "db/MultiLanguage.mdb"})
      std::filesystem::create_symlink(program / shared, Root() / shared);
    ASSERT_TRUE(CreateSiteDatabase(Root() / "db/db.mdb"));
    QV_cUserDB::SetNoticeHook([this](const QString& t) { notices_.push_back(t); });
    QV_cUserDB::SetConfirmHook([this](const QString& title, const QString& text) {
      questions_.push_back(title + ": " + text);
      return confirm_;
    });
    // Somebody is logged on before the first tick: its session handling then
    // only asks "Log out?", which is declined.
    LogOnAs(0);
  }

  void TearDown() override {
    frame_.reset();
    QCoreApplication::processEvents();
    sql_.reset();
    ForgetProgramState();
  }

  std::filesystem::path Root() const { return dir_.path().toStdString(); }
  SqlDatabase& Sql() {
    if (!sql_) sql_ = SqlDatabase::OpenExisting(Root() / "db/db.mdb");
    return *sql_;
  }
  void AddGroup(const QString& name) {
    Sql().Exec("INSERT INTO [Group] (strName, strMap) VALUES (?, '')", {name});
    Sql().Exec(
        "INSERT INTO MapInfo (str_nID, strGName, strOName, str_pID, strX, strY, strAngle, strImgPath) "
        "VALUES (?, ?, ?, '-1', '0.1', '0.2', '0.', '')",
        {"g-" + name, name, name});
  }
  void AddDvr(const QString& group, const QString& name, const QString& key, int port = 1, const QString& kind = "2") {
    Sql().Exec(
        "INSERT INTO UserInfo (nDvrKind, strGroupName, strName, strAdress, str_nID, strId, strPwd, nCmdPort, "
        "nDataPort) VALUES (?, ?, ?, '127.0.0.1', ?, 'admin', '1234', ?, '0')",
        {kind, group, name, key, QString::number(port)});
  }
  // Logs on at level 0 (administrator), 2 (user) or 3 (nobody).
  static void LogOnAs(int level) {
    if (level == 3) {
      QV_cUserDB::SetLogOff();
      return;
    }
    const QString row[3] = {"operator", "", QString::number(level)};
    QV_cUserDB::SetLogOn(row);
  }

  // The main window on this folder, created and shown at a known size.
  CMainFrame& OpenFrame(QSize size = {1280, 800}) {
    frame_ = std::make_unique<CMainFrame>();
    EXPECT_TRUE(frame_->LoadFrame());
    frame_->resize(size);
    frame_->show();
    QCoreApplication::processEvents();
    return *frame_;
  }

  QTemporaryDir dir_;
  std::unique_ptr<SqlDatabase> sql_;
  std::unique_ptr<CMainFrame> frame_;
  std::vector<QString> notices_;
  std::vector<QString> questions_;
  bool confirm_ = false;
};
