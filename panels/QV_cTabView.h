#pragma once
// The tab strip "Connect" / "Live" / "Search" under the selection header. A
// click on another tab makes it current and broadcasts UM_TAB_CHANGED; the
// panel then shows the tab's page. The Search tab is neither drawn nor
// clickable while nobody is logged on, and logging off while it is current
// switches to Connect.
#include <QColor>
#include <QString>
#include <QWidget>
#include <array>

#include "QV_cDrawObject.h"
#include "QV_cRegedit.h"

class QV_cTabView : public QWidget, public QV_cRegedit, public QV_cDrawObject {
 public:
  static constexpr int kMaxTabs = 3;
  static constexpr int kSearchTab = 2;

  explicit QV_cTabView(QWidget* parent);

  // Adds a tab; true when refused (three exist already).
  bool AddTab(const QString& label);
  // The window whose font the current tab's label borrows.
  void SetFontSource(QWidget* w) { m_pFontSource = w; }
  int GetCurTab() const { return m_nCurTab; }
  int GetHoverTab() const { return m_nHoverTab; }
  // Tabs drawn now: the Search tab counts as absent while nobody is logged on.
  int VisibleTabs() const;
  // Right end of each tab as drawn (from the labels' widths).
  std::array<int, kMaxTabs> TabRights() const;
  // The tab under (x, y), -1 for none (an absent Search tab included).
  int HitTest(int x, int y) const;

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent*) override;

 private:
  void OnInitDialog();
  QString Label(int i) const;
  void SetHover(int tab);

  int m_nTabCount = 0;
  int m_nCurTab = 0;
  int m_nHoverTab = -1;
  QString m_strTab[kMaxTabs];
  QWidget* m_pFontSource = nullptr;
  QColor m_clrCurrent;
  QColor m_clrHover;
};
