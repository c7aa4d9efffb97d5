// The map viewer against a real site database, with small bus windows in
// the data facade's and the main window's places: menus and the messages
// their commands send, elements found by key, what a 4-channel DVR's map
// draws, the background picture, and editing with Ctrl held (its rules
// alone: map_rules_test).
// With KARV_SHOTS_DIR set, a DVR's map is saved there.
#include <QApplication>
#include <QApplicationStateChangeEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include "../store/site_db_fixture.h"
#include "QV_cMapElement.h"
#include "map/QV_cMapViewer.h"
#include "map/map_menu.h"
#include "player/QV_cPlayer.h"
#include "shots.h"
#include "ui_thread.h"
#include "wait_for.h"
#include "window/QV_c264Wnd.h"

namespace {

using namespace site_menu;

struct Message {
  UINT msg = 0;
  WPARAM w = 0;
  LPARAM l = 0;
  QString text = {};  // a string parameter, read during the call
  QPoint point = {};  // a point parameter, read during the call
};

// The data facade's part: loads the map inside UM_GET_MAP_INFO.
struct FacadeStandIn : QV_cRegedit {
  explicit FacadeStandIn(QV_cUserDB& db) : db(db) { OnInitDialog(); }
  LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override {
    if (msg != UM_GET_MAP_INFO) return 0;
    if (w == 0 && l == -1)
      QVMessage(UM_MAP_ELEMENTS, AsWParam(db.GetMapPtr()), 0);
    else
      db.GetMapInfo(FromParam<QV_cUserInfo>(w), int(l));
    return 0;
  }
  QV_cUserDB& db;
};

// Records what is broadcast.
struct BusLog : QV_cRegedit {
  BusLog() { OnInitDialog(); }
  LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == UM_TREE_COMMAND) seen.push_back({msg, w, l, {}, *FromParam<QPoint>(l)});
    if (msg == UM_OPEN_OBJECT || msg == UM_OPEN_CELL || msg == UM_SHOW_DVR_WINDOWS) seen.push_back({msg, w, l});
    return 0;
  }
  std::vector<Message> Of(UINT msg) const {
    std::vector<Message> out;
    for (const Message& m : seen)
      if (m.msg == msg) out.push_back(m);
    return out;
  }
  std::vector<Message> seen;
};

// The main window's part: answers the queries, records the requests.
struct MainStandIn : MessageWindow {
  MainStandIn() { QV_cUserDB::SetMainWnd(this); }
  ~MainStandIn() override { QV_cUserDB::SetMainWnd(nullptr); }
  LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override {
    Message m{msg, w, l};
    if (msg == UM_SHOW_POPUP && (w == 3 || w == 4 || w == 5)) m.text = *FromParam<QString>(l);
    seen.push_back(m);
    if (msg == UM_QUERY_DVR_STATUS) return dvrStatus;
    if (msg == UM_QUERY_DVR_ICON) return 4;
    if (msg == UM_QUERY_GROUP_ONLINE) return 1;
    return 0;
  }
  int Count(UINT msg) const {
    return int(std::count_if(seen.begin(), seen.end(), [msg](const Message& m) { return m.msg == msg; }));
  }
  std::vector<Message> seen;
  int dvrStatus = 2;
};

class MapViewerTest : public SiteDbTest {
 protected:
  void SetUp() override {
    SiteDbTest::SetUp();
    AddGroupRow("Alpha", "g-a");
    AddSiteRow("Alpha", "Dock", "k-dock", "3");  // 16 channels, first in the group
    AddSiteRow("Alpha", "Gate", "k-gate", "2");  // 4 channels, second
    // Only Gate has a place on the group map; Dock gets one when an
    // administrator shows the map.
    Sql().Exec(
        "INSERT INTO MapInfo (str_nID, strGName, strOName, str_pID, strX, strY, strAngle, strImgPath) "
        "VALUES ('k-gate', 'Alpha', 'Gate', 'g-a', '0.50000', '0.50000', '0.', 'Insert New Path')");
    // The program's icons, for the elements' pictures.
    std::filesystem::create_directory_symlink(std::filesystem::path(KARV_PROGRAM_DIR) / "Icon", Root() / "Icon");
    Open();
    facade_ = std::make_unique<FacadeStandIn>(*store_);
    bus_ = std::make_unique<BusLog>();
    viewer_ = std::make_unique<QV_cMapViewer>();
    viewer_->resize(1200, 600);
    viewer_->OnInitDialog();
    viewer_->show();
  }
  void TearDown() override {
    viewer_.reset();
    bus_.reset();
    facade_.reset();
    SiteDbTest::TearDown();
  }

