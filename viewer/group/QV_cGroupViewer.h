#pragma once
// The group viewer: a maximised window that shows up to 16 video windows
// enlarged. The grid view hands it its Ctrl+click group; the viewer takes the
// windows over as its children, lays them out 1x1, 2x2, 3x3 or 4x4, and on
// "Return Viewer" (or UM_GROUP_RETURN) sends each window back to its owner
// with UM_RETURN_WINDOW and hides. Enter and Esc do not close it.
//
// The window array stays the caller's: the viewer reads it each time and
// skips empty entries, so the owner clears the entry of a window it removes
// while the viewer shows it. User-interface thread only.
#include <QDialog>

#include "QV_cRegedit.h"

class QV_c264Wnd;

// Cell of window `index` when `count` windows share a client area: the
// window's rectangle inside it; empty for a count outside 1..16.
QRect GroupViewerCell(int count, int index, QSize client);

class QV_cGroupViewer : public QDialog, public QV_cRegedit {
 public:
  static constexpr int kMaxWindows = 16;
  static constexpr int kCmdReturnViewer = 32809;

  // owner gets the windows back (it must be a bus window).
  explicit QV_cGroupViewer(QWidget* owner);
  ~QV_cGroupViewer() override;

  // The windows to show: count entries of windows (at most 16), kept, not copied.
  void Init(QV_c264Wnd** windows, int count);
  // The channel-grid player's form: kept for it; the viewer does not use them.
  void Init(QWidget** list, int* order, QWidget* owner);
  // Takes the windows over and lays them out in the client area.
  void SetEnvironment();

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  // Hides the viewer and gives every window back to the owner, once each.
  void ShowReturn();

  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int* m_pOrder = nullptr;
  QWidget** m_pList = nullptr;
  QWidget* m_pOwner = nullptr;
  QV_c264Wnd** m_ppWnd = nullptr;
  int m_nCount = 0;
};
