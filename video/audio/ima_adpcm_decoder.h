#pragma once
// The DVRs' sound: IMA ADPCM as in WAV files, mono, 7899 samples per second,
// in 16-byte blocks of 25 samples each (a 4-byte block header with the first
// sample, then 24 samples in 4-bit codes). Decoded with libavcodec.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "decode/ffmpeg_handles.h"

class ImaAdpcmDecoder {
 public:
  static constexpr int kSampleRate = 7899;
  static constexpr int kBlockBytes = 16;
  static constexpr int kSamplesPerBlock = 25;

  ImaAdpcmDecoder();
  bool IsOpen() const { return context_ != nullptr; }

  // Appends the 16-bit samples of every whole block of data to out and returns
  // how many were appended. A block the decoder refuses loses its samples; a
  // trailing partial block is ignored.
  std::size_t Decode(const std::uint8_t* data, std::size_t size, std::vector<std::int16_t>& out);

 private:
  // Decodes a run of whole blocks; returns how many blocks it used up (all of
  // them, or up to and including one the decoder refused).
  std::size_t DecodeBlocks(const std::uint8_t* blocks, std::size_t count, std::vector<std::int16_t>& out);
  bool LoadPacket(const std::uint8_t* bytes, std::size_t size);

  ffmpeg::CodecContextPtr context_;
  ffmpeg::PacketPtr packet_;
  ffmpeg::FramePtr frame_;
};