  QV_cUserInfo* Site(const char* key) { return store_->GetInfo(QString(key)); }
  // What the tree selection and the selection header say when a row is picked.
  void ShowTopMap() { Select(nullptr, 0, 0, -1); }
  void ShowGroupMap() { Select(nullptr, 1, 1, -1); }
  void ShowSiteMap(QV_cUserInfo* site, int position) { Select(site, 1, 1, position); }
  void Select(QV_cUserInfo* site, int mapGroup, int group, int dvr) {
    QV_cUserDB::QVMessage(UM_SELECTION_INFO, AsWParam(site), mapGroup);
    QV_cUserDB::QVMessage(UM_SELECT_DVR, WPARAM(group), dvr);
  }
  QV_cMapElement& Element(int e) { return *(*store_->GetMapPtr())[std::size_t(e)]; }
  QPoint PointOf(int e) { return Element(e).Point(viewer_->rect()); }
  // Right-clicks at pt; the ids of the menu that opened (empty: none).
  std::vector<int> RightClick(QPoint pt) {
    if (viewer_->OpenMenu()) viewer_->OpenMenu()->close();
    QCoreApplication::processEvents();
    QTest::mouseClick(viewer_.get(), Qt::RightButton, Qt::NoModifier, pt);
    std::vector<int> ids;
    if (QMenu* menu = viewer_->OpenMenu())
      for (QAction* action : menu->actions()) ids.push_back(action->isSeparator() ? 0 : action->data().toInt());
    return ids;
  }
  void Choose(int command) {
    QMenu* menu = viewer_->OpenMenu();
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
      if (!action->isSeparator() && action->data().toInt() == command) {
        action->trigger();
        return;
      }
    }
    FAIL() << "no item " << command;
  }
  void LogOnAs(const char* permission) {
    const QString row[3] = {"op", "", permission};
    QV_cUserDB::SetLogOn(row);
  }

  MainStandIn main_;
  std::unique_ptr<FacadeStandIn> facade_;
  std::unique_ptr<BusLog> bus_;
  std::unique_ptr<QV_cMapViewer> viewer_;
};

