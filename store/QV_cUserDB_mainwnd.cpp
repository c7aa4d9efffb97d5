// The main window as the store reaches it: requests and notices that belong
// to the main frame rather than to every window on the bus.
#include "QV_cUserDB.h"
#include "ui_thread.h"

namespace {

std::mutex g_mainMutex;
std::weak_ptr<MessageWindow*> g_mainWnd;  // expires with the window

}  // namespace

void QV_cUserDB::SetMainWnd(MessageWindow* wnd) {
  std::lock_guard lock(g_mainMutex);
  g_mainWnd = wnd ? wnd->Handle() : std::weak_ptr<MessageWindow*>();
}

LRESULT QV_cUserDB::SendToMainWnd(UINT msg, WPARAM wParam, LPARAM lParam, const CancelToken* token) {
  std::weak_ptr<MessageWindow*> handle;
  {
    std::lock_guard lock(g_mainMutex);
    handle = g_mainWnd;
  }
  LRESULT result = 0;
  RunOnUiThread(
      [&] {
        if (auto alive = handle.lock()) result = (*alive)->OnMessage(msg, wParam, lParam);
      },
      token);
  return result;
}
