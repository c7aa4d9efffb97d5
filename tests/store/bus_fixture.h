#pragma once
// Windows that record what the bus delivers to them, for the bus tests.
#include <functional>
#include <string>
#include <vector>

#include "QV_cRegedit.h"
#include "pump.h"

// Every delivery as "name:msg", in order, across all probes of a test.
inline std::vector<std::string>& Deliveries() {
  static std::vector<std::string> log;
  return log;
}

struct ProbeWindow : QV_cRegedit {
  explicit ProbeWindow(std::string n) : name(std::move(n)) {}
  LRESULT OnMessage(UINT msg, WPARAM, LPARAM) override {
    Deliveries().push_back(name + ":" + std::to_string(msg));
    if (onMessage) onMessage(msg);
    return 0;
  }
  std::string name;
  std::function<void(UINT)> onMessage;
};