TEST_F(MapViewerTest, MenuCommandsSendTheirMessages) {
  // What each command sends, after a right click on the element or the map.
  struct Case {
    const char* map;
    int element;  // right-clicked element, -1 for the empty map
    int command;
    UINT msg;
    WPARAM w;
    QPoint point = {};  // UM_TREE_COMMAND and UM_OPEN_OBJECT {w, l}
    QString text = {};  // UM_SHOW_POPUP string
  } cases[] = {
      {"top", 0, kCmdOpenGroup, UM_OPEN_OBJECT, 1, {1, -1}},
      {"top", 0, kCmdDeleteGroup, UM_TREE_COMMAND, kCmdDeleteGroup, {0, -1}},  // the group index less one
      {"top", 0, kCmdConfigGroup, UM_SHOW_POPUP, 4, {}, "g-a"},
      {"top", -1, kCmdConfigTop, UM_SHOW_POPUP, 1, {}},
      {"top", -1, kCmdNewGroup, UM_TREE_COMMAND, kCmdNewGroup, {0, -1}},
      // Gate, the group's DVR 1, is element 1 of the group map: Dock, which
      // had no element, got one (element 0) when the map was shown.
      {"group", 1, kCmdOpenDvr, UM_OPEN_OBJECT, 1, {1, 1}},
      {"group", 1, kCmdDisconnect, UM_TREE_COMMAND, kCmdDisconnect, {1, 1}},
      {"group", 1, kCmdLivePlay, UM_TREE_COMMAND, kCmdLivePlay, {1, 1}},
      {"group", 1, kCmdDeleteDvr, UM_TREE_COMMAND, kCmdDeleteDvr, {1, 1}},
      {"group", 1, kCmdConfigDvr, UM_SHOW_POPUP, 5, {}, "k-gate"},
      {"group", 0, kCmdConfigDvr, UM_SHOW_POPUP, 5, {}, "k-dock"},
      {"group", -1, kCmdNewDvr, UM_TREE_COMMAND, kCmdNewDvr, {1, -1}},
      {"group", -1, kCmdConfigGroupMap, UM_SHOW_POPUP, 2, {}},
      {"site", -1, kCmdConfigDvr, UM_SHOW_POPUP, 3, {}, "k-gate"},
      {"site", -1, kCmdDeleteDvr, UM_TREE_COMMAND, kCmdDeleteDvr, {1, 1}},
      {"site", -1, kCmdSettingDvr, UM_OPEN_DVR_SETTING, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.map << " map, element " << c.element << ", command " << c.command);
    const std::string map = c.map;
    if (map == "top") ShowTopMap();
    if (map == "group") ShowGroupMap();
    if (map == "site") {
      Site("k-gate")->m_nStatus = 2;  // report connection up: the DVR's settings are offered
      ShowSiteMap(Site("k-gate"), 1);
    }
    QPoint at(1150, 580);  // an empty corner
    if (c.element >= 0) at = PointOf(c.element);
    ASSERT_FALSE(RightClick(at).empty());
    main_.seen.clear();
    bus_->seen.clear();
    Choose(c.command);
    const std::vector<Message>& log = (c.msg == UM_SHOW_POPUP || c.msg == UM_OPEN_DVR_SETTING) ? main_.seen : bus_->seen;
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].msg, c.msg);
    if (c.msg == UM_TREE_COMMAND) {
      EXPECT_EQ(log[0].w, WPARAM(c.command));
      EXPECT_EQ(log[0].point, c.point);
    } else if (c.msg == UM_OPEN_OBJECT) {
      EXPECT_EQ(QPoint(int(log[0].w), int(log[0].l)), c.point);
    } else if (c.msg == UM_OPEN_DVR_SETTING) {
      EXPECT_EQ(log[0].w, AsWParam(Site("k-gate")));
    } else {
      EXPECT_EQ(log[0].w, c.w);
      if (!c.text.isEmpty()) {
        EXPECT_EQ(log[0].text, c.text);
      }
    }
  }
  Site("k-gate")->m_nStatus = 0;
  // The group map's menu asked the main window for Gate's status by its place.
  ShowGroupMap();
  main_.seen.clear();
  RightClick(PointOf(1));
  ASSERT_EQ(main_.Count(UM_QUERY_DVR_STATUS), 1);
  for (const Message& m : main_.seen) {
    if (m.msg == UM_QUERY_DVR_STATUS) {
      EXPECT_EQ(QPoint(int(m.w), int(m.l)), QPoint(1, 1));
    }
  }
}

TEST_F(MapViewerTest, RightsAreCheckedWhereCommandsRun) {
  ShowTopMap();
  RightClick(PointOf(0));
  LogOnAs("2");  // the menu was opened by an administrator who has logged off since
  bus_->seen.clear();
  Choose(kCmdDeleteGroup);
  EXPECT_TRUE(bus_->Of(UM_TREE_COMMAND).empty());
  viewer_->OnCommand(kCmdNewGroup);
  EXPECT_TRUE(bus_->Of(UM_TREE_COMMAND).empty());
  QV_cUserDB::SetLogOff();
  main_.seen.clear();
  viewer_->OnCommand(kCmdConfigTop);
  EXPECT_EQ(main_.Count(UM_SHOW_POPUP), 0);
  ShowGroupMap();
  RightClick(PointOf(0));
  viewer_->OnCommand(kCmdLivePlay);
  viewer_->OnCommand(kCmdConnect);
  EXPECT_TRUE(bus_->Of(UM_TREE_COMMAND).empty());
  viewer_->OnCommand(kCmdDisconnect);  // allowed to anybody
  EXPECT_EQ(bus_->Of(UM_TREE_COMMAND).size(), 1u);
}

