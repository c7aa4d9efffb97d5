#pragma once
// Stands in for the main window in tests of windows that send or post to it
// (QV_cUserDB::SendToMainWnd / PostToMainWnd): every message is recorded,
// and a test may answer a message number with its own handler.
#include <functional>
#include <map>
#include <vector>

#include "QV_cUserDB.h"
#include "message_window.h"

class FakeMainWindow : public MessageWindow {
 public:
  struct Message {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
  };
  using Handler = std::function<LRESULT(WPARAM, LPARAM)>;

  FakeMainWindow() { QV_cUserDB::SetMainWnd(this); }
  ~FakeMainWindow() override { QV_cUserDB::SetMainWnd(nullptr); }

  void Answer(UINT msg, Handler handler) { m_handlers[msg] = std::move(handler); }

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    m_messages.push_back({msg, wParam, lParam});
    const auto found = m_handlers.find(msg);
    return found == m_handlers.end() ? 0 : found->second(wParam, lParam);
  }

  int Count(UINT msg) const {
    int n = 0;
    for (const Message& m : m_messages) n += m.msg == msg ? 1 : 0;
    return n;
  }

 private:
  std::vector<Message> m_messages;
  std::map<UINT, Handler> m_handlers;
};
