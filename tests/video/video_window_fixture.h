#pragma once
// What the video window tests share: the program folder, the access units
// of a fixture stream, a channel window set up as the grid view sets it up,
// a click, and the grid view's stand-in on screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QString>
#include <memory>
#include <vector>

#include "QV_cUserInfo.h"
#include "gop_stream_fixture.h"
#include "window/QV_c264Wnd.h"
#include "window_test_support.h"

inline QString ProgramFolder() { return QString(KARV_PROGRAM_DIR) + "/"; }

// The access units of a fixture stream.
inline std::vector<AccessUnit> Units(const char* name) {
  auto units = ReadAccessUnits(FixtureStreamPath(name));
  EXPECT_FALSE(units.empty()) << name;
  return units;
}

inline MessageWindow* AsMsg(QV_c264Wnd* w) { return w; }

// The grid view's set-up order for one channel window.
inline std::unique_ptr<QV_c264Wnd> MakeStreamWindow(RecordingOwner& owner, bool live, QV_cUserInfo* site = nullptr,
                                                    const QString& title = "DVR [CH 1]") {
  auto wnd = std::make_unique<QV_c264Wnd>(&owner);
  if (live) wnd->SetLive();
  wnd->SetInfo(site);
  wnd->InitWnd(0);
  wnd->SetSubID(0);
  wnd->SetTitle(title);
  wnd->InitEnvironment(site ? site->GetID() + (live ? 0 : 128) : 1, ProgramFolder());
  wnd->setGeometry(0, 0, 358, 246);
  wnd->SetType(QV_c264Wnd::kStreamMode, &owner);
  return wnd;
}

// A left click on w, and what the window posted delivered.
inline void Click(QWidget* w, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const QPointF at(20, 20);
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, modifiers);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, modifiers);
  QApplication::sendEvent(w, &release);
  RunEvents(20);  // deliver what the window posted
}

// The grid view's stand-in, on screen.
class ShownOwner : public ::testing::Test {
 protected:
  void SetUp() override {
    owner.resize(800, 600);
    owner.show();
  }
  RecordingOwner owner;
};