TEST_F(MapViewerTest, AnElementWhoseDvrWentGetsNoMenuAndNoQuery) {
  LogOnAs("2");  // a user's map shows the elements there are: Gate's only, as element 0
  ShowGroupMap();
  LogOnAs("1");
  ASSERT_EQ(store_->GetMapPtr()->size(), 1u);
  ASSERT_TRUE(store_->DeleteDvr(1, 1));  // Gate goes; the loaded element stays until the next load
  main_.seen.clear();
  EXPECT_TRUE(RightClick(PointOf(0)).empty());
  EXPECT_EQ(main_.Count(UM_QUERY_DVR_STATUS), 0);
  viewer_->repaint();
  EXPECT_EQ(main_.Count(UM_QUERY_DVR_ICON), 0);
  QTest::mouseDClick(viewer_.get(), Qt::LeftButton, Qt::NoModifier, PointOf(0));
  EXPECT_TRUE(bus_->Of(UM_OPEN_OBJECT).empty());
}

TEST_F(MapViewerTest, DoubleClickOpensTheGroupOfAnElement) {
  ShowTopMap();
  QTest::mouseDClick(viewer_.get(), Qt::LeftButton, Qt::NoModifier, PointOf(0));
  const auto opened = bus_->Of(UM_OPEN_OBJECT);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(QPoint(int(opened[0].w), int(opened[0].l)), QPoint(1, -1));
}

// Whether element e's circle is drawn: a pixel inside it, below its icon.
bool CircleDrawn(const QImage& shot, QPoint p) {
  const QColor c = shot.pixelColor(p + QPoint(0, 11));
  return c.red() > 200 && c.green() > 200 && c.blue() > 200;
}

TEST_F(MapViewerTest, FourChannelDvrMapDrawsTwelveElements) {
  for (const auto& [key, position, drawn] : {std::tuple{"k-gate", 1, 12}, std::tuple{"k-dock", 0, 36}}) {
    SCOPED_TRACE(key);
    ShowSiteMap(Site(key), position);
    ASSERT_EQ(store_->GetMapPtr()->size(), 36u);
    const QImage shot = viewer_->grab().toImage();
    std::vector<int> shown;
    for (int e = 0; e < 36; ++e)
      if (CircleDrawn(shot, PointOf(e))) shown.push_back(e);
    EXPECT_EQ(int(shown.size()), drawn);
    if (drawn == 12) {
      EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 16, 17, 18, 19, 20, 21, 22, 23}));
    }
  }
  // Sensor 5 of the 4-channel DVR is not there for the right button either.
  ShowSiteMap(Site("k-gate"), 1);
  RightClick(PointOf(4));
  EXPECT_EQ(viewer_->Chosen(), -1);
  EXPECT_NE(viewer_->OpenMenu(), nullptr) << "the DVR map's own menu";
}

TEST_F(MapViewerTest, BackgroundFromTheProgramFolderFittedAndCentred) {
  QDir(dir_.path()).mkpath("maps");
  QImage plan(400, 100, QImage::Format_RGB32);
  plan.fill(QColor(0, 120, 255));
  ASSERT_TRUE(plan.save(dir_.path() + "/maps/plan.png"));
  ShowTopMap();
  QString path = "maps\\plan.png";
  QV_cUserDB::QVMessage(UM_BG_IMAGE_CHANGED, 0, AsLParam(&path));
  viewer_->resize(800, 600);
  QImage shot = viewer_->grab().toImage();
  EXPECT_EQ(shot.pixelColor(400, 300), QColor(0, 120, 255));
  EXPECT_EQ(shot.pixelColor(400, 150), QColor(Qt::black));
  QFile notAPicture(dir_.path() + "/maps/notes.png");
  ASSERT_TRUE(notAPicture.open(QIODevice::WriteOnly));
  notAPicture.write("not a picture");
  notAPicture.close();
  for (QString bad : {QString("maps/notes.png"), QString("maps/missing.png"), QString("Insert New Path")}) {
    QV_cUserDB::QVMessage(UM_BG_IMAGE_CHANGED, 0, AsLParam(&bad));
    shot = viewer_->grab().toImage();
    EXPECT_EQ(shot.pixelColor(400, 300), QColor(Qt::black)) << bad.toStdString();
  }
}

