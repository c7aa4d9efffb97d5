#pragma once
// Chooses a command in the context menu that comes up next, as the operator
// would with the keyboard, and keeps what the menu offered.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <vector>

struct MenuChoice {
  // command 0 (or one the menu does not offer) dismisses the menu.
  explicit MenuChoice(int command) {
    QTimer::singleShot(0, [this, command] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      QAction* pick = nullptr;
      for (QAction* a : menu->actions()) {
        offered.push_back(a->isSeparator() ? 0 : a->data().toInt());
        if (!a->isSeparator() && a->data().toInt() == command) pick = a;
      }
      if (pick) {
        menu->setActiveAction(pick);
        QTest::keyClick(menu, Qt::Key_Return);
      } else {
        menu->close();
      }
    });
  }
  std::vector<int> offered;  // command numbers in menu order, 0 for a separator
};
