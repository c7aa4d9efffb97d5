/*
 * Converts mono 16-bit samples at the input rate into the output PCM format with libswresample;
 * Init builds the context, Reset builds a fresh one, and Convert appends the converted bytes to a
 * caller's vector.
 */
#include "audio/pcm_resampler.h"

#include <climits>

PcmResampler::PcmResampler(int inputRate, const PcmFormat& output) : inputRate_(inputRate), output_(output) {
  Init();
}

bool PcmResampler::Init() {
  // The old context goes first, so a failed Init leaves none and Convert then appends nothing.
  context_.reset();
  AVChannelLayout in = AV_CHANNEL_LAYOUT_MONO;
  AVChannelLayout out{};
  av_channel_layout_default(&out, output_.channels);
  SwrContext* swr = nullptr;
  const int set = swr_alloc_set_opts2(&swr, &out, output_.sampleFormat, output_.sampleRate, &in,
                                      AV_SAMPLE_FMT_S16, inputRate_, 0, nullptr);
  av_channel_layout_uninit(&out);
  ffmpeg::SwrContextPtr context(swr);
  if (set < 0 || !context || swr_init(context.get()) < 0) return false;
  context_ = std::move(context);
  return true;
}

void PcmResampler::Reset() { Init(); }

void PcmResampler::Convert(const std::int16_t* samples, std::size_t count, std::vector<std::uint8_t>& out) {
  // The cap keeps int(count) from overflowing.
  if (!context_ || !samples || count == 0 || count > std::size_t(INT_MAX / 8)) return;
  const int room = swr_get_out_samples(context_.get(), int(count));
  if (room <= 0) return;
  const std::size_t before = out.size();
  // Room is made for the most frames the resampler may give, then cut back to those it made; a
  // failed conversion leaves out as it was.
  out.resize(before + std::size_t(room) * std::size_t(output_.BytesPerFrame()));
  std::uint8_t* dst = out.data() + before;
  const auto* src = reinterpret_cast<const std::uint8_t*>(samples);
  const int made = swr_convert(context_.get(), &dst, room, &src, int(count));
  out.resize(before + std::size_t(made > 0 ? made : 0) * std::size_t(output_.BytesPerFrame()));
}
