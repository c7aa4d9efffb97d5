#pragma once
// The background window of a grid of channel players: numbered cells of the
// 728 : 488 shape, scrolled by rows, framed, with the no-signal picture in
// cells without a player. The operator steers one cell's camera with a
// click, or holds Ctrl and picks a group of up to four cells (marked by
// numbered tags, framed in a blinking colour), which can be swapped or
// cleared. The picked group is the site database's selection list; the
// steered cell its choice. User-interface thread only.
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <array>

#include "QV_cRegedit.h"
#include "player/player_lattice.h"

class QV_cGroupTag;
class QV_cPlayer;

class QV_cPlayerBG : public QWidget, public QV_cRegedit {
 public:
  static constexpr int kBlinkMs = 400;
  static constexpr int kTags = 4;

  explicit QV_cPlayerBG(QWidget* parent = nullptr);
  ~QV_cPlayerBG() override;

  // The players and the order table (260 cells: index into players, -1 for
  // an empty cell); both stay the caller's.
  void SetPlayList(QV_cPlayer** players, int* order);
  void SetPlayerColRows(int cols, int rows);
  QPoint GetPlayerColRows() const { return {m_Lattice.cols, m_Lattice.rows}; }
  int GetPlayerMaxArea() const { return PlayerMaxArea(m_pOrder); }
  int GetLimitCount() const { return m_Lattice.LimitCount(GetPlayerMaxArea()); }
  QSize GetScreenSize() const { return Lattice().ScreenSize(); }
  QPoint GetScreenPos(int n, int any = 0) const { return Lattice().ScreenPos(n, any); }
  int GetCurSel() const;  // the steered cell, -1 none
  int GetTop() const { return m_Lattice.top; }
  void SetTop(int top);
  int GetMaxTop() const { return m_nMaxTop; }
  void SetMaxTop(int maxTop) { m_nMaxTop = maxTop; }
  void SetMaxTop() { m_nMaxTop = Lattice().MaxTop(GetPlayerMaxArea()); }
  int GetSlStart() const { return Lattice().SlStart(GetPlayerMaxArea()); }
  int GetSlEnd();
  int GetLatticeType() const { return m_Lattice.type; }
  void ClearGroup();
  void SwapPlayer();
  void ShowMaxied();
  // Ctrl (key 17) switches group picking on and off.
  void OnKeyDown(int key);
  void OnKeyUp(int key);
  bool IsGroupPicking() const { return m_bCtrl != 0; }
  const QV_cGroupTag* Tag(int i) const { return m_pTag[i]; }

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QV_sLattice Lattice() const;
  QV_cPlayer* PlayerOf(int cell) const;
  // Drops the steered cell and tells the PTZ pad.
  void DropChoice();
  void PickCell(int cell, const QPoint* player);
  void PlaceTags();
  void OnReturnWindow(QV_cPlayer* player);
  void OnCommand(int command);

  int m_bCtrl = 0;
  int m_bBlink = 0;
  QV_cPlayer** m_ppPlayer = nullptr;
  int* m_pOrder = nullptr;
  QV_sLattice m_Lattice;  // type, columns, rows, first row; the size is the window's
  int m_nMaxTop = 0;
  QImage m_pNoSignal;
  std::array<QV_cGroupTag*, kTags> m_pTag{};
  QTimer m_BlinkTimer;
};
