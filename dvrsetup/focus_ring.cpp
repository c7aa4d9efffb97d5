/*
 * Finds the next control in the page's list that can take the focus, stepping cyclically from the
 * control that holds or contains the focus. Move then focuses that control with the Tab or Backtab
 * reason, so the widget can tell the direction.
 */
#include "focus_ring.h"

#include <algorithm>

QWidget* FocusRing::Step(const QWidget* current, bool next) const {
  const int count = int(m_pTabList.size());
  if (count == 0) return nullptr;
  // A focus inside a control (a combo box's line edit) counts as the control.
  auto at = std::find_if(m_pTabList.begin(), m_pTabList.end(),
                         [current](QWidget* w) { return w == current || (current && w->isAncestorOf(current)); });
  // A focus outside the list starts at -1 going forward or at count going backward. The first step
  // then lands on index 0 or on count - 1.
  const int from = at == m_pTabList.end() ? (next ? -1 : count) : int(at - m_pTabList.begin());
  for (int step = 1; step <= count; ++step) {
    // Adding count before the second modulo keeps the index non-negative. Stepping back from 0
    // with count 3 gives (-1 % 3 + 3) % 3 = 2.
    const int i = ((from + (next ? step : -step)) % count + count) % count;
    QWidget* candidate = m_pTabList[std::size_t(i)];
    if (candidate->isEnabled() && candidate->isVisible()) return candidate;
  }
  return nullptr;
}

bool FocusRing::Move(const QWidget* current, bool next) {
  QWidget* target = Step(current, next);
  if (!target) return false;
  target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}
