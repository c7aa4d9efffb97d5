/*
 * Turns camera frames into paced streams of live packets. Start builds one running channel for
 * each chosen channel that has a stream, with a period of one second divided by its frame rate and
 * a first due time of now. NextDue tells the session how long it may sleep. TakeDue hands back
 * every frame whose time has come, each already cut into packets by SplitIntoLivePackets. Stop
 * empties the channel list, after which Running reports false and nothing more is due.
 */
#include "live_streamer.h"

#include <algorithm>

#include "dvr_frames.h"

namespace dvrsim {
namespace {

// A channel that fell this far behind (a slow reader) starts afresh from now
// instead of sending a burst of stale frames.
constexpr auto kMaxLag = std::chrono::seconds(1);

}  // namespace

std::vector<std::uint8_t> SplitIntoLivePackets(std::span<const std::uint8_t> frame, std::size_t packetSize) {
  // Frame bytes per packet: with the 8-byte header and a packetSize of 1024, room is 1016.
  const std::size_t room = packetSize - dvrproto::kLiveHeaderSize;
  std::vector<std::uint8_t> packets;
  // Reserves the frame plus one header per packet, rounding the count up: a 2500-byte frame with
  // room 1016 reserves 3 headers.
  packets.reserve(frame.size() + (frame.size() / room + 1) * dvrproto::kLiveHeaderSize);
  // An empty frame yields no packets at all.
  while (!frame.empty()) {
    const std::size_t part = std::min(room, frame.size());
    // The header announces the packet's whole length, header included: 1024 for a full packet, 476
    // for the last of the 2500-byte example.
    const auto header = dvrproto::EncodeLiveHeader(std::uint16_t(part + dvrproto::kLiveHeaderSize));
    packets.insert(packets.end(), header.begin(), header.end());
    packets.insert(packets.end(), frame.begin(), frame.begin() + std::ptrdiff_t(part));
    frame = frame.subspan(part);
  }
  return packets;
}

LiveStreamer::LiveStreamer(const SimulatorState& state) : state_(state) {}

int LiveStreamer::Start(std::int64_t channelMask, Clock::time_point now) {
  feeds_.clear();
  const auto& channels = state_.Channels();
  for (int channel = 0; channel < int(channels.size()); ++channel) {
    const auto stream = state_.Stream(channel);
    // A channel is skipped when its mask bit is clear or it has no stream; mask bits past the
    // DVR's channel count are never read.
    if (!((channelMask >> channel) & 1) || !stream) continue;
    ChannelFeed feed(channel, channels[std::size_t(channel)], stream);
    // The period is one second divided by the frame rate in clock ticks, so 25 frames per second
    // gives 40 ms.
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / feed.FramesPerSecond();
    // Every channel starts due at once, so the first TakeDue sends one frame of each.
    feeds_.push_back({std::move(feed), period, now});
  }
  return int(feeds_.size());
}

void LiveStreamer::Stop() { feeds_.clear(); }

std::optional<Clock::time_point> LiveStreamer::NextDue() const {
  if (feeds_.empty()) return std::nullopt;
  // Unpaced, the earliest time point is returned, so the session never sleeps while a stream runs.
  if (!state_.Config().livePacing) return Clock::time_point{};  // always due
  return std::min_element(feeds_.begin(), feeds_.end(), [](auto& a, auto& b) { return a.due < b.due; })->due;
}

std::vector<std::vector<std::uint8_t>> LiveStreamer::TakeDue(Clock::time_point now) {
  std::vector<std::vector<std::uint8_t>> frames;
  if (!state_.Config().livePacing) {
    // Unpaced: one frame of every channel per call, so commands are still read between rounds.
    for (auto& running : feeds_)
      frames.push_back(SplitIntoLivePackets(running.feed.NextFrame().bytes, state_.Config().livePacketSize));
    return frames;
  }
  for (;;) {
    // Always takes the channel due soonest, so frames of different channels leave in due-time
    // order.
    auto next = std::min_element(feeds_.begin(), feeds_.end(), [](auto& a, auto& b) { return a.due < b.due; });
    if (next == feeds_.end() || next->due > now) break;
    const DvrFrame frame = next->feed.NextFrame();
    frames.push_back(SplitIntoLivePackets(frame.bytes, state_.Config().livePacketSize));
    // Advancing from the old due time rather than from now keeps the average rate when a call
    // comes a little late.
    next->due += next->period;
    // With a 40 ms period and the session 3 s behind, one frame goes out, then the due jumps to
    // now plus 40 ms and the rest of the backlog is skipped.
    if (now - next->due > kMaxLag) next->due = now + next->period;
  }
  return frames;
}

}  // namespace dvrsim
