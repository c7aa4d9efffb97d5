#pragma once
// The main window's three fixed rows: the alarm strip, the tool bar and the
// video grid, one above the other. The bars between them are drawn but do
// nothing: the rows cannot be resized by the operator, and the bars show no
// resize cursor. The top rows keep their heights; the last row takes the rest.
#include <QSplitter>

class QV_cSplitt : public QSplitter {
 public:
  static constexpr int kBarWidth = 2;

  explicit QV_cSplitt(QWidget* parent = nullptr);

  // Puts view into row `row` (rows are added top down); a height above 0
  // fixes the row's height, 0 lets it take the space left.
  void CreateView(int row, QWidget* view, int height);
  // The view of row `row` (one column); null when there is none.
  QWidget* GetPane(int row, int column = 0) const;

 protected:
  QSplitterHandle* createHandle() override;
};
