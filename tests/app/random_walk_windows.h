#pragma once
// What the random walk knows of the windows it walks: the visible
// top-level windows by name, the menu entries a step may choose, and the
// seeded choices it makes.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "CMainFrame.h"
#include "player/QV_cPlayer.h"
#include "window/QV_c264Wnd.h"

namespace walk {

inline std::string TypeName(const QWidget* w) {
  int status = 0;
  const char* mangled = typeid(*w).name();
  char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && plain ? plain : mangled;
  std::free(plain);
  return name;
}

// Video windows the operator floated out are bounded by the channels; they
// do not count as windows that pile up.
inline bool IsFloatedVideo(const QWidget* w) {
  return dynamic_cast<const QV_c264Wnd*>(w) || dynamic_cast<const QV_cPlayer*>(w);
}

// The visible top-level windows, each with its name: type#n.
inline std::vector<std::pair<QWidget*, std::string>> VisibleTopLevels() {
  std::vector<std::pair<QWidget*, std::string>> found;
  std::map<std::string, int> seen;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || w->windowType() == Qt::ToolTip || w->width() <= 0 || w->height() <= 0) continue;
    const std::string type = TypeName(w);
    found.emplace_back(w, type + "#" + std::to_string(seen[type]++));
  }
  return found;
}

inline QWidget* FindTopLevel(const std::string& name) {
  for (const auto& [w, n] : VisibleTopLevels())
    if (n == name) return w;
  return nullptr;
}

template <typename T>
T Pick(std::mt19937& rng, T low, T high) {
  return std::uniform_int_distribution<T>(low, high)(rng);
}

inline bool Chance(std::mt19937& rng, int percent) { return Pick(rng, 0, 99) < percent; }

// The entries of a menu that a click may choose: never the program's exit.
inline std::vector<QAction*> Choosable(QMenu* menu, CMainFrame& frame) {
  std::vector<QAction*> choosable;
  for (QAction* a : menu->actions())
    if (!a->isSeparator() && a->isEnabled() && a->isVisible() && a != frame.Action(CMainFrame::ID_APP_EXIT))
      choosable.push_back(a);
  return choosable;
}

inline bool IsExit(const QAction* a, CMainFrame& frame) { return a && a == frame.Action(CMainFrame::ID_APP_EXIT); }

}  // namespace walk
