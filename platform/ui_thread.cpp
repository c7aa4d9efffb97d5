#include "ui_thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <atomic>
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

// A call on its way to the user-interface thread, as an event of its own.
// Qt is not built for ThreadSanitizer, which therefore cannot see that the
// call was built before it runs: the poster seals it once it is whole and
// before Qt has it, and the user-interface thread looks at the seal before
// it runs or drops it. Neither side waits for the other.
class PostedCall : public QEvent {
 public:
  explicit PostedCall(std::function<void()> fn) : QEvent(Type()), fn_(std::move(fn)) {
    sealed_.store(true, std::memory_order_release);
  }
  // Also when Qt drops it unrun, as it goes.
  ~PostedCall() override { Unseal(); }
  static QEvent::Type Type() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
  }
  void Run() {
    Unseal();
    fn_();
  }

 private:
  void Unseal() const { (void)sealed_.load(std::memory_order_acquire); }

  std::function<void()> fn_;
  std::atomic<bool> sealed_{false};
};

// Runs the posted calls on the user-interface thread. Never destroyed: a
// worker that outlives the program's close may still look it up.
class PostedCallRunner : public QObject {
 public:
  bool event(QEvent* event) override {
    if (event->type() != PostedCall::Type()) return QObject::event(event);
    static_cast<PostedCall*>(event)->Run();
    return true;
  }
};

QObject* Runner(QCoreApplication* app) {
  static QObject* const runner = [app] {
    auto* made = new PostedCallRunner;
    made->moveToThread(app->thread());
    return made;
  }();
  return runner;
}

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
  if (!g_queueClosed.load()) QCoreApplication::postEvent(Runner(app), new PostedCall(std::move(fn)));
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