TEST_F(MapViewerTest, ADvrMapOverItsPicture) {
  // A floor plan as the DVR's map picture, stored with Windows separators.
  QDir(dir_.path()).mkpath("maps");
  QImage plan(900, 300, QImage::Format_RGB32);
  plan.fill(QColor(40, 48, 60));
  QPainter painter(&plan);
  painter.setPen(QPen(QColor(170, 180, 195), 6));
  painter.drawRect(20, 20, 860, 260);
  painter.drawLine(300, 20, 300, 200);
  painter.drawLine(600, 100, 600, 280);
  painter.drawLine(20, 160, 220, 160);
  painter.end();
  ASSERT_TRUE(plan.save(dir_.path() + "/maps/dock.png"));
  ASSERT_TRUE(QV_cUserDB::SetBGImgPath(QString("k-gate"), "maps\\dock.png"));
  ShowSiteMap(Site("k-gate"), 1);
  const QImage shot = viewer_->grab().toImage();
  EXPECT_EQ(shot.pixelColor(1100, 300), QColor(40, 48, 60)) << "the picture fills the width";
  EXPECT_EQ(shot.pixelColor(1150, 10), QColor(Qt::black)) << "and is centred";
  SaveShot(shot, "map_viewer");
}

TEST_F(MapViewerTest, CtrlEditsTheMapAndADraggedCameraTakesItsWindowAlong) {
  QV_cUserInfo* gate = Site("k-gate");
  ShowSiteMap(gate, 1);
  // The grid's part: Gate's live window of channel 2 lies on camera 3.
  QV_c264Wnd live(viewer_.get());
  gate->Set264_Live(&live, 2);
  const int camera3 = 22;
  live.setGeometry(Element(camera3).GetPos(viewer_->rect()));
  live.show();

  bool ctrl = false;
  viewer_->SetCtrlSource([&] { return ctrl; });
  ctrl = true;
  ASSERT_TRUE(WaitFor([&] { return viewer_->EditMode() == QV_cMapViewer::kArmed; }));
  EXPECT_TRUE(Element(camera3).HasCapture());
  auto shows = bus_->Of(UM_SHOW_DVR_WINDOWS);
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_EQ(shows[0].w, WPARAM(gate->GetID()));
  EXPECT_EQ(shows[0].l, 0);
  live.hide();  // the grid hides it

  // Drag camera 3 by its point; its window follows and its row is stored.
  const QPoint from = PointOf(camera3);
  const QPoint to(900, 450);
  QTest::mousePress(viewer_.get(), Qt::LeftButton, Qt::ControlModifier, from);
  EXPECT_EQ(viewer_->EditMode(), QV_cMapViewer::kDragging);
  QTest::mouseMove(viewer_.get(), to);
  EXPECT_EQ(PointOf(camera3), to);
  EXPECT_EQ(live.geometry(), Element(camera3).GetPos(viewer_->rect()));
  EXPECT_TRUE(live.isVisible());
  QTest::mouseRelease(viewer_.get(), Qt::LeftButton, Qt::ControlModifier, to);
  EXPECT_EQ(viewer_->EditMode(), QV_cMapViewer::kArmed);
  const SqlRows row = Rows("SELECT strX, strY FROM MapInfo WHERE str_nID = ?", {Element(camera3).str_nID});
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ((SqlRow{row[0][0], row[0][1]}), (SqlRow{"0.75000", "0.75000"}));

  // A sensor moves no window.
  const QRect liveAt = live.geometry();
  QTest::mousePress(viewer_.get(), Qt::LeftButton, Qt::ControlModifier, PointOf(1));
  QTest::mouseMove(viewer_.get(), QPoint(300, 450));
  QTest::mouseRelease(viewer_.get(), Qt::LeftButton, Qt::ControlModifier, QPoint(300, 450));
  EXPECT_EQ(PointOf(1), QPoint(300, 450));
  EXPECT_EQ(live.geometry(), liveAt);

  ctrl = false;
  ASSERT_TRUE(WaitFor([&] { return viewer_->EditMode() == QV_cMapViewer::kIdle; }));
  EXPECT_FALSE(Element(camera3).HasCapture());
  shows = bus_->Of(UM_SHOW_DVR_WINDOWS);
  ASSERT_EQ(shows.size(), 2u);
  EXPECT_EQ(shows[1].w, WPARAM(gate->GetID()));
  EXPECT_EQ(shows[1].l, 5);
  gate->Set264_Live(nullptr, 2);
}

