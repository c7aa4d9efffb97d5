/*
 * Takes a window's buttons and item views out of action and makes its editable line edits
 * read-only for as long as the object lives. Only the controls it changed are recorded, so the
 * destructor restores exactly those. The focused control is remembered first, since disabling
 * moves the focus, and it gets the focus back at the end.
 */
#include "controls_on_hold.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLineEdit>

// The focus is read before any control is disabled. Disabling the focused control moves the focus,
// and reading it afterwards would remember the wrong control.
ControlsOnHold::ControlsOnHold(QWidget* window) : window_(window), focus_(window->focusWidget()) {
  for (QWidget* control : window->findChildren<QWidget*>()) {
    const bool held = qobject_cast<QAbstractButton*>(control) || qobject_cast<QAbstractItemView*>(control);
    // Controls that are already off are skipped and not recorded, so the destructor leaves them
    // off.
    if (!held || control->testAttribute(Qt::WA_Disabled)) continue;
    turnedOff_.emplace_back(control);
    control->setEnabled(false);
  }
  // Line edits stay enabled but stop taking typing. Edits that are already read-only are left out
  // of the record, so they stay read-only afterwards.
  for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
    if (edit->isReadOnly()) continue;
    madeReadOnly_.emplace_back(edit);
    edit->setReadOnly(true);
  }
}

ControlsOnHold::~ControlsOnHold() {
  // Each QPointer is null once its control has been deleted, so a control destroyed during the
  // hold is simply passed over.
  for (const QPointer<QWidget>& control : turnedOff_) {
    if (control) control->setEnabled(true);
  }
  for (const QPointer<QLineEdit>& edit : madeReadOnly_) {
    if (edit) edit->setReadOnly(false);
  }
  // The focus is restored only while the window is active, the control is enabled again, and the
  // focus has not already come back to it.
  if (window_ && focus_ && window_->isActiveWindow() && focus_->isEnabled() && window_->focusWidget() != focus_) {
    focus_->setFocus(Qt::OtherFocusReason);
  }
}
