#pragma once
// A program folder of its own with db/db.mdb built from the installed schema,
// a logged-on administrator, and recorders for what the store tells the
// operator and broadcasts.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>

#include "QV_cRegedit.h"
#include "QV_cUserDB.h"
#include "QV_cUserInfo.h"
#include "qv_messages.h"
#include "site_schema.h"

// Counts the broadcasts of one message number.
struct CountingWindow : QV_cRegedit {
  explicit CountingWindow(UINT watched) : msg(watched) {}
  LRESULT OnMessage(UINT m, WPARAM, LPARAM) override {
    if (m == msg) ++count;
    return 0;
  }
  UINT msg;
  int count = 0;
};

class SiteDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("KARV_HOME", dir_.path().toUtf8());
    std::filesystem::create_directories(Root() / "db");
    ASSERT_TRUE(CreateSiteDatabase(DbFile()));
    const QString admin[3] = {"admin", "", "1"};
    QV_cUserDB::SetLogOn(admin);
    QV_cUserDB::SetNoticeHook([this](const QString& text) { notices_.push_back(text); });
    QV_cUserDB::SetConfirmHook([this](const QString&, const QString&) { return confirm_; });
  }

  void TearDown() override {
    QCoreApplication::processEvents();  // notices still queued belong to this test
    store_.reset();
    QV_cUserDB::SetNoticeHook(nullptr);
    QV_cUserDB::SetConfirmHook(nullptr);
    QV_cUserDB::SetLogOff();
    qunsetenv("KARV_HOME");
  }

  std::filesystem::path Root() const { return dir_.path().toStdString(); }
  std::filesystem::path DbFile() const { return Root() / "db/db.mdb"; }

  // A second connection to the file, for arranging and checking rows.
  SqlDatabase& Sql() {
    if (!sql_) sql_ = SqlDatabase::OpenExisting(DbFile());
    return *sql_;
  }
  SqlRows Rows(const std::string& query, const std::vector<SqlValue>& params = {}) {
    return Sql().Query(query, params);
  }

  // Opens the store on the folder; the window joins the bus first.
  QV_cUserDB& Open() {
    store_ = std::make_unique<QV_cUserDB>();
    store_->InitDB(&sitesChanged_);
    return *store_;
  }

  void AddGroupRow(const QString& name, const QString& mapKey) {
    Sql().Exec("INSERT INTO [Group] (strName, strMap) VALUES (?, '')", {name});
    Sql().Exec(
        "INSERT INTO MapInfo (str_nID, strGName, strOName, str_pID, strX, strY, strAngle, strImgPath) "
        "VALUES (?, ?, ?, '-1', '0.1', '0.2', '0.', '')",
        {mapKey, name, name});
  }
  void AddSiteRow(const QString& group, const QString& name, const QString& key, const QString& kind = "2") {
    Sql().Exec(
        "INSERT INTO UserInfo (nDvrKind, strGroupName, strName, strAdress, str_nID, strId, strPwd, nCmdPort, "
        "nDataPort) VALUES (?, ?, ?, '10.0.0.1', ?, 'user', 'pw', '8000', '1')",
        {kind, group, name, key});
  }

  // The texts told to the operator so far (posted: the queue is run first).
  const std::vector<QString>& Notices() {
    QCoreApplication::processEvents();
    return notices_;
  }

  QTemporaryDir dir_;
  std::unique_ptr<SqlDatabase> sql_;
  std::unique_ptr<QV_cUserDB> store_;
  std::vector<QString> notices_;
  bool confirm_ = true;
  CountingWindow sitesChanged_{UM_SITES_CHANGED};
};

// The ten strings of a new DVR entry.
struct NewDvr {
  QString f[10];
  NewDvr(int group, const QString& groupName, const QString& name, const QString& id = "user",
         const QString& pwd = "pw") {
    f[0] = "map.bmp";
    f[1] = groupName;
    f[2] = name;
    f[3] = "dvr.example";
    f[4] = "8000";
    f[5] = id;
    f[6] = pwd;
    f[7] = QString::number(group);
    f[8] = "TR9716";
    f[9] = "1";
  }
};
