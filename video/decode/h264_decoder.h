#pragma once
// The H.264 decoder of one video window. It is set up once from the program's
// sample stream and kept for the window's life: H.264 pictures refer to earlier
// ones, so the decoder must see every frame and must never be rebuilt mid-stream.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "decode/ffmpeg_handles.h"

class H264Decoder {
 public:
  enum class Result {
    kPicture,    // a picture came out of this access unit
    kNoPicture,  // accepted, no picture yet (e.g. parameter sets only)
    kRejected,   // the decoder refused the data
  };

  H264Decoder();

  // Sets the decoder up from the codec parameters of the sample stream's first
  // video stream (raw H.264, no format probing). False when the file can't be
  // opened, has no video stream or no decoder opens; IsOpen() stays false then.
  bool Open(const std::filesystem::path& sampleStream);
  bool IsOpen() const { return context_ != nullptr; }

  // Decodes one access unit (Annex-B bytes). Low-delay mode: a picture comes out
  // of the unit that completes it, unless the stream reorders its frames (B
  // frames): then a picture comes out only once the units that its stream
  // says may go before it have come. `tag` (the frame's arrival) goes with
  // the unit's picture through that reordering.
  Result Decode(const std::uint8_t* data, std::size_t size, std::int64_t tag = 0);

  // The latest picture; valid until the next Decode.
  const AVFrame& Picture() const { return *picture_; }
  // The tag of the unit the latest picture was made from (0 without one).
  std::int64_t PictureTag() const;
  bool HasPicture() const { return picture_->data[0] != nullptr; }

  const AVCodecContext* Context() const { return context_.get(); }

 private:
  bool CopyIntoPacket(const std::uint8_t* data, std::size_t size);

  ffmpeg::CodecContextPtr context_;
  ffmpeg::PacketPtr packet_;
  ffmpeg::FramePtr picture_;
  ffmpeg::FramePtr received_;
};
