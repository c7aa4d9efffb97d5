/*
 * Each window's destructor runs the process-wide destroy hook before resetting self_, so the
 * window's handles are still unexpired while the hook runs.
 */
#include "message_window.h"

#include <atomic>

namespace {
std::atomic<MessageWindow::DestroyHook> g_destroyHook{nullptr};
}

MessageWindow::MessageWindow() : self_(std::make_shared<MessageWindow*>(this)) {}

MessageWindow::~MessageWindow() {
  if (auto hook = g_destroyHook.load()) hook(this);
  self_.reset();
}

void MessageWindow::SetDestroyHook(DestroyHook hook) { g_destroyHook.store(hook); }
