#pragma once
// The message mix-in of every window of the program. A window is a Qt widget
// that also derives from MessageWindow; numbered messages reach it through the
// one virtual handler OnMessage, always on the user-interface thread.
#include <memory>

#include "qv_types.h"

class MessageWindow {
 public:
  MessageWindow();
  virtual ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  virtual LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) = 0;

  // A weak handle that queued messages hold: expired once the window is gone.
  std::weak_ptr<MessageWindow*> Handle() const { return self_; }

  // Called for every window as it is destroyed (before its memory goes), on
  // the thread that destroys it. The bus uses it to drop the window.
  using DestroyHook = void (*)(MessageWindow*);
  static void SetDestroyHook(DestroyHook hook);

 private:
  std::shared_ptr<MessageWindow*> self_;
};
