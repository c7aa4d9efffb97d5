// The steps of the random walk: what it chooses to do next (a menu entry,
// the log-on, a door of the main window, a point of a visible window) and
// how each step is given to the program as an operator's input.
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include "CMainFrame.h"
#include "QV_cConnectView.h"
#include "QV_cControlDlg.h"
#include "QV_cCoolDialogBar.h"
#include "QV_cFormView.h"
#include "QV_cLiveView.h"
#include "QV_cLogBox.h"
#include "QV_cMenuButton.h"
#include "QV_cMenuView.h"
#include "QV_cSearchView.h"
#include "QV_cTabView.h"
#include "random_walk_fixture.h"
#include "random_walk_windows.h"
#include "search_bars.h"
#include "tree_rows.h"
#include "window/QV_c264Wnd.h"

namespace {

using Kind = WalkStep::Kind;
using namespace walk;

constexpr int kDoorPercent = 40;  // steps aimed at a door of the main window, when it takes input

constexpr Qt::Key kKeys[] = {Qt::Key_Tab,  Qt::Key_Backtab, Qt::Key_Space, Qt::Key_Return, Qt::Key_Escape,
                             Qt::Key_Up,   Qt::Key_Down,    Qt::Key_Left,  Qt::Key_Right,  Qt::Key_A,
                             Qt::Key_1,    Qt::Key_PageDown};

}  // namespace

WalkStep RandomWalk::NextStep() {
  WalkStep step;
  if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
    step.kind = Kind::MenuEntry;
    const int count = int(Choosable(menu, frame_).size());
    step.value = count == 0 || Chance(rng_, 10) ? -1 : Pick(rng_, 0, count - 1);
    return step;
  }
  if (dynamic_cast<QV_cLogBox*>(QApplication::activeModalWidget()) && Chance(rng_, 30)) {
    step.kind = Kind::LogOn;
    return step;
  }
  // Mostly the window in front: a menu, a modal dialog, else the window the
  // operator works in (a pop-up the last step opened, or the main window).
  QWidget* front = QApplication::activePopupWidget();
  if (!front) front = QApplication::activeModalWidget();
  if (!front) front = QApplication::activeWindow();
  if (!front || !front->isVisible()) front = &frame_;
  // The side panel may float as a window of its own; its doors are the main
  // window's all the same.
  const bool mainWindow = front == &frame_ || front == frame_.GetDialogBar();
  if (mainWindow && Chance(rng_, kDoorPercent))
    if (auto door = DoorStep()) return *door;
  const auto tops = VisibleTopLevels();
  if (tops.empty()) {
    step.kind = Kind::Key;
    step.key = Qt::Key_Escape;
    return step;
  }
  std::size_t chosen = Pick<std::size_t>(rng_, 0, tops.size() - 1);
  for (std::size_t i = 0; i < tops.size(); ++i)
    if (tops[i].first == front && Chance(rng_, 70)) chosen = i;
  return MouseStep(tops[chosen].first, tops[chosen].second);
}

WalkStep RandomWalk::MouseStep(QWidget* top, const std::string& name) {
  WalkStep step;
  step.window = name;
  // Half the points fall on a random control of the window, so that small
  // buttons are hit as often as the big areas.
  const auto kids = top->findChildren<QWidget*>();
  std::vector<QWidget*> shown;
  for (QWidget* k : kids)
    if (k->isVisible() && k->width() > 0 && k->height() > 0) shown.push_back(k);
  auto point = [&] {
    if (!shown.empty() && Chance(rng_, 50)) {
      QWidget* k = shown[Pick<std::size_t>(rng_, 0, shown.size() - 1)];
      const QPoint local(Pick(rng_, 0, k->width() - 1), Pick(rng_, 0, k->height() - 1));
      return k->mapTo(top, local);
    }
    return QPoint(Pick(rng_, 0, top->width() - 1), Pick(rng_, 0, top->height() - 1));
  };
  step.at = point();
  const int roll = Pick(rng_, 0, 99);
  if (roll < 35) {
    step.kind = Kind::Click;
    step.modifiers = Chance(rng_, 15) ? int(Qt::ControlModifier) : 0;
  } else if (roll < 47) {
    step.kind = Kind::DoubleClick;
  } else if (roll < 62) {
    step.kind = Kind::RightClick;
  } else if (roll < 70) {
    step.kind = Kind::Drag;
    step.to = point();
  } else if (roll < 78) {
    step.kind = Kind::Wheel;
    step.value = Chance(rng_, 50) ? 120 : -120;
  } else {
    step.kind = Kind::Key;
    step.key = kKeys[Pick<std::size_t>(rng_, 0, std::size(kKeys) - 1)];
  }
  return step;
}

