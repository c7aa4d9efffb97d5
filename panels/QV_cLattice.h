#pragma once
// The screen-division picker: a pop-up lattice of 8 x 8 cells. Moving the
// mouse highlights the block from the top-left cell to the cell under it and
// names it in the header (rows x columns); a click hides the pop-up and,
// when a block is chosen, broadcasts it as UM_SET_LAYOUT {columns, rows}.
// The "Auto Rows" row is shown greyed and never chosen. The tool bar creates
// it once, resets it (Init) and shows it for each use.
//
// A Qt pop-up: it hides when the operator clicks elsewhere; Enter and Escape
// leave it open. User-interface thread only.
#include <QColor>
#include <QWidget>
#include <optional>

#include "QV_cDrawObject.h"
#include "QV_cRegedit.h"
#include "lattice_grid.h"

class QV_cLattice : public QWidget, public QV_cRegedit, public QV_cDrawObject {
 public:
  static constexpr int kWidth = 189;
  static constexpr int kHeight = 272;

  explicit QV_cLattice(QWidget* parent = nullptr);
  ~QV_cLattice() override;

  // No choice, the top-left cell.
  void Init();
  // Shows the pop-up at place, given in owner's coordinates.
  void ShowAt(const QWidget* owner, const QRect& place);
  const lattice_grid::Choice& GetChoice() const { return m_choice; }

  LRESULT OnMessage(UINT, WPARAM, LPARAM) override { return 0; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void DrawLattice_WithOut_Fix(QPainter& painter);

  lattice_grid::Choice m_choice;
  std::optional<QColor> m_pBkColor;  // the background, sampled at the first paint
};
