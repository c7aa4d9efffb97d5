/*
 * Draws a row of text tabs and tracks the current and the hovered one. Tab geometry is worked out
 * again on every use by TabRights from the widget's font and the translated labels, and both
 * HitTest and paintEvent use it, so clicks land where the tabs are drawn. A click on another tab
 * makes it current and broadcasts UM_TAB_CHANGED; while permission is 3 one tab is dropped from
 * the end, and a logoff leaves the search tab for tab 0.
 */
#include "QV_cTabView.h"

#include <QMouseEvent>
#include <QPainter>

#include "QV_cMultiLanguage.h"
#include "QV_cUserDB.h"
#include "color_ref.h"
#include "panel_paint.h"
#include "qv_messages.h"

namespace {

constexpr int kBaseLine = 20;   // the strip's base line; clicks below it miss
constexpr int kFirstX = 6;      // left end of the first label's run
constexpr int kLabelPad = 16;   // a tab is its label's width plus this
constexpr int kTabGap = 9;      // from one tab's right end to the next label's run
constexpr int kLabelEndGap = 12;  // a label ends this far before its tab's right end

}  // namespace

QV_cTabView::QV_cTabView(QWidget* parent) : QWidget(parent) { OnInitDialog(); }

void QV_cTabView::OnInitDialog() {
  QV_cRegedit::OnInitDialog();
  InitObject();
  SetBkBrush(RGB(0, 0, 0));
  SetTextColor(RGB(0, 128, 0));
  SetDefaultPen(PS_SOLID, 1, RGB(255, 128, 64));
  m_clrCurrent = ToQColor(RGB(0, 255, 0));
  m_clrHover = ToQColor(RGB(255, 128, 64));
  setMouseTracking(true);
}

bool QV_cTabView::AddTab(const QString& label) {
  // Returns true when the table is full and the label is not added, false on success.
  if (m_nTabCount >= kMaxTabs) return true;
  m_strTab[m_nTabCount++] = label;
  return false;
}

// Translated on every call, so a language change shows at the next paint.
QString QV_cTabView::Label(int i) const { return QV_cMultiLanguage::GetTrans(m_strTab[i]); }

int QV_cTabView::VisibleTabs() const {
  const bool loggedOff = QV_cUserDB::GetPermision() == 3;
  // Drops the last tab, and only when the count exceeds kSearchTab: with permission 3, four tabs
  // become three for drawing and hit testing.
  return std::max(0, m_nTabCount - (loggedOff && m_nTabCount > kSearchTab ? 1 : 0));
}

std::array<int, QV_cTabView::kMaxTabs> QV_cTabView::TabRights() const {
  std::array<int, kMaxTabs> rights{};
  const QFontMetrics metrics(font());
  int x = kFirstX;
  for (int i = 0; i < m_nTabCount; ++i) {
    // A first label 40 pixels wide gives a right end of 6 + 40 + 16 = 62, and the next label's run
    // starts at 71.
    rights[std::size_t(i)] = x + metrics.horizontalAdvance(Label(i)) + kLabelPad;
    x = rights[std::size_t(i)] + kTabGap;
  }
  return rights;
}

int QV_cTabView::HitTest(int x, int y) const {
  // Points above the strip, on or below its base line, or left of x 2 hit nothing.
  if (y >= kBaseLine || y < 0 || x < 2) return -1;
  const auto rights = TabRights();
  for (int i = 0; i < VisibleTabs(); ++i) {
    // Each tab reaches 3 pixels past its right end; tabs are tried in order, so the gap up to a
    // tab belongs to that tab.
    if (x < rights[std::size_t(i)] + 3) return i;
  }
  return -1;
}

void QV_cTabView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  const auto rights = TabRights();
  const int visible = VisibleTabs();
  painter.setPen(*GetDefaultPen());
  int x = kFirstX;
  for (int i = 0; i < visible; ++i) {
    const int right = rights[std::size_t(i)];
    if (i == m_nCurTab) {
      // The current tab is open at the bottom: the base line runs from 0 to its left side, over
      // its top, and on from its right side to x 1280.
      const QPoint open[] = {{0, 20}, {x - 5, 20}, {x - 5, 3}, {x, 0}, {right, 0}, {right + 4, 3}, {right + 4, 20}, {1280, 20}};
      painter.drawPolyline(open, 8);
    } else {
      // Other tabs sit 3 pixels lower and have no bottom edge of their own.
      const QPoint closed[] = {{x - 4, 20}, {x - 4, 6}, {x, 3}, {right, 3}, {right + 4, 6}, {right + 4, 20}};
      painter.drawPolyline(closed, 6);
    }
    x = right + kTabGap;
  }
  // Labels are drawn in a second pass over the outlines, each ending kLabelEndGap (12) before its
  // tab's right end.
  for (int i = 0; i < visible; ++i) {
    const int end = rights[std::size_t(i)] - kLabelEndGap;
    painter.save();
    if (i == m_nCurTab) {
      // The current label takes m_pFontSource's font when there is one and sits one pixel higher.
      if (m_pFontSource) painter.setFont(m_pFontSource->font());
      painter.setPen(m_clrCurrent);
      DrawTextEndingAt(painter, end, 6, Label(i));
    } else {
      painter.setPen(i == m_nHoverTab ? m_clrHover : ToQColor(GetTextColor()));
      DrawTextEndingAt(painter, end, 7, Label(i));
    }
    painter.restore();
  }
}

void QV_cTabView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  const int tab = HitTest(at.x(), at.y());
  // A miss or a click on the current tab changes nothing and sends nothing.
  if (tab < 0 || tab == m_nCurTab) return;
  m_nCurTab = tab;
  update();
  QVMessage(UM_TAB_CHANGED, WPARAM(tab), 0);
}

void QV_cTabView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  SetHover(HitTest(at.x(), at.y()));
}

void QV_cTabView::leaveEvent(QEvent*) { SetHover(-1); }

void QV_cTabView::SetHover(int tab) {
  // Repaints only when the hovered tab changes, so moves within one tab draw nothing.
  if (tab == m_nHoverTab) return;
  m_nHoverTab = tab;
  update();
}

LRESULT QV_cTabView::OnMessage(UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case UM_TAB_CHANGED:
      // Only repaints; the current tab is not taken from wParam here.
      if (m_nCurTab >= 0) update();
      break;
    case UM_LOGON_CHANGED:
      // A logoff (wParam 0) while the search tab is current falls back to tab 0 and announces it.
      if (wParam == 0 && m_nCurTab == kSearchTab) {
        m_nCurTab = 0;
        QVMessage(UM_TAB_CHANGED, 0, 0);
      }
      update();
      break;
    default: break;
  }
  return 0;
}
