#include "decode/deinterlacer.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

// One rebuilt line: lines y-2 .. y+2 around the odd line y, at the picture
// edges the nearest existing line stands in.
// Left out of ThreadSanitizer's instrumentation: it only reads the decoder's
// finished picture and writes this object's own buffer, both the play
// thread's alone. Instrumented (a check on every byte read) it was three
// quarters of that build's play thread's work, so on a crowded machine the
// thread fell behind the pictures and the file sound it paces.
__attribute__((no_sanitize("thread"))) void FilterLine(std::uint8_t* dst, const std::uint8_t* m2,
                                                       const std::uint8_t* m1, const std::uint8_t* c,
                                                       const std::uint8_t* p1, const std::uint8_t* p2, int width) {
  for (int x = 0; x < width; ++x) {
    const int sum = -m2[x] + 4 * m1[x] + 2 * c[x] + 4 * p1[x] - p2[x];
    const int value = (sum + 4) >> 3;
    // Not std::clamp: an unoptimised build calls it for every byte, instrumented.
    dst[x] = std::uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
  }
}

}  // namespace

void DeinterlacePlane(std::uint8_t* dst, int dstStride, const std::uint8_t* src, int srcStride,
                      int width, int height) {
  auto line = [&](int y) { return src + std::ptrdiff_t(std::clamp(y, 0, height - 1)) * srcStride; };
  for (int y = 0; y < height; ++y) {
    std::uint8_t* out = dst + std::ptrdiff_t(y) * dstStride;
    if (y % 2 == 0) {
      std::memcpy(out, line(y), std::size_t(width));
    } else {
      FilterLine(out, line(y - 2), line(y - 1), line(y), line(y + 1), line(y + 2), width);
    }
  }
}

Deinterlacer::Deinterlacer() : out_(ffmpeg::MakeFrame()) {}

bool Deinterlacer::Accepts(AVPixelFormat format) {
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
  if (!desc) return false;
  if (desc->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM)) {
    return false;
  }
  if (!(desc->flags & AV_PIX_FMT_FLAG_PLANAR) && desc->nb_components > 1) return false;
  for (int i = 0; i < desc->nb_components; ++i) {
    const AVComponentDescriptor& c = desc->comp[i];
    if (c.depth != 8 || c.step != 1 || c.shift != 0 || c.offset != 0) return false;
  }
  return true;
}

bool Deinterlacer::PrepareOutput(const AVFrame& src) {
  if (out_->data[0] && out_->width == src.width && out_->height == src.height &&
      out_->format == src.format) {
    return true;
  }
  av_frame_unref(out_.get());
  out_->width = src.width;
  out_->height = src.height;
  out_->format = src.format;
  return av_frame_get_buffer(out_.get(), 0) == 0;
}

const AVFrame* Deinterlacer::Deinterlace(const AVFrame& src) {
  const auto format = AVPixelFormat(src.format);
  if (src.width <= 0 || src.height <= 0 || !Accepts(format) || !PrepareOutput(src)) return nullptr;
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
  const int planes = av_pix_fmt_count_planes(format);
  for (int i = 0; i < planes; ++i) {
    const bool chroma = (i == 1 || i == 2);
    const int w = chroma ? AV_CEIL_RSHIFT(src.width, desc->log2_chroma_w) : src.width;
    const int h = chroma ? AV_CEIL_RSHIFT(src.height, desc->log2_chroma_h) : src.height;
    DeinterlacePlane(out_->data[i], out_->linesize[i], src.data[i], src.linesize[i], w, h);
  }
  return out_.get();
}
