#pragma once
// Converts the decoded 7899 Hz mono sound to the sound device's format.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/pcm_format.h"
#include "decode/ffmpeg_handles.h"

class PcmResampler {
 public:
  PcmResampler(int inputRate, const PcmFormat& output);
  bool IsReady() const { return context_ != nullptr; }

  // Appends the converted bytes of count mono samples to out.
  void Convert(const std::int16_t* samples, std::size_t count, std::vector<std::uint8_t>& out);

  // Forgets the samples held back for filtering (after a stop).
  void Reset();

 private:
  bool Init();

  const int inputRate_;
  const PcmFormat output_;
  ffmpeg::SwrContextPtr context_;
};
