// The bottom-field deinterlacer: its filter values, its edges, and pictures of
// any size and of formats it can't take.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "decode/deinterlacer.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

// One column per case: source lines in, filtered lines out.
struct ColumnCase {
  std::vector<int> in, out;
};

TEST(Deinterlace, ColumnsFollowTheFilter) {
  // Even lines are kept; odd line y = (-L[y-2] + 4 L[y-1] + 2 L[y] + 4 L[y+1] - L[y+2] + 4) >> 3,
  // clipped to 0..255, with the first or last line standing in beyond the edges.
  const std::vector<ColumnCase> cases = {
      {{0, 80, 160, 240}, {0, 70, 160, 220}},
      {{0, 0, 0, 255}, {0, 0, 0, 159}},          // line 1: -251 >> 3 clips to 0
      {{255, 255, 255, 0}, {255, 255, 255, 96}},  // line 1: 2299 >> 3 clips to 255
      {{10, 20, 30, 40, 50}, {10, 19, 30, 41, 50}},  // odd height: the last line is kept
      {{100, 0}, {100, 38}},
      {{7}, {7}},
  };
  for (const ColumnCase& c : cases) {
    const int h = int(c.in.size());
    const int w = 3;
    std::vector<std::uint8_t> src(std::size_t(w * h)), dst(std::size_t(w * h), 0xEE);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) src[std::size_t(y * w + x)] = std::uint8_t(c.in[std::size_t(y)]);
    DeinterlacePlane(dst.data(), w, src.data(), w, w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) EXPECT_EQ(int(dst[std::size_t(y * w + x)]), c.out[std::size_t(y)]) << "line " << y;
  }
}

ffmpeg::FramePtr MakePicture(AVPixelFormat format, int w, int h) {
  ffmpeg::FramePtr f = ffmpeg::MakeFrame();
  f->format = format;
  f->width = w;
  f->height = h;
  if (av_frame_get_buffer(f.get(), 0) < 0) return nullptr;
  for (int i = 0; i < 4 && f->data[i]; ++i) {
    const int rows = (i == 1 || i == 2) ? AV_CEIL_RSHIFT(h, av_pix_fmt_desc_get(format)->log2_chroma_h) : h;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < f->linesize[i]; ++x) f->data[i][y * f->linesize[i] + x] = std::uint8_t(x * 7 + y * 13 + i);
  }
  return f;
}

TEST(Deinterlace, AnySizeKeepsItsSizeAndEvenLines) {
  Deinterlacer deinterlacer;
  const std::vector<std::pair<int, int>> sizes = {{1, 1}, {2, 3}, {7, 5}, {33, 17}, {720, 576}, {352, 240}, {3, 1}};
  for (AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV422P, AV_PIX_FMT_GRAY8}) {
    for (auto [w, h] : sizes) {
      auto src = MakePicture(format, w, h);
      ASSERT_TRUE(src);
      const AVFrame* out = deinterlacer.Deinterlace(*src);
      ASSERT_NE(out, nullptr) << w << "x" << h;
      EXPECT_EQ(out->width, w);
      EXPECT_EQ(out->height, h);
      EXPECT_EQ(out->format, format);
      for (int y = 0; y < h; y += 2)
        EXPECT_EQ(0, std::memcmp(out->data[0] + y * out->linesize[0], src->data[0] + y * src->linesize[0], std::size_t(w)));
    }
  }
}

TEST(Deinterlace, FormatsItCannotTakeAreLeftAlone) {
  Deinterlacer deinterlacer;
  for (AVPixelFormat format : {AV_PIX_FMT_NV12, AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_RGB24, AV_PIX_FMT_BGRA}) {
    auto src = MakePicture(format, 16, 16);
    ASSERT_TRUE(src);
    EXPECT_EQ(deinterlacer.Deinterlace(*src), nullptr) << av_get_pix_fmt_name(format);
  }
}

}  // namespace
