#include "ui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <cstdint>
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
// posted call was built before it runs, nor that it has run before Qt frees
// it (on whichever thread lets go of it last, the poster's or the
// user-interface thread). The call travels in a holder that tells it by
// this count: what a side did to the call is released as Qt moves it into
// place (the last step of building it) and after it has run, and acquired
// before it runs and before it goes. Neither side waits for the other.
std::atomic<std::uint64_t> g_handOvers{0};

class HandedOverCall {
 public:
  explicit HandedOverCall(std::function<void()> fn) : fn_(std::move(fn)) {}
  HandedOverCall(HandedOverCall&& other) noexcept : fn_(std::move(other.fn_)) { Release(); }
  HandedOverCall& operator=(HandedOverCall&&) = delete;
  ~HandedOverCall() { Acquire(); }
  void operator()() {
    Acquire();
    fn_();
    Release();
  }

 private:
  static void Release() { g_handOvers.fetch_add(1, std::memory_order_release); }
  static void Acquire() { (void)g_handOvers.load(std::memory_order_acquire); }
  std::function<void()> fn_;
};

// Posts that have looked at the flag and not yet handed their call to Qt:
// the close waits for them, and a post that starts after it sees the flag.
std::atomic<bool> g_queueClosed{false};
std::atomic<int> g_postsUnderWay{0};

}  // namespace

void PostToUiThread(std::function<void()> fn) {
  auto* app = QCoreApplication::instance();
  if (!app) {
    fn();
    return;
  }
  ++g_postsUnderWay;
  // The program has closed: nothing would run it, and Qt may be going.
  if (!g_queueClosed.load()) QMetaObject::invokeMethod(app, HandedOverCall(std::move(fn)), Qt::QueuedConnection);
  if (--g_postsUnderWay == 0 && g_queueClosed.load()) g_postsUnderWay.notify_all();
}

void CloseUiThreadQueue() {
  g_queueClosed.store(true);
  for (int underWay = g_postsUnderWay.load(); underWay != 0; underWay = g_postsUnderWay.load())
    g_postsUnderWay.wait(underWay);
}

void OpenUiThreadQueue() { g_queueClosed.store(false); }

bool RunOnUiThread(const std::function<void()>& fn, const CancelToken* token) {
  if (IsUiThread()) {
    fn();
    return true;
  }
  auto call = std::make_shared<SyncCall>();
  call->fn = &fn;
  PostToUiThread([call, token] {
    {
      std::lock_guard lock(g_syncMutex);
      if (call->state != CallState::Pending) return;  // the waiter gave up
      // Cancelled before the waiter saw it (it may be waiting for a
      // processor): the call is skipped all the same, so nothing sent by a
      // connection or window being torn down runs after the teardown began.
      // The waiter still waits, so what owns the token is still there.
      if (Cancelled(token)) {
        call->state = CallState::Skipped;
        g_syncCv.notify_all();
        return;
      }
      call->state = CallState::Running;
    }
    (*call->fn)();
    std::lock_guard lock(g_syncMutex);
    call->state = CallState::Done;
    g_syncCv.notify_all();
  });
  std::unique_lock lock(g_syncMutex);
  g_syncCv.wait(lock, [&] {
    if (call->state == CallState::Pending && Cancelled(token)) call->state = CallState::Skipped;
    return call->state == CallState::Done || call->state == CallState::Skipped;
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
