/*
 * Answers search-connection commands from the shared simulator state. Hour and minute queries get
 * availability maps. A playback start records the channel mask, resets the second counter and
 * creates a fresh feed for each channel with a stream. Each block request then draws up to a
 * second's frames from that channel's feed, and each next-second request advances the counter. The
 * channel table is sent at the start and after every next-second step.
 */
#include "playback_server.h"

#include "dvr_frames.h"
#include "dvr_replies.h"

namespace dvrsim {

PlaybackServer::PlaybackServer(const SimulatorState& state) : state_(state) {}

std::vector<Bytes> PlaybackServer::Handle(const ReceivedCommand& command) {
  const auto& n = command.numbers;
  switch (command.type) {
    case CommandType::SearchHours: {
      const SearchAnswers answers = state_.Answers();
      return {Reply(kResultReply, kCodeQueryReply, HourQueryPayload(answers.hourMap, answers.dayMask))};
    }
    case CommandType::SearchMinutes:
      return {Reply(kResultReply, kCodeQueryReply, MinuteQueryPayload(state_.Answers().minuteMap))};
    case CommandType::PlaybackStart:
      playing_ = true;
      mask_ = n[0];
      second_ = 0;
      feeds_.clear();
      for (int channel = 0; channel < int(state_.Channels().size()); ++channel) {
        // A slot is pushed for every channel so feeds_ stays indexed by channel number, left empty
        // where there is no stream.
        feeds_.emplace_back();
        if (const auto stream = state_.Stream(channel))
          feeds_.back().emplace(channel, state_.Channels()[std::size_t(channel)], stream);
      }
      return {ChannelTable()};
    case CommandType::PlaybackBlock:
      // An out-of-range channel gets no reply at all.
      if (n[0] < 0 || n[0] >= dvrproto::kMaxChannels) return {};  // no reply code exists for it
      return {Block(n[0])};
    case CommandType::PlaybackNext:
      // Outside playback, a next-second request gets no reply and leaves the counter alone.
      if (!playing_) return {};
      ++second_;
      return {ChannelTable()};
    case CommandType::PlaybackStop:
      playing_ = false;
      return {};
    default:
      return {};
  }
}

Bytes PlaybackServer::ChannelTable() const {
  return Reply(kResultReply, dvrproto::kCodeChannelTable, ChannelTablePayload(state_.Channels()));
}

bool PlaybackServer::HasData(int channel) const {
  // Data needs playback running, a feed for the channel, its mask bit set, and seconds left: with
  // playbackSeconds 3, seconds 0, 1 and 2 carry frames.
  if (!playing_ || channel >= int(feeds_.size()) || !feeds_[std::size_t(channel)]) return false;
  return ((mask_ >> channel) & 1) && second_ < state_.Channels()[std::size_t(channel)].playbackSeconds;
}

Bytes PlaybackServer::Block(std::int64_t channel) {
  const auto code = std::int32_t(dvrproto::kCodeFirstBlock + channel);
  // A channel without data still gets a reply under its own block code, with an empty payload.
  if (!HasData(int(channel))) return Reply(kResultReply, code, {});
  const ChannelSetup& setup = state_.Channels()[std::size_t(channel)];
  // An unknown rate code yields one frame per block.
  const int frames = dvrproto::FramesPerBlock(setup.rateCode, setup.pal).value_or(1);
  ChannelFeed& feed = *feeds_[std::size_t(channel)];
  Bytes payload;
  // A reply may not announce more than kMaxReplyPayload; frames that do not
  // fit start the next block instead.
  for (int i = 0; i < frames && payload.size() + feed.NextFrameBytes() <= dvrproto::kMaxReplyPayload; ++i) {
    const DvrFrame frame = feed.NextFrame();
    payload.insert(payload.end(), frame.bytes.begin(), frame.bytes.end());
  }
  return Reply(kResultReply, code, payload);
}

}  // namespace dvrsim