// ---- doors --------------------------------------------------------------------------

// The controls of the main window through which an operator reaches what a
// random point seldom finds: the tool buttons (log off and on, the setting
// window, the account manager), the tree's rows (a DVR selected, the menus of
// the location, groups and DVRs with the user and create-group pop-ups), the
// side panel's tabs and pages (a search; Play, Stop and the playback's other
// controls) and the playback windows. A step through a door is an ordinary
// click at a point, so a replay of the log needs nothing of this.
std::optional<WalkStep> RandomWalk::DoorStep() {
  QV_cControlDlg* panel = frame_.GetControlDlg();
  struct Aim {
    QWidget* widget;
    QRect area;  // in the widget
  };
  std::vector<Aim> aims;
  int rightClicks = 10;  // percent of the steps through the door that are right clicks
  const auto shown = [](const QWidget* w) { return w && w->isVisible() && w->width() > 0 && w->height() > 0; };
  const auto controlsOf = [&](QWidget* parent) {
    for (QWidget* k : parent->findChildren<QWidget*>())
      if (shown(k) && k->isEnabled()) aims.push_back({k, k->rect()});
  };
  // The side panel's tabs: where a door behind a page not shown is found.
  const auto tabsOf = [&] {
    if (QV_cTabView* tabs = panel ? panel->GetTabView() : nullptr; shown(tabs)) {
      int left = 0;
      for (int right : tabs->TabRights()) {
        if (right > left) aims.push_back({tabs, QRect(left, 0, right - left, tabs->height())});
        left = right;
      }
    }
  };
  const int door = Pick(rng_, 0, 99);
  switch (door < 30 ? 0 : door < 60 ? 1 : door < 85 ? 2 : 3) {
    case 0:  // a tool button
      for (int b = QV_cMenuView::kSession; b <= QV_cMenuView::kUserAccount; ++b)
        if (QWidget* button = frame_.GetMenuView()->Button(b); shown(button) && button->isEnabled())
          aims.push_back({button, button->rect()});
      break;
    case 1:  // a row of the tree; its menus hold most of what it leads to
      if (QV_cConnectView* tree = panel ? panel->GetConnectView() : nullptr; shown(tree)) {
        rightClicks = 45;
        // Often the top row alone: its menu is the one way to the operator's
        // own configuration and to a new group.
        const bool topRowOnly = tree->GetTopRow() == 0 && Chance(rng_, 35);
        for (int row = tree->GetTopRow();
             row < tree->GetRowCount() && (row - tree->GetTopRow() + 1) * TreeRows::kRowHeight <= tree->height() &&
             !(topRowOnly && row > 0);
             ++row)
          aims.push_back({tree, QRect(TreeRows::kRowHeight, (row - tree->GetTopRow()) * TreeRows::kRowHeight,
                                      TreeRows::kRowHeight * 4, TreeRows::kRowHeight)});
      } else {
        tabsOf();
      }
      break;
    case 2:  // a control of the side panel's page, or one of its tabs
      if (!panel) break;
      if (QV_cSearchView* search = panel->GetSearchView(); shown(search)) {
        controlsOf(search);
        aims.push_back({search, search_bars::kHourBar});
        aims.push_back({search, search_bars::kMinuteBar});
      } else if (shown(panel->GetLiveView())) {
        controlsOf(panel->GetLiveView());
      }
      if (aims.empty() || Chance(rng_, 40)) {
        aims.clear();
        tabsOf();
      }
      break;
    case 3:  // a playback window
      for (const auto& wnd : frame_.GetFormView()->Windows())
        if (!wnd->IsLive() && shown(wnd.get())) aims.push_back({wnd.get(), wnd->rect()});
      break;
  }
  if (aims.empty()) return {};
  const Aim& aim = aims[Pick<std::size_t>(rng_, 0, aims.size() - 1)];
  QWidget* top = aim.widget->window();
  WalkStep step;
  for (const auto& [w, name] : VisibleTopLevels())
    if (w == top) step.window = name;
  if (step.window.empty()) return {};
  const QRect area = aim.area.intersected(aim.widget->rect());
  if (area.isEmpty()) return {};
  step.at = aim.widget->mapTo(top, QPoint(Pick(rng_, area.left(), area.right()), Pick(rng_, area.top(), area.bottom())));
  const int roll = Pick(rng_, 0, 99);
  step.kind = roll < rightClicks ? Kind::RightClick : roll < rightClicks + 20 ? Kind::DoubleClick : Kind::Click;
  return step;
}

