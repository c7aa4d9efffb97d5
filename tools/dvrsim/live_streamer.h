#pragma once
// The live side of a connection: after "view ... -m mask" every chosen
// channel with a camera sends its frames at its own frame rate, each frame
// cut into live packets (8-byte header, big-endian length) of at most the
// configured size. Packets of two frames never mix.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "channel_feed.h"
#include "simulator_state.h"

namespace dvrsim {

using Clock = std::chrono::steady_clock;

// A frame as live packets, back to back.
std::vector<std::uint8_t> SplitIntoLivePackets(std::span<const std::uint8_t> frame, std::size_t packetSize);

class LiveStreamer {
 public:
  explicit LiveStreamer(const SimulatorState& state);

  // Channels of the mask that the DVR has and that have a camera start with
  // their first picture; returns how many there are.
  int Start(std::int64_t channelMask, Clock::time_point now);
  void Stop();
  bool Running() const { return !feeds_.empty(); }
  std::optional<Clock::time_point> NextDue() const;

  // The frames due by now, oldest first, each as its live packets.
  std::vector<std::vector<std::uint8_t>> TakeDue(Clock::time_point now);

 private:
  struct RunningChannel {
    ChannelFeed feed;
    Clock::duration period;
    Clock::time_point due;
  };

  const SimulatorState& state_;
  std::vector<RunningChannel> feeds_;
};

}  // namespace dvrsim
