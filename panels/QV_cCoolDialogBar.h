#pragma once
// The docking bar that hosts the side panel: a dock widget of the main
// window, docked on the right under the title "Connect View". Its edge
// towards the main window resizes it (never below kSmallest pixels), its
// title bar drags it to another side or off the window, and its buttons
// float it and close (hide) it. Floating, it starts at the hosted panel's size.
#include <QDockWidget>
#include <QSize>

class QMainWindow;
class QV_cControlDlg;

class QV_cCoolDialogBar : public QDockWidget {
 public:
  static constexpr int kSmallest = 32;

  QV_cCoolDialogBar();

  // Makes the bar a child of parent hosting dlg (whose children are created
  // now) under title; false when it cannot.
  virtual bool Create(QMainWindow* parent, QV_cControlDlg* dlg, const QString& title);
  bool IsHorz() const;
  QSize FloatingSize() const { return m_szFloating; }

 private:
  QV_cControlDlg* m_pHosted = nullptr;
  QSize m_szFloating{200, 200};
};
