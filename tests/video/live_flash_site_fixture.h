#pragma once
// A live site whose camera flashes, for timing a moment's picture and sound
// where the operator sees and hears them. The simulator's first channel
// loops a flash stream (a white first picture, black after it) at a DVR's
// frame rate, and its sound carries a 0.1 s burst at three times the
// channel's tone from each loop start's sample on. A site's live connection
// hands the frames to live video windows (the grid view's part, side by
// side), which pass their sound to an audio window playing that channel.
// The windows show on whatever platform the application runs on.
//
// User-interface thread only, but for the flash times, which the
// simulator's sending thread notes.
#include <QSize>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QV_c264Wnd;
class QV_cWaveWnd;
class SoundRecorder;

// A flash stream of tests/data and the DVR's rate code it is sent at
// (0: 30 frames a second, 1: 15).
struct FlashStream {
  const char* file;
  int rateCode;
  std::string Name() const;  // e.g. "cif_flash_reordered.264 at 15 fps"
};

class LiveFlashSite {
 public:
  using Clock = std::chrono::steady_clock;
  // The burst's pitch: three times the first channel's tone.
  static constexpr double kBurstHertz = 3 * 440;
  static constexpr QSize kCell{352, 240};

  explicit LiveFlashSite(FlashStream stream);
  ~LiveFlashSite();
  LiveFlashSite(const LiveFlashSite&) = delete;
  LiveFlashSite& operator=(const LiveFlashSite&) = delete;

  // Logs on, opens live video, shows the windows and chooses the first
  // channel's sound; false with the reason.
  bool Start(std::string* error);

  // The top-level window holding the video windows, and the first of them.
  QWidget& Grid();
  QV_c264Wnd& FirstWindow();
  const QV_cWaveWnd& Wave() const;
  // The moments the flash frames were handed out to be sent, from `from` on.
  std::vector<Clock::time_point> FlashesSince(Clock::time_point from) const;
  // How late the flash handed out at `sent` went against the simulator's
  // schedule, which the earliest of all flashes so far tells (one loop of
  // the stream apart). A sender held off a processor hands a flash out late,
  // while the sound of its moment goes on time with a later frame: such a
  // flash tells of the machine, not of the program.
  Clock::duration SentLate(Clock::time_point sent) const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
  Clock::duration loop_{};  // the stream's length at its frame rate
  mutable std::mutex lock_;
  std::vector<Clock::time_point> flashes_;  // guarded by lock_
};

// When the burst of the flash sent at `sent` starts in the recording: the
// first 10 ms of it, found to the millisecond; nothing when it is not heard
// before `until`.
std::optional<std::chrono::steady_clock::time_point> BurstHeard(const SoundRecorder& recorder,
                                                                const std::vector<std::int16_t>& samples,
                                                                std::chrono::steady_clock::time_point sent,
                                                                std::chrono::steady_clock::time_point until);
