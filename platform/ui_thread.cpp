#include "ui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// One lock and one condition for every synchronous call: cancelling a token
// wakes all waiters, and each re-checks its own state.
std::mutex g_syncMutex;
std::condition_variable g_syncCv;

enum class CallState { Pending, Running, Done, Skipped };

struct SyncCall {
  const std::function<void()>* fn;
  CallState state = CallState::Pending;
};

bool Cancelled(const CancelToken* token) {
  return ProgramClosingToken().IsCancelled() || (token && token->IsCancelled());
}

}  // namespace

void CancelToken::Cancel() {
  cancelled_.store(true);
  std::lock_guard lock(g_syncMutex);
  g_syncCv.notify_all();
}

CancelToken& ProgramClosingToken() {
  static CancelToken token;
  return token;
}

bool IsUiThread() {
  auto* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

namespace {

// Qt is not built for ThreadSanitizer, which therefore cannot see that a
// posted call is built before it runs: the poster holds this lock while it
// hands the call over, and the call takes it before it runs. It also keeps
// posts and the closing of the queue apart. Never destroyed: a worker that
// outlives the program's close may still take it.
std::mutex& HandOverLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
bool g_queueClosed = false;  // under HandOverLock()

}  // namespace

void PostToUiThread(std::function<void()> fn) {
  auto* app = QCoreApplication::instance();
  if (!app) {
    fn();
    return;
  }
  std::lock_guard lock(HandOverLock());
  if (g_queueClosed) return;  // the program has closed: nothing would run it
  QMetaObject::invokeMethod(
      app,
      [fn = std::move(fn)] {
        { std::lock_guard seen(HandOverLock()); }
        fn();
      },
      Qt::QueuedConnection);
}

void CloseUiThreadQueue() {
  std::lock_guard lock(HandOverLock());
  g_queueClosed = true;
}

void OpenUiThreadQueue() {
  std::lock_guard lock(HandOverLock());
  g_queueClosed = false;
}

bool RunOnUiThread(const std::function<void()>& fn, const CancelToken* token) {
  if (IsUiThread()) {
    fn();
    return true;
  }
  auto call = std::make_shared<SyncCall>();
  call->fn = &fn;
  PostToUiThread([call] {
    {
      std::lock_guard lock(g_syncMutex);
      if (call->state != CallState::Pending) return;  // the waiter gave up
      call->state = CallState::Running;
    }
    (*call->fn)();
    std::lock_guard lock(g_syncMutex);
    call->state = CallState::Done;
    g_syncCv.notify_all();
  });
  std::unique_lock lock(g_syncMutex);
  g_syncCv.wait(lock, [&] {
    if (call->state == CallState::Done) return true;
    if (call->state == CallState::Pending && Cancelled(token)) {
      call->state = CallState::Skipped;
      return true;
    }
    return false;
  });
  return call->state == CallState::Done;
}

LRESULT SendTo(const WindowHandle& wnd, UINT msg, WPARAM wParam, LPARAM lParam,
               const CancelToken* token) {
  LRESULT result = 0;
  RunOnUiThread(
      [&] {
        if (auto alive = wnd.lock()) result = (*alive)->OnMessage(msg, wParam, lParam);
      },
      token);
  return result;
}

LRESULT SendTo(MessageWindow* wnd, UINT msg, WPARAM wParam, LPARAM lParam,
               const CancelToken* token) {
  if (!wnd) return 0;
  if (IsUiThread()) return wnd->OnMessage(msg, wParam, lParam);
  return SendTo(wnd->Handle(), msg, wParam, lParam, token);
}

void PostTo(const WindowHandle& wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  PostToUiThread([wnd, msg, wParam, lParam] {
    if (auto alive = wnd.lock()) (*alive)->OnMessage(msg, wParam, lParam);
  });
}

void PostTo(MessageWindow* wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (wnd) PostTo(wnd->Handle(), msg, wParam, lParam);
}
