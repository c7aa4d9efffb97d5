/*
 * Sets up and tears down the shared panel fixture. SetUp points KARV_HOME at the test's own
 * folder, rebuilds db/db.mdb, links the program's icons, logs on as administrator and routes
 * operator notices and confirmations into the fixture. Tests add rows through a lazily opened
 * connection, and TearDown drops the facade and that connection before unhooking and logging off.
 * The probes record each message they hear, and StartDvr and KeepAliveLines serve the simulator
 * tests.
 */
#include "panel_fixture.h"


#include "pump.h"
#include "site_schema.h"

LRESULT BusProbe::OnMessage(UINT msg, WPARAM w, LPARAM l) {
  heard.push_back({msg, w, l});
  // The text is copied out of the pointed-to QString while the message is handled.
  if (msg == UM_STATUS_TEXT) texts.push_back(*FromParam<const QString>(l));
  if (msg == UM_DVR_STATUS) statuses.push_back(int(l));
  if (onMessage) onMessage(msg, w, l);
  return 0;
}

std::vector<QV_sHeard> BusProbe::Of(UINT msg) const {
  std::vector<QV_sHeard> found;
  for (const QV_sHeard& h : heard) {
    if (h.msg == msg) found.push_back(h);
  }
  return found;
}

LRESULT MainProbe::OnMessage(UINT msg, WPARAM w, LPARAM l) {
  heard.push_back({msg, w, l});
  // Only wParam values 3 to 5 are read as carrying a string pointer.
  if (msg == UM_SHOW_POPUP && w >= 3 && w <= 5) popupKey = *FromParam<const QString>(l);
  return 0;
}

void PanelTest::SetUp() {
  qputenv("KARV_HOME", dir_.path().toUtf8());
  // A test may start afresh in the same folder (TearDown, then SetUp).
  std::filesystem::remove_all(Root() / "db");
  std::filesystem::create_directories(Root() / "db");
  // The panels draw the program's own icons.
  if (!std::filesystem::exists(Root() / "Icon"))
    std::filesystem::create_directory_symlink(std::filesystem::path(KARV_PROGRAM_DIR) / "Icon", Root() / "Icon");
  ASSERT_TRUE(CreateSiteDatabase(Root() / "db/db.mdb"));
  LogOnAs(0);
  QV_cUserDB::SetNoticeHook([this](const QString& t) { notices_.push_back(t); });
  // Every confirmation is answered with confirm_, which a test sets before the action that asks.
  QV_cUserDB::SetConfirmHook([this](const QString&, const QString&) { return confirm_; });
}

void PanelTest::TearDown() {
  QCoreApplication::processEvents();
  // Events run first while the facade still exists, so queued handlers do not reach a freed
  // object.
  data_.reset();
  sql_.reset();
  notices_.clear();
  QCoreApplication::processEvents();  // sites let go of by workers are freed here
  QV_cUserDB::SetNoticeHook(nullptr);
  QV_cUserDB::SetConfirmHook(nullptr);
  QV_cUserDB::SetLogOff();
  qunsetenv("KARV_HOME");
}

SqlDatabase& PanelTest::Sql() {
  // Opened on first use and reused until TearDown resets it.
  if (!sql_) sql_ = SqlDatabase::OpenExisting(Root() / "db/db.mdb");
  return *sql_;
}

void PanelTest::AddGroup(const QString& name) {
  Sql().Exec("INSERT INTO [Group] (strName, strMap) VALUES (?, '')", {name});
  Sql().Exec(
      "INSERT INTO MapInfo (str_nID, strGName, strOName, str_pID, strX, strY, strAngle, strImgPath) "
      "VALUES (?, ?, ?, '-1', '0.1', '0.2', '0.', '')",
      {"g-" + name, name, name});
}

void PanelTest::AddDvr(const QV_sDvrRow& row) {
  Sql().Exec(
      "INSERT INTO UserInfo (nDvrKind, strGroupName, strName, strAdress, str_nID, strId, strPwd, nCmdPort, "
      "nDataPort) VALUES (?, ?, ?, ?, ?, 'admin', '1234', ?, ?)",
      {row.kind, row.group, row.name, row.address, row.key, QString::number(row.port), row.automatic});
}

QV_cUpdateData& PanelTest::OpenFacade() {
  data_ = std::make_unique<QV_cUpdateData>();
  return *data_;
}

void PanelTest::LogOnAs(int level) {
  if (level == 3) {
    QV_cUserDB::SetLogOff();
    return;
  }
  // LogOnAs(2) logs on with the row {"operator", "", "2"}.
  const QString row[3] = {"operator", "", QString::number(level)};
  QV_cUserDB::SetLogOn(row);
}

const std::vector<QString>& PanelTest::Notices() {
  // Pending events are processed first so notices posted by worker answers are included.
  QCoreApplication::processEvents();
  return notices_;
}

std::unique_ptr<dvrsim::DvrSimulator> StartDvr(int channels, bool live) {
  dvrsim::SimConfig config;
  config.userId = "admin";
  config.password = "1234";
  config.channels = channels;
  if (live) {
    const auto stream = std::filesystem::path(KARV_SOURCE_DIR) / "tests/data/cif_ntsc.264";
    for (int ch = 0; ch < channels; ++ch) config.channel.push_back({.stream = stream, .rateCode = 0});
  }
  auto dvr = std::make_unique<dvrsim::DvrSimulator>(config);
  dvr->Start();
  return dvr;
}

int KeepAliveLines(const dvrsim::DvrSimulator& dvr, dvrsim::ConnectionKind kind) {
  const auto lines = dvr.ReceivedLines(kind);
  // Only lines exactly equal to "-------\n" are counted.
  return int(std::count(lines.begin(), lines.end(), std::string("-------\n")));
}
