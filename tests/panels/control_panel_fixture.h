#pragma once
// What the side panel's tests share: the panel in its docking bar on the
// right of a main window, an address book to fill it, a port that never
// answers, and the pictures its rows and icons are checked against.
#include <QCoreApplication>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "QV_cConnectView.h"
#include "QV_cControlDlg.h"
#include "QV_cCoolDialogBar.h"
#include "color_ref.h"
#include "panel_fixture.h"

inline constexpr int kRow = TreeRows::kRowHeight;

// A port that takes connections but never says a word: a DVR stuck in its
// log-in (status 1).
class SilentPort {
 public:
  SilentPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 4);
    socklen_t length = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length);
    port_ = ntohs(addr.sin_port);
  }
  ~SilentPort() { ::close(fd_); }
  int Port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

inline QImage Shot(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Whether shot shows the icon file stretched into rect over a ground of colour ground.
inline bool ShowsIcon(const QImage& shot, const QRect& rect, const char* file, QColor ground) {
  QImage expected(rect.size(), QImage::Format_RGB32);
  expected.fill(ground);
  {
    QPainter painter(&expected);
    painter.drawImage(QRect(QPoint(0, 0), rect.size()), QImage(QString(KARV_PROGRAM_DIR) + "/Icon/" + file));
  }
  return shot.copy(rect) == expected;
}

inline const QColor kTreeGround = ToQColor(RGB(110, 128, 110));
inline const QColor kCursorFrame = ToQColor(RGB(226, 226, 112));

class ControlPanelTest : public PanelTest {
 protected:
  void TearDown() override {
    for (int i = 0; data_ && i < data_->GetUserCount(); ++i) data_->GetInfo_s(i)->DisConnect(0);
    frame_.reset();  // the panel (and its workers) before the facade
    PanelTest::TearDown();
  }

  // The panel in its bar, docked on the right of a main window.
  void OpenPanel(int width = 260, int height = 640) {
    QV_cUpdateData& data = OpenFacade();
    frame_ = std::make_unique<QMainWindow>();
    frame_->setCentralWidget(new QWidget);
    panel_ = new QV_cControlDlg;
    panel_->SetUpdateDataWnd(&data);
    bar_ = new QV_cCoolDialogBar;
    ASSERT_TRUE(bar_->Create(frame_.get(), panel_, "Connect View"));
    frame_->addDockWidget(Qt::RightDockWidgetArea, bar_);
    frame_->resize(900, height);
    frame_->show();
    frame_->resizeDocks({bar_}, {width}, Qt::Horizontal);
    QCoreApplication::processEvents();
    tree_ = panel_->GetConnectView();
  }

  // Location, North {Gate, Pier, Quay} (open), South {Dock}.
  void AddBook(std::uint16_t gatePort = 1, std::uint16_t dockPort = 1) {
    AddGroup("North");
    AddGroup("South");
    AddDvr({.group = "North", .name = "Gate", .key = "k-gate", .port = gatePort, .kind = "3"});
    AddDvr({.group = "North", .name = "Pier", .key = "k-pier"});
    AddDvr({.group = "North", .name = "Quay", .key = "k-quay"});
    AddDvr({.group = "South", .name = "Dock", .key = "k-dock", .port = dockPort});
  }

  QPoint RowPoint(int row, int x = 60) const { return {x, (row - tree_->GetTopRow()) * kRow + kRow / 2}; }

  std::unique_ptr<QMainWindow> frame_;
  QV_cControlDlg* panel_ = nullptr;
  QV_cCoolDialogBar* bar_ = nullptr;
  QV_cConnectView* tree_ = nullptr;
};
