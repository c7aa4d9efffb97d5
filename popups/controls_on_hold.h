#pragma once
// A window's controls held while it awaits an answer from a worker: its
// buttons and lists are off and its edits take no typing, so nothing can be
// asked twice or changed under the question. Destroying the hold puts every
// control back as it was and gives the focus back to the control the
// operator had it in (turning that control off moved the focus away).
#include <QPointer>
#include <vector>

class QLineEdit;
class QWidget;

class ControlsOnHold {
 public:
  explicit ControlsOnHold(QWidget* window);
  ~ControlsOnHold();
  ControlsOnHold(const ControlsOnHold&) = delete;
  ControlsOnHold& operator=(const ControlsOnHold&) = delete;

 private:
  QPointer<QWidget> window_;
  QPointer<QWidget> focus_;
  std::vector<QPointer<QWidget>> turnedOff_;     // were on
  std::vector<QPointer<QLineEdit>> madeReadOnly_;  // took typing
};
