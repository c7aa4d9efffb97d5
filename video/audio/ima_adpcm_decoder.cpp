#include "audio/ima_adpcm_decoder.h"

#include <cstring>

ImaAdpcmDecoder::ImaAdpcmDecoder() : packet_(ffmpeg::MakePacket()), frame_(ffmpeg::MakeFrame()) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_IMA_WAV);
  if (!codec || !packet_ || !frame_) return;
  ffmpeg::CodecContextPtr context(avcodec_alloc_context3(codec));
  if (!context) return;
  context->sample_rate = kSampleRate;
  av_channel_layout_default(&context->ch_layout, 1);
  context->bits_per_coded_sample = 4;
  context->block_align = kBlockBytes;
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return;
  context_ = std::move(context);
}

std::size_t ImaAdpcmDecoder::Decode(const std::uint8_t* data, std::size_t size,
                                    std::vector<std::int16_t>& out) {
  if (!context_ || !data) return 0;
  const std::size_t before = out.size();
  // One block at a time, so a damaged block costs only its own samples.
  for (std::size_t at = 0; at + kBlockBytes <= size; at += kBlockBytes) DecodeBlock(data + at, out);
  return out.size() - before;
}

void ImaAdpcmDecoder::DecodeBlock(const std::uint8_t* block, std::vector<std::int16_t>& out) {
  av_packet_unref(packet_.get());
  if (av_new_packet(packet_.get(), kBlockBytes) < 0) return;
  std::memcpy(packet_->data, block, kBlockBytes);
  if (avcodec_send_packet(context_.get(), packet_.get()) < 0) return;
  while (avcodec_receive_frame(context_.get(), frame_.get()) == 0) {
    const auto format = AVSampleFormat(frame_->format);
    if (format == AV_SAMPLE_FMT_S16P || format == AV_SAMPLE_FMT_S16) {
      const auto* samples = reinterpret_cast<const std::int16_t*>(frame_->data[0]);
      out.insert(out.end(), samples, samples + frame_->nb_samples);
    }
    av_frame_unref(frame_.get());
  }
}
