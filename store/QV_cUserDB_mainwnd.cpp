// The main window as the store reaches it: requests and notices that belong
// to the main frame rather than to every window on the bus.
#include <QWidget>

#include "QV_cUserDB.h"
#include "ui_thread.h"

namespace {

std::mutex g_mainMutex;
WindowHandle g_mainWnd;  // expires with the window

WindowHandle MainWnd() {
  std::lock_guard lock(g_mainMutex);
  return g_mainWnd;
}

}  // namespace

void QV_cUserDB::SetMainWnd(MessageWindow* wnd) {
  std::lock_guard lock(g_mainMutex);
  g_mainWnd = wnd ? wnd->Handle() : WindowHandle();
}

LRESULT QV_cUserDB::SendToMainWnd(UINT msg, WPARAM wParam, LPARAM lParam, const CancelToken* token) {
  return SendTo(MainWnd(), msg, wParam, lParam, token);
}

void QV_cUserDB::PostToMainWnd(UINT msg, WPARAM wParam, LPARAM lParam) { PostTo(MainWnd(), msg, wParam, lParam); }

QWidget* QV_cUserDB::GetMainWidget() {
  const auto wnd = MainWnd().lock();
  return wnd ? dynamic_cast<QWidget*>(*wnd) : nullptr;
}
