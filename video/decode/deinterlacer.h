#pragma once
// Bottom-field deinterlacing of decoded pictures: even lines are kept, each odd
// line is rebuilt from its neighbours with the vertical filter
// (-1, 4, 2, 4, -1) / 8 centred on it. This is the filter the DVR pictures have
// always been shown with; it softens the comb of interlaced D1 fields.
#include "decode/ffmpeg_handles.h"

class Deinterlacer {
 public:
  Deinterlacer();

  // True for the planar 8-bit formats the filter works on (any picture size).
  static bool Accepts(AVPixelFormat format);

  // Filters src into a buffer owned by this object (reused while the size and
  // format stay the same). Null when the format is not accepted or memory
  // runs out: the caller shows the picture unfiltered then.
  const AVFrame* Deinterlace(const AVFrame& src);

 private:
  bool PrepareOutput(const AVFrame& src);

  ffmpeg::FramePtr out_;
};

// Filters one plane (width x height bytes). Exposed for tests.
void DeinterlacePlane(std::uint8_t* dst, int dstStride, const std::uint8_t* src, int srcStride,
                      int width, int height);
