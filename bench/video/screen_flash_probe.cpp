/*
 * A thread polls a square of a window over its own xcb connection and turns each read into a mean
 * brightness. A rise from below kWhite to at or above it is recorded as a flash. The flashes and
 * the statistics are kept under lock_, and TurnedWhite and GetStats copy them out. Start makes one
 * read before the thread begins, and Stop joins the thread before it closes the connection.
 */
#include "screen_flash_probe.h"

#include <cstdlib>
#include <memory>

namespace {

// Depth 24 comes back as 32 bits a pixel, blue, green, red, unused.
constexpr int kBytesPerPixel = 4;

}  // namespace

bool ScreenFlashProbe::Start(const std::string& display, Square square, std::string* error) {
  // A second Start first joins the old thread and drops its connection.
  Stop();
  connection_ = xcb_connect(display.c_str(), nullptr);
  // xcb_connect returns an object even when it fails, and that object still has to be
  // disconnected.
  if (xcb_connection_has_error(connection_)) {
    *error = "cannot connect to the X display " + display;
    xcb_disconnect(connection_);
    connection_ = nullptr;
    return false;
  }
  // This first read proves that the window exists and has depth 24 before any thread runs.
  if (ReadBrightness(square) < 0) {
    *error = "cannot read the window's area from the X server";
    Stop();
    return false;
  }
  stop_ = false;
  thread_ = std::thread([this, square] { Run(square); });
  return true;
}

void ScreenFlashProbe::Stop() {
  stop_ = true;
  // The thread uses connection_, so the join must come before the disconnect.
  if (thread_.joinable()) thread_.join();
  if (connection_) xcb_disconnect(connection_);
  connection_ = nullptr;
}

int ScreenFlashProbe::ReadBrightness(const Square& square) {
  const xcb_get_image_cookie_t cookie =
      xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, square.window, std::int16_t(square.x),
                    std::int16_t(square.y), std::uint16_t(square.side), std::uint16_t(square.side), ~0u);
  std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
      xcb_get_image_reply(connection_, cookie, nullptr), &std::free);
  const int pixels = square.side * square.side;
  // With four bytes a pixel, a side of 16 needs 256 * 4 = 1024 bytes of data.
  if (!reply || reply->depth != 24 || xcb_get_image_data_length(reply.get()) < pixels * kBytesPerPixel) return -1;
  const std::uint8_t* data = xcb_get_image_data(reply.get());
  long sum = 0;
  // Adds blue, green and red and skips the fourth byte. An all-white square gives 255*3*256 /
  // (3*256) = 255.
  for (int i = 0; i < pixels; ++i) sum += data[i * 4] + data[i * 4 + 1] + data[i * 4 + 2];
  return int(sum / (3L * pixels));
}

void ScreenFlashProbe::Run(Square square) {
  bool white = false;
  Clock::time_point previous{}, previousAsked{};
  auto next = Clock::now();
  while (!stop_) {
    const auto asked = Clock::now();
    const int brightness = ReadBrightness(square);
    const auto answered = Clock::now();
    if (brightness < 0) {
      failed_ = true;
      return;
    }
    const auto stamp = asked + (answered - asked) / 2;
    {
      std::lock_guard hold(lock_);
      if (stats_.reads == 0) first_ = stamp;
      ++stats_.reads;
      if (stats_.reads > 1) stats_.longestGap = std::max(stats_.longestGap, stamp - previous);
      stats_.longestRoundTrip = std::max(stats_.longestRoundTrip, answered - asked);
      const bool now = brightness >= kWhite;
      // A flash needs a read before it, so a square that is already white at the first read never
      // counts.
      if (now && !white && stats_.reads > 1) white_.push_back({previous + (stamp - previous) / 2, answered - previousAsked});
      white = now;
    }
    previous = stamp;
    previousAsked = asked;
    next += kPeriod;
    const auto wake = Clock::now();
    if (next < wake) next = wake;  // behind: read again at once rather than in a burst
    std::this_thread::sleep_until(next);
  }
}

std::vector<ScreenFlashProbe::Flash> ScreenFlashProbe::TurnedWhite() const {
  std::lock_guard hold(lock_);
  return white_;
}

ScreenFlashProbe::Stats ScreenFlashProbe::GetStats() const {
  std::lock_guard hold(lock_);
  Stats stats = stats_;
  const double seconds = std::chrono::duration<double>(Clock::now() - first_).count();
  // The rate counts time up to this call, including any time after reading stopped.
  if (stats.reads > 1 && seconds > 0) stats.readsPerSecond = double(stats.reads) / seconds;
  return stats;
}
