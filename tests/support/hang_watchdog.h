#pragma once
// Guards a call that could hang: when it has not returned within the time,
// the test fails and the program ends (a hung user-interface thread cannot
// report anything itself).
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

class HangWatchdog {
 public:
  explicit HangWatchdog(std::string what, std::chrono::seconds limit = std::chrono::seconds(10))
      : thread_([this, what = std::move(what), limit] {
          std::unique_lock lock(mutex_);
          if (returned_.wait_for(lock, limit, [this] { return done_; })) return;
          std::fprintf(stderr, "HANG: %s did not return within %llds\n", what.c_str(), (long long)limit.count());
          std::abort();
        }) {}
  ~HangWatchdog() {  // the call returned
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    returned_.notify_all();
    thread_.join();
  }
  HangWatchdog(const HangWatchdog&) = delete;
  HangWatchdog& operator=(const HangWatchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable returned_;
  bool done_ = false;
  std::thread thread_;
};
