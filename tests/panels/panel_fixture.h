#pragma once
// What the panel tests share: a program folder of their own whose
// db/db.mdb holds the groups and DVRs a test adds before it opens the data
// facade, an operator logged on at a chosen level, recorders for what the
// panels broadcast, send to the main window and tell the operator, and
// simulated DVRs to connect to.
#include <QCoreApplication>
#include <QPoint>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QV_cRegedit.h"
#include "QV_cUpdateData.h"
#include "QV_cUserDB.h"
#include "QV_cUserInfo.h"
#include "dvr_simulator.h"
#include "hang_watchdog.h"
#include "qv_messages.h"
#include "sql_database.h"

// One message as a window received it.
struct QV_sHeard {
  UINT msg;
  WPARAM w;
  LPARAM l;
};

// A bus window that keeps what reaches it (joins when made).
struct BusProbe : QV_cRegedit {
  BusProbe() { OnInitDialog(); }
  LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override;
  std::vector<QV_sHeard> Of(UINT msg) const;
  int Count(UINT msg) const { return int(Of(msg).size()); }
  void Clear() {
    heard.clear();
    texts.clear();
    statuses.clear();
  }
  std::vector<QV_sHeard> heard;
  std::vector<QString> texts;  // UM_STATUS_TEXT texts
  std::vector<int> statuses;   // UM_DVR_STATUS values
  std::function<void(UINT, WPARAM, LPARAM)> onMessage;
};

// The main window stand-in: keeps what is sent to it.
struct MainProbe : MessageWindow {
  MainProbe() { QV_cUserDB::SetMainWnd(this); }
  ~MainProbe() override { QV_cUserDB::SetMainWnd(nullptr); }
  LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override;
  std::vector<QV_sHeard> heard;
  QString popupKey;  // the text a UM_SHOW_POPUP pointed to
};

// A DVR row of the test database.
struct QV_sDvrRow {
  QString group;
  QString name;
  QString key;
  int port = 1;              // 127.0.0.1:1 refuses at once
  QString automatic = "0";   // nDataPort
  QString kind = "2";
  QString address = "127.0.0.1";
};

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path Root() const { return dir_.path().toStdString(); }
  SqlDatabase& Sql();
  void AddGroup(const QString& name);
  void AddDvr(const QV_sDvrRow& row);
  // Opens the facade on the folder: the first window on the bus.
  QV_cUpdateData& OpenFacade();
  // Logs on at level 0 (administrator), 2 (user) or 3 (nobody).
  static void LogOnAs(int level);
  const std::vector<QString>& Notices();

  QTemporaryDir dir_;
  std::unique_ptr<SqlDatabase> sql_;
  std::unique_ptr<QV_cUpdateData> data_;
  std::vector<QString> notices_;
  bool confirm_ = true;
};

// A simulated DVR on a loopback port that knows the log-in the test rows use.
std::unique_ptr<dvrsim::DvrSimulator> StartDvr(int channels = 4, bool live = false);
// The keep-alive lines one kind of connection received.
int KeepAliveLines(const dvrsim::DvrSimulator& dvr, dvrsim::ConnectionKind kind);
