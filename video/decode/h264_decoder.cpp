#include "decode/h264_decoder.h"

#include <cstring>

H264Decoder::H264Decoder()
    : packet_(ffmpeg::MakePacket()), picture_(ffmpeg::MakeFrame()), received_(ffmpeg::MakeFrame()) {}

bool H264Decoder::Open(const std::filesystem::path& sampleStream) {
  context_.reset();
  const AVInputFormat* rawH264 = av_find_input_format("h264");
  if (!rawH264) return false;

  AVFormatContext* opened = nullptr;
  if (avformat_open_input(&opened, sampleStream.c_str(), rawH264, nullptr) < 0) return false;
  ffmpeg::FormatContextPtr format(opened);

  const AVStream* video = nullptr;
  for (unsigned i = 0; i < format->nb_streams && !video; ++i) {
    if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) video = format->streams[i];
  }
  if (!video) return false;

  const AVCodec* codec = avcodec_find_decoder(video->codecpar->codec_id);
  if (!codec) return false;
  ffmpeg::CodecContextPtr context(avcodec_alloc_context3(codec));
  if (!context || avcodec_parameters_to_context(context.get(), video->codecpar) < 0) return false;
  // One access unit in, its picture out at once: no reordering delay and no
  // frame threads (each of which would hold a picture back).
  context->flags |= AV_CODEC_FLAG_LOW_DELAY;
  context->thread_count = 1;
  context->thread_type = 0;
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return false;
  context_ = std::move(context);
  return true;
}

bool H264Decoder::CopyIntoPacket(const std::uint8_t* data, std::size_t size) {
  // A reference-counted copy with the zeroed tail padding the bitstream reader
  // needs; the caller's buffer has none. The buffer is kept from frame to
  // frame once the decoder has let go of it, so a frame costs no allocation.
  AVBufferRef* kept = packet_->buf;
  if (kept && av_buffer_is_writable(kept) && std::size_t(kept->size) >= size + AV_INPUT_BUFFER_PADDING_SIZE) {
    packet_->data = kept->data;
    packet_->size = int(size);
  } else {
    av_packet_unref(packet_.get());
    if (av_new_packet(packet_.get(), int(size)) < 0) return false;
  }
  std::memcpy(packet_->data, data, size);
  std::memset(packet_->data + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
  return true;
}

H264Decoder::Result H264Decoder::Decode(const std::uint8_t* data, std::size_t size, std::int64_t tag) {
  if (!context_ || !data || size == 0 || size > std::size_t(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE)) {
    return Result::kRejected;
  }
  if (!CopyIntoPacket(data, size)) return Result::kRejected;
  // The decoder hands a packet's timestamp to the picture made from it,
  // through any reordering.
  packet_->pts = tag;

  if (avcodec_send_packet(context_.get(), packet_.get()) < 0) return Result::kRejected;

  bool gotPicture = false;
  while (avcodec_receive_frame(context_.get(), received_.get()) == 0) {
    av_frame_unref(picture_.get());
    av_frame_move_ref(picture_.get(), received_.get());
    gotPicture = true;
  }
  return gotPicture ? Result::kPicture : Result::kNoPicture;
}

std::int64_t H264Decoder::PictureTag() const {
  return picture_->data[0] && picture_->pts != AV_NOPTS_VALUE ? picture_->pts : 0;
}
