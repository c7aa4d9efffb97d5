#pragma once
// Finds a white flash on the screen as the X server holds it, which is what
// an operator sees: a thread with a connection of its own reads a small
// square of a window's area (xcb_get_image) every kPeriod and keeps the
// moments the square turned white. Each read is stamped on the steady clock
// at the middle of its request and reply: the server took the picture
// somewhere between the two. A flash came between the read before and the
// read that saw it, and is stamped halfway between their stamps; from the
// read before (asked) to the one that saw it (answered) is its span: on a
// busy machine, where this thread or the server waits for a processor, the
// span says how far to trust it. The whole picture turns white in one paint,
// which the X server takes whole, so every pixel of the square turns at once.
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ScreenFlashProbe {
 public:
  using Clock = std::chrono::steady_clock;
  // About 330 reads a second.
  static constexpr auto kPeriod = std::chrono::milliseconds(3);
  // The square counts as white from this mean brightness (0-255) on.
  static constexpr int kWhite = 200;

  struct Square {
    std::uint32_t window = 0;  // the X window whose area is read
    int x = 0, y = 0;          // its top left, in the window's coordinates
    int side = 16;
  };
  struct Stats {
    std::uint64_t reads = 0;
    double readsPerSecond = 0;
    Clock::duration longestGap{};        // between two reads' stamps
    Clock::duration longestRoundTrip{};  // from a request to its reply
  };

  ScreenFlashProbe() = default;
  ~ScreenFlashProbe() { Stop(); }
  ScreenFlashProbe(const ScreenFlashProbe&) = delete;
  ScreenFlashProbe& operator=(const ScreenFlashProbe&) = delete;

  // Connects to display and starts reading; false with the reason.
  bool Start(const std::string& display, Square square, std::string* error);
  void Stop();

  struct Flash {
    Clock::time_point at;   // halfway between the reads before and that saw it
    Clock::duration span;   // from the read before it was asked to this one answered
  };
  // The times the square turned white, oldest first.
  std::vector<Flash> TurnedWhite() const;
  Stats GetStats() const;
  // Whether a read failed (the window went): reading then stopped.
  bool Failed() const { return failed_; }

 private:
  void Run(Square square);
  // Mean brightness of the square, -1 when the read failed.
  int ReadBrightness(const Square& square);

  xcb_connection_t* connection_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> failed_{false};

  mutable std::mutex lock_;
  std::vector<Flash> white_;
  Stats stats_;
  Clock::time_point first_{};
};
