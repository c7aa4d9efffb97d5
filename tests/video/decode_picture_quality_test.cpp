// The picture a window shows, measured against a high-quality scale of the
// same decoded frame (Lanczos, exact rounding, full chroma) by PSNR. Cheaper
// routes to the screen must stay within half a decibel of the bicubic route
// the windows have always taken: one field when the picture shrinks to half
// its height or less (else the deinterlaced picture), scaled bicubic in YUV,
// then converted to RGB, at an even size: at an odd one the library's
// converter leaves its fast path for full chroma interpolation at five to ten
// times the cost, which no window can afford.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdio>

#include "decode/deinterlacer.h"
#include "decode/ffmpeg_handles.h"
#include "decode/picture_overlay.h"
#include "decode/video_renderer.h"
#include "decode_stream_fixture.h"

namespace {

// The picture scaled to size in RGB32 in one swscale pass.
QImage Scaled(const AVFrame& picture, QSize size, int flags) {
  ffmpeg::SwsContextPtr scaler(sws_getContext(picture.width, picture.height, AVPixelFormat(picture.format),
                                              size.width(), size.height(), AV_PIX_FMT_RGB32, flags, nullptr,
                                              nullptr, nullptr));
  QImage image(size, QImage::Format_RGB32);
  if (!scaler) return {};
  std::uint8_t* const planes[4] = {image.bits(), nullptr, nullptr, nullptr};
  const int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
  sws_scale(scaler.get(), picture.data, picture.linesize, 0, picture.height, planes, strides);
  return image;
}

// The bicubic route, as a reference the window's own route is held to.
QImage BicubicRoute(const AVFrame& picture, const AVFrame& deinterlaced, QSize size) {
  AVFrame source = deinterlaced;
  if (size.height() * 2 <= picture.height) {
    source = picture;  // the top field: every other line
    for (int& stride : source.linesize) stride *= 2;
    source.height = (picture.height + 1) / 2;
  }
  const QSize even(size.width() + size.width() % 2, size.height() + size.height() % 2);
  ffmpeg::FramePtr scaled = ffmpeg::MakeFrame();
  scaled->width = even.width();
  scaled->height = even.height();
  scaled->format = source.format;
  if (av_frame_get_buffer(scaled.get(), 0) < 0) return {};
  ffmpeg::SwsContextPtr scaler(sws_getContext(source.width, source.height, AVPixelFormat(source.format),
                                              size.width(), size.height(), AVPixelFormat(source.format),
                                              SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!scaler) return {};
  sws_scale(scaler.get(), source.data, source.linesize, 0, source.height, scaled->data, scaled->linesize);
  return Scaled(*scaled, even, SWS_BICUBIC).copy(QRect(QPoint(0, 0), size));
}

// Sum of squared differences over the RGB channels of picture (at its origin)
// and of the shown image's area at offset.
double SquaredError(const QImage& picture, const QImage& shown, QPoint offset) {
  double sum = 0;
  for (int y = 0; y < picture.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(shown.constScanLine(y + offset.y())) + offset.x();
    for (int x = 0; x < picture.width(); ++x) {
      const int dr = qRed(a[x]) - qRed(b[x]), dg = qGreen(a[x]) - qGreen(b[x]), db = qBlue(a[x]) - qBlue(b[x]);
      sum += dr * dr + dg * dg + db * db;
    }
  }
  return sum;
}

double Psnr(double squaredError, double samples) {
  const double mse = squaredError / samples;
  return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

struct QualityCase {
  const char* stream;
  QSize client;  // a 4x4, 2x2 or 1x1 cell of a 1280 x 960 grid (odd when the grid's lines take a pixel), or a window near the picture's size
};

class ShownPictureQuality : public ::testing::TestWithParam<QualityCase> {};

TEST_P(ShownPictureQuality, WithinHalfADecibelOfTheBicubicRoute) {
  const QualityCase& c = GetParam();
  const auto units = ReadAccessUnits(FixtureStreamPath(c.stream));
  ASSERT_GE(units.size(), 30u);
  VideoRenderer renderer(std::filesystem::path(KARV_PROGRAM_DIR) / "Data-nocam.264");
  renderer.SetClientSize(c.client);  // no overlays: file mode, no group
  const QSize area = c.client - QSize(2 * kPictureBorder, 2 * kPictureBorder);
  const QPoint origin(kPictureBorder, kPictureBorder);

  Deinterlacer deinterlacer;
  double shownError = 0, bicubicError = 0, samples = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    // Every picture is decoded (the next ones refer to it); every seventh is measured.
    const auto record = VideoRecordBytes(units[i]);
    ASSERT_EQ(renderer.DecordingData(record.data(), int(record.size())), RenderResult::kShown);
    if (i % 7 != 0) continue;
    const AVFrame* filtered = deinterlacer.Deinterlace(renderer.Decoder().Picture());
    ASSERT_NE(filtered, nullptr);
    const QImage reference =
        Scaled(*filtered, area, SWS_LANCZOS | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP);
    const QImage bicubic = BicubicRoute(renderer.Decoder().Picture(), *filtered, area);
    ASSERT_EQ(bicubic.size(), area);
    const QImage shown = renderer.ShownImage();
    ASSERT_EQ(shown.size(), c.client);
    shownError += SquaredError(reference, shown, origin);
    bicubicError += SquaredError(reference, bicubic, {});
    samples += 3.0 * area.width() * area.height();
  }
  const double shownDb = Psnr(shownError, samples), bicubicDb = Psnr(bicubicError, samples);
  std::printf("shown %.2f dB, bicubic %.2f dB\n", shownDb, bicubicDb);
  EXPECT_GE(shownDb, bicubicDb - 0.5) << "shown " << shownDb << " dB, bicubic " << bicubicDb << " dB";
}

INSTANTIATE_TEST_SUITE_P(CellSizes, ShownPictureQuality,
                         ::testing::Values(QualityCase{"d1_ntsc.264", {320, 240}},
                                           QualityCase{"d1_ntsc.264", {640, 480}},
                                           QualityCase{"d1_ntsc.264", {1280, 960}},
                                           QualityCase{"d1_ntsc.264", {319, 239}},
                                           QualityCase{"d1_ntsc.264", {1279, 959}},
                                           QualityCase{"d1_pal.264", {320, 240}},
                                           QualityCase{"d1_pal.264", {726, 582}},
                                           QualityCase{"cif_ntsc.264", {320, 240}},
                                           QualityCase{"cif_ntsc.264", {1280, 960}}),
                         [](const auto& info) {
                           const QualityCase& c = info.param;
                           std::string name = c.stream;
                           name = name.substr(0, name.find('.'));
                           return name + "_" + std::to_string(c.client.width()) + "x" +
                                  std::to_string(c.client.height());
                         });

}  // namespace