bool RandomWalk::Perform(const WalkStep& step) {
  if (step.kind == Kind::MenuEntry) {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return false;
    const auto choosable = Choosable(menu, frame_);
    if (step.value < 0 || step.value >= int(choosable.size())) {
      QTest::keyClick(menu, Qt::Key_Escape);
      return true;
    }
    menu->setActiveAction(choosable[std::size_t(step.value)]);
    QTest::keyClick(menu, Qt::Key_Return);
    return true;
  }
  if (step.kind == Kind::LogOn) {
    auto* box = dynamic_cast<QV_cLogBox*>(QApplication::activeModalWidget());
    if (!box) return false;
    ++reached_[kLogOnDialog];
    const bool first = box->IsFirstAdministrator();
    for (QLineEdit* edit : {box->IdEdit(), box->PasswordEdit(), box->ConfirmEdit()}) edit->clear();
    QTest::keyClicks(box->IdEdit(), QString::fromStdString(options_.account));
    QTest::keyClick(box->IdEdit(), Qt::Key_Return);
    QTest::keyClicks(box->PasswordEdit(), QString::fromStdString(options_.password));
    QTest::keyClick(box->PasswordEdit(), Qt::Key_Return);
    if (first && box->isVisible()) {
      QTest::keyClicks(box->ConfirmEdit(), QString::fromStdString(options_.password));
      QTest::keyClick(box->ConfirmEdit(), Qt::Key_Return);
    }
    return true;
  }
  QWidget* top = FindTopLevel(step.window);
  QWindow* window = top ? top->windowHandle() : nullptr;
  if (!window) return false;
  CountReach(top, step);
  if (auto* menu = qobject_cast<QMenu*>(top)) {
    // The program's exit is never chosen, by mouse or by key.
    if (IsExit(menu->actionAt(step.at), frame_)) return false;
    if (step.kind == Kind::Key && IsExit(menu->activeAction(), frame_)) return false;
  }
  const auto mods = Qt::KeyboardModifiers(step.modifiers);
  switch (step.kind) {
    case Kind::Click: QTest::mouseClick(window, Qt::LeftButton, mods, step.at); break;
    case Kind::DoubleClick: QTest::mouseDClick(window, Qt::LeftButton, mods, step.at); break;
    case Kind::RightClick: QTest::mouseClick(window, Qt::RightButton, mods, step.at); break;
    case Kind::Drag: {
      // The press may close the window: the button is let go all the same
      // while it exists, or the window system would think it still held.
      const QPointer<QWindow> alive(window);
      QTest::mousePress(window, Qt::LeftButton, mods, step.at);
      if (alive) QTest::mouseMove(window, (step.at + step.to) / 2);
      if (alive) QTest::mouseMove(window, step.to);
      if (alive) QTest::mouseRelease(window, Qt::LeftButton, mods, step.to);
      break;
    }
    case Kind::Wheel: {
      QWidget* target = top->childAt(step.at);
      if (!target) target = top;
      const QPointF local = target->mapFrom(top, step.at);
      QWheelEvent wheel(local, top->mapToGlobal(step.at), QPoint(), QPoint(0, step.value), Qt::NoButton, mods,
                        Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(target, &wheel);
      break;
    }
    case Kind::Key: QTest::keyClick(window, Qt::Key(step.key), mods); break;
    default: return false;
  }
  return true;
}
