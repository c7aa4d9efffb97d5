// The window list and the broadcast. The list is touched only on the
// user-interface thread: joins, leaves and broadcasts from a worker are handed
// to it. Empty slots are reclaimed only when the outermost broadcast ends, so
// a nested broadcast or a leave inside a handler never shifts the slots an
// outer walk still has to visit.
#include <algorithm>
#include <iterator>

#include "QV_cUserDB.h"
#include "ui_thread.h"

std::vector<MessageWindow*> QV_cUserDB::m_ArrWnd;
int QV_cUserDB::s_broadcastDepth = 0;

// Windows leave the list by themselves when they are destroyed, every slot
// they hold, so no broadcast reaches a deleted window.
const bool QV_cUserDB::s_destroyHookInstalled =
    (MessageWindow::SetDestroyHook(&QV_cUserDB::OnWindowDestroyed), true);

void QV_cUserDB::SetRegedit(MessageWindow* wnd) {
  if (!wnd) return;
  RunOnUiThread([wnd] { m_ArrWnd.push_back(wnd); });
}

void QV_cUserDB::DeleteWnd(MessageWindow* wnd) {
  if (!wnd) return;
  RunOnUiThread([wnd] {
    auto it = std::find(m_ArrWnd.begin(), m_ArrWnd.end(), wnd);
    if (it != m_ArrWnd.end()) *it = nullptr;
  });
}

void QV_cUserDB::OnWindowDestroyed(MessageWindow* wnd) {
  RunOnUiThread([wnd] { std::replace(m_ArrWnd.begin(), m_ArrWnd.end(), wnd, (MessageWindow*)nullptr); });
}

void QV_cUserDB::CompactWindows() {
  std::erase(m_ArrWnd, nullptr);
}

void QV_cUserDB::QVMessage(int msg, WPARAM wParam, LPARAM lParam, const CancelToken* token) {
  if (m_bClose) return;
  RunOnUiThread(
      [=] {
        ++s_broadcastDepth;
        // The end is read again at every step: a window that joins inside a
        // handler is reached by the same broadcast.
        for (std::size_t i = 0; i < m_ArrWnd.size(); ++i) {
          if (m_bClose) break;
          if (MessageWindow* wnd = m_ArrWnd[i]) wnd->OnMessage(UINT(msg), wParam, lParam);
        }
        if (--s_broadcastDepth == 0) CompactWindows();
      },
      token);
}

void QV_cUserDB::CloseProgram() {
  m_bClose = 1;
  ProgramClosingToken().Cancel();
}

void QV_cUserDB::ClearWindowList() {
  RunOnUiThread([] {
    std::fill(m_ArrWnd.begin(), m_ArrWnd.end(), nullptr);
    if (s_broadcastDepth == 0) CompactWindows();
  });
}

int QV_cUserDB::RegisteredCount() {
  int count = 0;
  RunOnUiThread([&] { count = int(std::count_if(m_ArrWnd.begin(), m_ArrWnd.end(), [](auto* w) { return w; })); });
  return count;
}

std::vector<MessageWindow*> QV_cUserDB::RegisteredWindows() {
  std::vector<MessageWindow*> listed;
  RunOnUiThread([&] { std::copy_if(m_ArrWnd.begin(), m_ArrWnd.end(), std::back_inserter(listed), [](auto* w) { return w; }); });
  return listed;
}
