#pragma once
// The Tab order of a setting page: Tab and Shift+Tab move through the page's
// own list of controls, skipping disabled and hidden ones and wrapping
// around, so the focus never leaves the page.
#include <QWidget>
#include <vector>

class FocusRing {
 public:
  void AddWnd(QWidget* wnd) { m_pTabList.push_back(wnd); }
  bool IsEmpty() const { return m_pTabList.empty(); }
  // The control after (next) or before current that can take the focus;
  // null when none can.
  QWidget* Step(const QWidget* current, bool next) const;
  // Moves the focus from the page's focused control; false when nothing moved.
  bool NextWnd(const QWidget* current) { return Move(current, true); }
  bool PrevWnd(const QWidget* current) { return Move(current, false); }

 private:
  bool Move(const QWidget* current, bool next);
  std::vector<QWidget*> m_pTabList;
};
