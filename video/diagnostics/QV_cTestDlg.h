#pragma once
// A diagnostic dialog: one row per DVR site with its four test counters,
// refreshed and cleared every second. The library exports it; nothing in the
// program opens it, and nothing counts into the counters.
#include <QDialog>
#include <QTimer>
#include <mutex>
#include <vector>

#include "message_window.h"

class QTableWidget;
class QV_cUserInfo;

class QV_cTestDlg : public QDialog, public MessageWindow {
 public:
  explicit QV_cTestDlg(QWidget* parent = nullptr);

  // Sets up the list and starts the one-second refresh.
  void OnInitDialog();
  // UM_ADD_DVR_WINDOWS: adds the site (lParam) as a row.
  LRESULT OnOpenDialog(WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  QTableWidget* List() const { return m_List; }
  // Shows the counters and starts a new second (the timer's work).
  void OnTimer();

 private:
  QTableWidget* m_List = nullptr;
  std::vector<QV_cUserInfo*> m_arrInfo;
  std::mutex m_cs;
  QTimer m_Timer;
};