TEST_F(MapViewerTest, AChannelPlayerComesBackOntoItsCamera) {
  ShowSiteMap(Site("k-gate"), 1);
  QV_cPlayer player(viewer_.get());
  player.SetMap(&Element(21));
  SendTo(viewer_.get(), UM_RETURN_WINDOW, AsWParam(static_cast<MessageWindow*>(&player)), 0);
  EXPECT_EQ(player.geometry(), Element(21).GetPos(viewer_->rect()));
  EXPECT_TRUE(player.isVisible());
  QV_c264Wnd video(viewer_.get());  // a video window is not a player: left alone
  const QRect before = video.geometry();
  SendTo(viewer_.get(), UM_RETURN_WINDOW, AsWParam(static_cast<MessageWindow*>(&video)), 0);
  EXPECT_EQ(video.geometry(), before);
}

TEST_F(MapViewerTest, NobodyLoggedOnCannotEdit) {
  ShowSiteMap(Site("k-gate"), 1);
  QV_cUserDB::SetLogOff();
  viewer_->SetCtrlSource([] { return true; });
  WaitFor([] { return false; }, 200);  // several polls
  EXPECT_EQ(viewer_->EditMode(), QV_cMapViewer::kIdle);
  EXPECT_TRUE(bus_->Of(UM_SHOW_DVR_WINDOWS).empty());
}

// Editing is armed only by Ctrl pressed in one of this program's windows,
// and ends when the program loses the keyboard with Ctrl still down. Ctrl
// held in another program (this one inactive; pointer events over the map
// report it) arms nothing.
TEST_F(MapViewerTest, OnlyCtrlPressedInThisProgramArmsEditing) {
  ShowSiteMap(Site("k-gate"), 1);
  QWidget other;  // another window of the program
  other.resize(100, 100);
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  const auto mode = [&] { return viewer_->EditMode(); };
  const auto setActive = [](bool active) {
    QApplicationStateChangeEvent change(active ? Qt::ApplicationActive : Qt::ApplicationInactive);
    QCoreApplication::sendEvent(qApp, &change);
  };

  QTest::keyPress(&other, Qt::Key_Control);
  ASSERT_TRUE(WaitFor([&] { return mode() == QV_cMapViewer::kArmed; }));
  QTest::keyRelease(&other, Qt::Key_Control);
  ASSERT_TRUE(WaitFor([&] { return mode() == QV_cMapViewer::kIdle; }));

  QTest::keyPress(&other, Qt::Key_Control);
  ASSERT_TRUE(WaitFor([&] { return mode() == QV_cMapViewer::kArmed; }));
  setActive(false);  // the operator goes to another program, Ctrl still down
  EXPECT_TRUE(WaitFor([&] { return mode() == QV_cMapViewer::kIdle; }));
  const QPointF at(600, 300);
  QMouseEvent move(QEvent::MouseMove, at, viewer_->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::ControlModifier);
  QApplication::sendEvent(viewer_.get(), &move);
  WaitFor([] { return false; }, 5 * QV_cMapViewer::kCtrlPollMs);  // several polls
  EXPECT_EQ(mode(), QV_cMapViewer::kIdle);
  EXPECT_EQ(bus_->Of(UM_SHOW_DVR_WINDOWS).size(), 4u) << "hidden and shown again, twice";

  setActive(true);
  QTest::keyRelease(&other, Qt::Key_Control);

  // No window of the program active (another program is): a Ctrl another
  // program sends to a hidden window of this one is not the operator's.
  other.hide();
  ASSERT_TRUE(WaitFor([] { return QApplication::activeWindow() == nullptr; }));
  QWidget hidden;
  QTest::keyPress(&hidden, Qt::Key_Control);
  WaitFor([] { return false; }, 5 * QV_cMapViewer::kCtrlPollMs);  // several polls
  EXPECT_EQ(mode(), QV_cMapViewer::kIdle);
  QTest::keyRelease(&hidden, Qt::Key_Control);
}

}  // namespace
