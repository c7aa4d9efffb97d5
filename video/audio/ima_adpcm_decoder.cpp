#include "audio/ima_adpcm_decoder.h"

#include <algorithm>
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
  // Packets carry many blocks on purpose (block_align splits them); the
  // decoder's warning about several frames in one packet is only noise.
  context->log_level_offset = AV_LOG_VERBOSE - AV_LOG_WARNING;
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return;
  context_ = std::move(context);
}

std::size_t ImaAdpcmDecoder::Decode(const std::uint8_t* data, std::size_t size,
                                    std::vector<std::int16_t>& out) {
  if (!context_ || !data) return 0;
  const std::size_t before = out.size();
  const std::size_t blocks = size / kBlockBytes;  // a trailing partial block is ignored
  for (std::size_t next = 0; next < blocks;)
    next += DecodeBlocks(data + next * kBlockBytes, blocks - next, out);
  return out.size() - before;
}

std::size_t ImaAdpcmDecoder::DecodeBlocks(const std::uint8_t* blocks, std::size_t count,
                                          std::vector<std::int16_t>& out) {
  if (!LoadPacket(blocks, count * kBlockBytes)) return count;
  // The whole run goes in at once; block_align makes the decoder give one
  // frame per block.
  std::size_t decoded = 0;
  int result = avcodec_send_packet(context_.get(), packet_.get());
  while (result >= 0) {
    result = avcodec_receive_frame(context_.get(), frame_.get());
    if (result < 0) break;
    const auto format = AVSampleFormat(frame_->format);
    if (format == AV_SAMPLE_FMT_S16P || format == AV_SAMPLE_FMT_S16) {
      const auto* samples = reinterpret_cast<const std::int16_t*>(frame_->data[0]);
      out.insert(out.end(), samples, samples + frame_->nb_samples);
    }
    av_frame_unref(frame_.get());
    ++decoded;
  }
  if (result == AVERROR(EAGAIN)) return count;
  // The decoder refused the block after the last one it gave, and drops the
  // rest of the run with it: the caller goes on behind the refused block, so
  // a damaged block costs only its own samples.
  avcodec_flush_buffers(context_.get());
  return std::min(decoded + 1, count);
}

bool ImaAdpcmDecoder::LoadPacket(const std::uint8_t* bytes, std::size_t size) {
  // The packet's buffer is reused while the decoder holds no reference to it
  // and it is large enough; a larger one replaces it.
  AVBufferRef* buffer = packet_->buf;
  const bool reusable = buffer && av_buffer_is_writable(buffer) &&
                        std::size_t(buffer->size) >= size + AV_INPUT_BUFFER_PADDING_SIZE;
  if (!reusable) {
    av_packet_unref(packet_.get());
    if (av_new_packet(packet_.get(), int(size)) < 0) return false;
  }
  packet_->data = packet_->buf->data;
  packet_->size = int(size);
  std::memcpy(packet_->data, bytes, size);
  std::memset(packet_->data + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
  return true;
}
