#pragma once
// The search side of a connection: answers the hour and minute queries with
// availability maps, and plays back second by second: the channel table
// (code 100) at the start and after each "pback -n", one block of a channel
// (code 101 + n, its frames back to back, as many of a second's frames as
// fit in a reply) per "pback -s n", and empty blocks once the channel's
// recording has ended.
#include <cstdint>
#include <optional>
#include <vector>

#include "channel_feed.h"
#include "reply_records.h"
#include "received_command.h"
#include "simulator_state.h"

namespace dvrsim {

class PlaybackServer {
 public:
  explicit PlaybackServer(const SimulatorState& state);

  // The replies to one search-connection command, in order (none for some).
  std::vector<Bytes> Handle(const ReceivedCommand& command);

 private:
  Bytes ChannelTable() const;
  Bytes Block(std::int64_t channel);
  bool HasData(int channel) const;

  const SimulatorState& state_;
  bool playing_ = false;
  std::int64_t mask_ = 0;
  int second_ = 0;  // seconds since the playback's start
  std::vector<std::optional<ChannelFeed>> feeds_;  // by channel; none without a camera
};

}  // namespace dvrsim
