/*
 * Produces one channel's DVR frames by cycling through its access units forever. Audio is owed at
 * the sample rate for every frame sent, and a frame carries one 1 KiB ADPCM chunk whenever a full
 * chunk is owed. Each channel has its own tone, with higher marker and burst tones, and setup
 * callbacks report marked chunks and loop restarts. NextFrameBytes predicts the size of the frame
 * the next NextFrame call returns.
 */
#include "channel_feed.h"

#include <algorithm>
#include <cmath>

namespace dvrsim {
namespace {

// Audio travels in whole KiB (the descriptor counts it so): 64 blocks, 1600 samples.
constexpr std::size_t kAudioChunkBytes = 1024;
// The division runs first, so only whole blocks count.
constexpr double kAudioChunkSamples = double(kAudioChunkBytes / kAdpcmBlockBytes * kAdpcmBlockSamples);
constexpr std::uint8_t kKeyFrame = 0;
constexpr std::uint8_t kOtherFrame = 1;

// Clearing the low two bits after adding 3 rounds up: 5 becomes 8, and 8 stays 8.
std::size_t RoundUpTo4(std::size_t n) { return (n + 3) & ~std::size_t(3); }

std::uint32_t VideoBytes(const AccessUnit& unit) {
  return std::uint32_t(dvrproto::kFrameDescSize + RoundUpTo4(unit.bytes.size()));
}

}  // namespace

// Channel 0 sounds 440 Hz, with its mark at 880 and burst at 1320; channel 1 starts at 550.
ChannelFeed::ChannelFeed(int channel, const ChannelSetup& setup, std::shared_ptr<const AccessUnitList> units)
    : channel_(channel),
      setup_(setup),
      units_(std::move(units)),
      tone_(440.0 + 110.0 * channel),
      markTone_(2 * (440.0 + 110.0 * channel)),
      burstTone_(3 * (440.0 + 110.0 * channel)),
      // The first frame carries sound, so a listener hears it at once.
      audioOwed_(kAudioChunkSamples) {}

int ChannelFeed::FramesPerSecond() const {
  // value_or(1) stands in for an unknown rate code, so the division by this value never divides by
  // zero.
  return dvrproto::FramesPerBlock(setup_.rateCode, setup_.pal).value_or(1);
}

bool ChannelFeed::NextCarriesAudio() const { return setup_.audio && audioOwed_ >= kAudioChunkSamples; }

std::size_t ChannelFeed::NextFrameBytes() const {
  return VideoBytes((*units_)[next_]) + (NextCarriesAudio() ? kAudioChunkBytes : 0);
}

DvrFrame ChannelFeed::NextFrame() {
  const AccessUnit& unit = (*units_)[next_];
  // The modulo loops the stream; units_ must not be empty.
  next_ = (next_ + 1) % units_->size();

  std::vector<std::uint8_t> audio;
  bool marked = false;
  if (NextCarriesAudio()) {
    ++chunks_;
    marked = setup_.soundMarkEvery > 0 && chunks_ % setup_.soundMarkEvery == 0;
    audio = NextChunk(marked ? markTone_ : tone_);
    audioOwed_ -= kAudioChunkSamples;
  }
  // Each frame adds one frame's worth of samples. At 320 samples a frame, a chunk of 1600 goes out
  // every fifth frame.
  if (setup_.audio) audioOwed_ += double(kAudioSampleRate) / FramesPerSecond();

  DvrFrame frame;
  frame.desc.videoBytes = VideoBytes(unit);
  frame.desc.audioBytes = std::uint32_t(audio.size());
  frame.desc.channel = std::uint8_t(channel_);
  frame.desc.frameType = unit.key ? kKeyFrame : kOtherFrame;
  frame.desc.rateCode = std::uint8_t(setup_.rateCode);
  frame.desc.resolution = std::uint8_t(setup_.resolution);
  frame.desc.pal = setup_.pal;

  const auto desc = dvrproto::EncodeFrameDesc(frame.desc);
  frame.bytes.reserve(frame.desc.FrameBytes());
  frame.bytes.assign(desc.begin(), desc.end());
  frame.bytes.insert(frame.bytes.end(), unit.bytes.begin(), unit.bytes.end());
  frame.bytes.resize(frame.desc.videoBytes, 0);  // zero padding is trailing_zero_8bits to a decoder
  frame.bytes.insert(frame.bytes.end(), audio.begin(), audio.end());
  if (marked && setup_.soundMarked) setup_.soundMarked();
  // Compares addresses, so the callback fires on the frame built from the first unit: at start and
  // after each wrap.
  if (&unit == &units_->front() && setup_.loopStarted) setup_.loopStarted();
  return frame;
}

std::vector<std::uint8_t> ChannelFeed::NextChunk(AdpcmTone& tone) {
  if (!setup_.burstAtLoopStart) return tone.Next(kAudioChunkBytes);
  // Sample 0 is the first frame's moment; the KiB sent now ends at the
  // moment of the frame that carries it, so it began a KiB before.
  const double perFrame = double(kAudioSampleRate) / FramesPerSecond();
  const double loopSamples = perFrame * double(units_->size());
  const double burstSamples = kAudioSampleRate / 10.0;
  // chunks_ was already incremented in NextFrame. For the first chunk, start is -1600, so none of
  // its blocks pass at >= 0. The second chunk starts at sample 0, and its blocks inside the first
  // tenth of a second of the loop use the burst tone.
  const double start = double(chunks_ - 2) * kAudioChunkSamples;  // chunk chunks_ - 1, counted from 0
  std::vector<std::uint8_t> chunk;
  for (std::size_t b = 0; b < kAudioChunkBytes / kAdpcmBlockBytes; ++b) {
    const double at = start + double(b * kAdpcmBlockSamples);
    const double intoLoop = std::fmod(at, loopSamples);
    const bool burst = at >= 0 && intoLoop >= 0 && intoLoop < burstSamples;
    const std::vector<std::uint8_t> block = (burst ? burstTone_ : tone).Next(kAdpcmBlockBytes);
    chunk.insert(chunk.end(), block.begin(), block.end());
  }
  return chunk;
}

}  // namespace dvrsim
