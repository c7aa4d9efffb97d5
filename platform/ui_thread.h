#pragma once
// Running work on the user-interface thread (the thread of the Qt application
// object) and the window message calls built on it.
#include <functional>

#include "cancel_token.h"
#include "message_window.h"

// True on the user-interface thread, and on any thread while no Qt
// application object exists (then the caller is the only thread that runs UI work).
bool IsUiThread();

// Runs fn on the user-interface thread and returns when it has run. From the
// UI thread it runs at once. From a worker the wait ends early, without fn
// running, when token (if given) or the program-closing token is cancelled
// before fn has started, and fn never starts once either is cancelled; once
// fn has started the call waits for it to finish, because fn may use the
// caller's stack. Returns true when fn ran.
bool RunOnUiThread(const std::function<void()>& fn, const CancelToken* token = nullptr);

// Queues fn for the user-interface thread and returns at once.
void PostToUiThread(std::function<void()> fn);

// Once the program's close has run its event loop has ended for good, and Qt
// may be torn down next: work abandoned on a worker (a password check, a
// name lookup) that posts its answer after that is dropped instead of
// reaching Qt. CloseUiThreadQueue returns once no post is under way;
// OpenUiThreadQueue takes posts again (a program, or a test, that starts anew).
void CloseUiThreadQueue();
void OpenUiThreadQueue();

using WindowHandle = std::weak_ptr<MessageWindow*>;

// Synchronous message to one window. The result is 0 when the window is gone
// before the call runs, or the wait was cancelled. A worker addresses a window
// that may be destroyed meanwhile by its handle (taken on the UI thread); the
// pointer forms are for the UI thread and for windows that outlive the caller.
LRESULT SendTo(const WindowHandle& wnd, UINT msg, WPARAM wParam, LPARAM lParam,
               const CancelToken* token = nullptr);
LRESULT SendTo(MessageWindow* wnd, UINT msg, WPARAM wParam, LPARAM lParam,
               const CancelToken* token = nullptr);

// Queued message to one window; dropped quietly when the window is gone by then.
void PostTo(const WindowHandle& wnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostTo(MessageWindow* wnd, UINT msg, WPARAM wParam, LPARAM lParam);
