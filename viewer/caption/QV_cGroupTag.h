#pragma once
// A 20 x 20 numbered tag that marks a member of the group picked in the
// channel grid, near its cell's top right corner. User-interface thread only.
#include <QPoint>
#include <QWidget>

class QV_cGroupTag : public QWidget {
 public:
  static constexpr int kSize = 20;

  explicit QV_cGroupTag(QWidget* parent = nullptr);

  void SetNumber(int number);
  int GetNumber() const { return m_nNumber; }
  // The cell it marks (-1 none); the last position is forgotten.
  void SetCell(int cell);
  int GetCell() const { return m_nCell; }
  // Goes to (x + dx, y + dy), on top; nothing when it is there already;
  // hidden when x or y is negative (its cell is off screen).
  void Place(int x, int y, int dx, int dy);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int m_nNumber = 0;
  int m_nCell = -1;
  QPoint m_ptPos{-1, -1};
};
