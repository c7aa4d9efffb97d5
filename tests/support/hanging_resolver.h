#pragma once
// A name server that does not answer, without a network: while one of these
// lives, every name lookup of the DVR connections waits until the test
// answers it (or the object goes, which answers "not found"; a minute
// without an answer does too). Lookups that the program has abandoned
// meanwhile still end then.
#include <netinet/in.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "site_socket.h"

class HangingResolver {
 public:
  HangingResolver() {
    sitesocket::SetResolver([state = state_](const std::string&) {
      std::unique_lock lock(state->mutex);
      ++state->calls;
      state->changed.notify_all();
      // A program that waited for the lookup after all fails its test instead of hanging it.
      if (!state->changed.wait_for(lock, std::chrono::seconds(60), [&] { return state->answered; }))
        return std::optional<in_addr_t>();
      return state->answer;
    });
  }
  ~HangingResolver() {
    sitesocket::SetResolver({});
    Answer(std::nullopt);
  }
  HangingResolver(const HangingResolver&) = delete;
  HangingResolver& operator=(const HangingResolver&) = delete;

  // Answers every lookup, those waiting and those to come.
  void Answer(std::optional<in_addr_t> addr) {
    std::lock_guard lock(state_->mutex);
    state_->answered = true;
    state_->answer = addr;
    state_->changed.notify_all();
  }
  // Waits until `count` lookups have started; false after timeout.
  bool WaitForLookups(int count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] { return state_->calls >= count; });
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    bool answered = false;
    std::optional<in_addr_t> answer;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};
