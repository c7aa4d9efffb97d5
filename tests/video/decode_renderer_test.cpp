// The window's decode-and-draw path against FFmpeg's own decode of the same
// streams, and what it draws around and over the picture.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <thread>

#include "decode/picture_overlay.h"
#include "decode/video_renderer.h"
#include "decode_stream_fixture.h"

namespace {

std::filesystem::path SampleStream() { return std::filesystem::path(KARV_PROGRAM_DIR) / "Data-nocam.264"; }

RenderResult Feed(VideoRenderer& renderer, const AccessUnit& unit) {
  const auto bytes = VideoRecordBytes(unit);
  return renderer.DecordingData(bytes.data(), int(bytes.size()));
}

QColor Pixel(const QImage& image, int x, int y) { return image.pixelColor(x, y); }
QColor FromColorref(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

class DecodeFixtureStreams : public ::testing::TestWithParam<const char*> {};

TEST_P(DecodeFixtureStreams, EveryUnitGivesFfmpegsOwnPictureAtOnce) {
  const auto units = ReadAccessUnits(FixtureStreamPath(GetParam()));
  ASSERT_FALSE(units.empty());
  const auto reference = ReferenceDecodeHashes(units);
  ASSERT_EQ(reference.size(), units.size());

  VideoRenderer renderer(SampleStream());
  renderer.SetClientSize(QSize(326, 246));
  for (std::size_t i = 0; i < units.size(); ++i) {
    ASSERT_EQ(Feed(renderer, units[i]), RenderResult::kShown) << "unit " << i;
    EXPECT_EQ(PictureHash(renderer.Decoder().Picture()), reference[i]) << "picture " << i;
  }
  EXPECT_EQ(renderer.ShownImage().size(), QSize(326, 246));
}

INSTANTIATE_TEST_SUITE_P(Streams, DecodeFixtureStreams,
                         ::testing::Values("cif_ntsc.264", "cif_pal.264", "d1_ntsc.264", "d1_pal.264",
                                           "d1_big_keyframes.264"));

TEST(DecodeRenderer, ResizeKeepsTheDecoderAndItsReferences) {
  const auto units = ReadAccessUnits(FixtureStreamPath("d1_ntsc.264"));
  const auto reference = ReferenceDecodeHashes(units);
  ASSERT_GE(units.size(), 20u);

  VideoRenderer renderer(SampleStream());
  renderer.SetClientSize(QSize(712, 486));
  const QList<QSize> sizes = {{712, 486}, {100, 80}, {1287, 966}, {7, 7}, {359, 245}};
  const AVCodecContext* decoder = nullptr;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const QSize client = sizes[int(i / 4) % sizes.size()];
    renderer.SetClientSize(client);
    ASSERT_EQ(Feed(renderer, units[i]), RenderResult::kShown) << "unit " << i;
    if (!decoder) decoder = renderer.Decoder().Context();
    EXPECT_EQ(renderer.Decoder().Context(), decoder);
    // P pictures after the resize still match: the references were kept.
    EXPECT_EQ(PictureHash(renderer.Decoder().Picture()), reference[i]) << "picture " << i;
    EXPECT_EQ(renderer.ShownImage().size(), client);
  }
}

// The loader sets the decoder up while the play thread may already feed the
// first frame: one decoder, opened once, serves every picture.
TEST(DecodeRenderer, ADecoderSetUpAheadOnAnotherThreadServesTheFrames) {
  const auto units = ReadAccessUnits(FixtureStreamPath("cif_pal.264"));
  const auto reference = ReferenceDecodeHashes(units);
  ASSERT_GE(units.size(), 10u);

  VideoRenderer renderer(SampleStream());
  renderer.SetClientSize(QSize(326, 246));
  bool openedAhead = false;
  std::thread loader([&] { openedAhead = renderer.OpenDecoder(); });
  for (std::size_t i = 0; i < 10; ++i) {
    ASSERT_EQ(Feed(renderer, units[i]), RenderResult::kShown) << "unit " << i;
    EXPECT_EQ(PictureHash(renderer.Decoder().Picture()), reference[i]) << "picture " << i;
  }
  loader.join();
  EXPECT_TRUE(openedAhead);
  const AVCodecContext* decoder = renderer.Decoder().Context();
  EXPECT_TRUE(renderer.OpenDecoder());
  EXPECT_EQ(renderer.Decoder().Context(), decoder) << "a second set-up replaced the decoder";

  VideoRenderer missing(std::filesystem::path(KARV_PROGRAM_DIR) / "no-such-stream.264");
  EXPECT_FALSE(missing.OpenDecoder());
}

// Each picture reaches the paint with its own frame's arrival, also where
// the stream reorders its frames and a picture comes out of a later frame:
// the white first picture of the flash streams is painted with the first
// frame's arrival, however many frames later it comes out.
TEST(DecodeRenderer, EachPictureIsPaintedWithItsOwnFramesArrival) {
  struct Case {
    const char* stream;
    std::size_t reorderDepth;  // frames a picture waits for behind its own
  };
  for (const Case& c : {Case{"cif_flash.264", 0}, Case{"cif_flash_reordered.264", 2}}) {
    SCOPED_TRACE(c.stream);
    const auto units = ReadAccessUnits(FixtureStreamPath(c.stream));
    ASSERT_GT(units.size(), 30u);
    VideoRenderer renderer(SampleStream());
    renderer.SetClientSize(QSize(358, 246));
    QImage screen(358, 246, QImage::Format_RGB32);
    const auto arrivalOf = [](std::size_t unit) { return std::int64_t(1000 + unit); };
    std::vector<std::int64_t> painted;
    for (std::size_t i = 0; i < units.size(); ++i) {
      const auto bytes = VideoRecordBytes(units[i]);
      const RenderResult result = renderer.DecordingData(bytes.data(), int(bytes.size()), arrivalOf(i));
      ASSERT_EQ(result, i < c.reorderDepth ? RenderResult::kDecodedOnly : RenderResult::kShown) << "unit " << i;
      if (result != RenderResult::kShown) continue;
      QPainter painter(&screen);
      const std::int64_t arrived = renderer.Paint(painter);
      EXPECT_LE(arrived, arrivalOf(i)) << "unit " << i << ": a frame not yet come";
      EXPECT_EQ(std::count(painted.begin(), painted.end(), arrived), 0) << "unit " << i << ": painted before";
      if (painted.empty()) {
        EXPECT_EQ(arrived, arrivalOf(0)) << "the first picture is the first frame's";
        EXPECT_GT(qGray(screen.pixel(179, 123)), 200) << "the first picture is the white one";
      }
      painted.push_back(arrived);
    }
    EXPECT_EQ(painted.size(), units.size() - c.reorderDepth);
  }
}

TEST(DecodeRenderer, HiddenOrTooSmallWindowsKeepDecodingWithoutDrawing) {
  const auto units = ReadAccessUnits(FixtureStreamPath("cif_ntsc.264"));
  const auto reference = ReferenceDecodeHashes(units);
  VideoRenderer renderer(SampleStream());
  renderer.SetClientSize(QSize(200, 150));
  ASSERT_EQ(Feed(renderer, units[0]), RenderResult::kShown);
  const QImage shown = renderer.ShownImage();

  renderer.SetVisible(false);
  EXPECT_EQ(Feed(renderer, units[1]), RenderResult::kDecodedOnly);
  renderer.SetVisible(true);
  renderer.SetClientSize(QSize(6, 200));  // no room inside the border (minimized)
  EXPECT_EQ(Feed(renderer, units[2]), RenderResult::kNoPictureArea);
  renderer.SetClientSize(QSize(0, 0));
  EXPECT_EQ(Feed(renderer, units[3]), RenderResult::kNoPictureArea);
  EXPECT_EQ(PictureHash(renderer.Decoder().Picture()), reference[3]);
  EXPECT_EQ(renderer.ShownImage(), shown);  // the last picture stays on screen

  renderer.SetClientSize(QSize(200, 150));
  EXPECT_EQ(Feed(renderer, units[4]), RenderResult::kShown);
  EXPECT_EQ(PictureHash(renderer.Decoder().Picture()), reference[4]);
}

TEST(DecodeRenderer, BadInputIsRefusedFrameByFrame) {
  const auto units = ReadAccessUnits(FixtureStreamPath("cif_ntsc.264"));
  VideoRenderer missing(std::filesystem::path(KARV_PROGRAM_DIR) / "no-such-stream.264");
  missing.SetClientSize(QSize(200, 150));
  EXPECT_EQ(Feed(missing, units[0]), RenderResult::kNoDecoder);
  EXPECT_TRUE(missing.ShownImage().isNull());

  VideoRenderer renderer(SampleStream());
  renderer.SetClientSize(QSize(200, 150));
  const std::uint8_t descriptorOnly[8] = {};
  EXPECT_EQ(renderer.DecordingData(descriptorOnly, 8), RenderResult::kNoData);
  EXPECT_EQ(renderer.DecordingData(nullptr, 100), RenderResult::kNoData);

  // Noise and a unit cut in half neither crash nor stop the next key frame.
  std::vector<std::uint8_t> noise(4000);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = std::uint8_t(i * 131 + 7);
  Feed(renderer, noise);
  Feed(renderer, AccessUnit(units[0].begin(), units[0].begin() + long(units[0].size() / 2)));
  EXPECT_EQ(Feed(renderer, units[0]), RenderResult::kShown);
}

TEST(DecodeRenderer, PictureSitsInsideTheSelectionFrame) {
  const auto units = ReadAccessUnits(FixtureStreamPath("cif_ntsc.264"));
  VideoRenderer renderer(SampleStream());
  const QSize client(712, 486);  // a 706 x 480 picture at (3, 3)
  renderer.SetClientSize(client);
  renderer.SetStreamMode(true, true);
  renderer.SetRecordDot(true);
  ASSERT_EQ(Feed(renderer, units[0]), RenderResult::kShown);
  EXPECT_EQ(Pixel(renderer.ShownImage(), 3 + 8, 3 + 8), FromColorref(kRecordDotColor));
  renderer.SetRecordDot(false);  // the blink's dark phase
  ASSERT_EQ(Feed(renderer, units[1]), RenderResult::kShown);
  EXPECT_NE(Pixel(renderer.ShownImage(), 3 + 8, 3 + 8), FromColorref(kRecordDotColor));

  QImage image = renderer.ShownImage();
  const QColor unselected = FromColorref(kUnselectedFrameColor);
  for (QPoint p : {QPoint(0, 0), QPoint(2, 2), QPoint(711, 485), QPoint(709, 100), QPoint(100, 483), QPoint(1, 300)}) {
    EXPECT_EQ(Pixel(image, p.x(), p.y()), unselected) << p.x() << "," << p.y();
  }
  // The test pattern's picture reaches the frame on every side.
  for (QPoint p : {QPoint(3, 240), QPoint(708, 240), QPoint(350, 3), QPoint(350, 482)}) {
    EXPECT_NE(Pixel(image, p.x(), p.y()), unselected) << p.x() << "," << p.y();
  }

  renderer.SetSelected(true);  // shows without waiting for the next frame
  image = renderer.ShownImage();
  EXPECT_EQ(Pixel(image, 1, 1), FromColorref(kSelectedFrameColor));
  EXPECT_EQ(Pixel(image, 710, 484), FromColorref(kSelectedFrameColor));
  ASSERT_EQ(Feed(renderer, units[2]), RenderResult::kShown);
  EXPECT_EQ(Pixel(renderer.ShownImage(), 1, 1), FromColorref(kSelectedFrameColor));

  QImage painted(client, QImage::Format_RGB32);
  painted.fill(Qt::black);
  QPainter painter(&painted);
  renderer.Paint(painter);
  painter.end();
  EXPECT_EQ(painted, renderer.ShownImage());
}

// An odd picture area is converted one pixel larger (the converter's fast
// path takes even sizes): that pixel must end under the frame, not beside it.
TEST(DecodeRenderer, AnOddPictureAreaKeepsItsFrameWhole) {
  const auto units = ReadAccessUnits(FixtureStreamPath("cif_ntsc.264"));
  VideoRenderer renderer(SampleStream());
  for (const QSize client : {QSize(319, 239), QSize(713, 487)}) {  // shrunk, and stretched
    renderer.SetClientSize(client);
    ASSERT_EQ(Feed(renderer, units[0]), RenderResult::kShown);
    const QImage image = renderer.ShownImage();
    const QColor unselected = FromColorref(kUnselectedFrameColor);
    const int right = client.width() - 1, bottom = client.height() - 1;
    for (int y : {3, client.height() / 2, bottom - 3}) {
      EXPECT_EQ(Pixel(image, right - 2, y), unselected) << client.width() << " at y " << y;
      EXPECT_NE(Pixel(image, right - 3, y), unselected) << client.width() << " at y " << y;
    }
    for (int x : {3, client.width() / 2, right - 3}) {
      EXPECT_EQ(Pixel(image, x, bottom - 2), unselected) << client.height() << " at x " << x;
      EXPECT_NE(Pixel(image, x, bottom - 3), unselected) << client.height() << " at x " << x;
    }
  }
}

TEST(DecodeRenderer, SnapshotIsTheWholePictureAtItsOwnSize) {
  const auto units = ReadAccessUnits(FixtureStreamPath("d1_pal.264"));
  VideoRenderer renderer(SampleStream());
  EXPECT_TRUE(renderer.SnapshotPicture().isNull());
  renderer.SetVisible(false);  // taken from the decoded picture, drawn or not
  Feed(renderer, units[0]);
  const QImage snapshot = renderer.SnapshotPicture();
  EXPECT_EQ(snapshot.size(), QSize(353, 238));
}

// The overlays at their places on a plain grey picture whose top left is at
// (3, 3) of the window's image.
struct OverlayCase {
  const char* name;
  PictureOverlay overlay;
  bool dot, pb, group;
};

class PictureOverlays : public ::testing::TestWithParam<OverlayCase> {};

bool AnyPixel(const QImage& image, QRect area, const QColor& color) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.pixelColor(x, y) == color) return true;
  return false;
}

TEST_P(PictureOverlays, DrawnWhereAndWhenTheyBelong) {
  const OverlayCase& c = GetParam();
  const QColor grey(128, 128, 128);
  QImage image(200, 100, QImage::Format_RGB32);
  image.fill(grey);
  QPainter painter(&image);
  DrawPictureOverlays(painter, QPoint(3, 3), c.overlay);
  painter.end();

  const QPoint o(3, 3);
  // Record dot: fill in the middle, black rim at its edge, nothing beyond.
  EXPECT_EQ(Pixel(image, o.x() + 8, o.y() + 8) == FromColorref(kRecordDotColor), c.dot);
  EXPECT_EQ(Pixel(image, o.x() + 5, o.y() + 8) == QColor(Qt::black), c.dot);
  EXPECT_EQ(Pixel(image, o.x() + 4, o.y() + 8), grey);
  EXPECT_EQ(Pixel(image, o.x() + 13, o.y() + 8), grey);
  // "pb": white text with a red rim, right of the dot.
  const QRect pbArea(o + QPoint(18, 1), QSize(24, 20));
  EXPECT_EQ(AnyPixel(image, pbArea, Qt::white), c.pb);
  EXPECT_EQ(AnyPixel(image, pbArea, FromColorref(kPlaybackMarkColor)), c.pb);
  // Group number: white text with a black rim from (30, 20).
  const QRect groupArea(o + QPoint(28, 18), QSize(30, 24));
  EXPECT_EQ(AnyPixel(image, groupArea.adjusted(6, 6, 0, 0), Qt::white), c.group);
  EXPECT_EQ(AnyPixel(image, groupArea, Qt::black), c.group);
  // Nothing ever above or left of the picture's own marks.
  EXPECT_FALSE(AnyPixel(image, QRect(0, 0, 200, 3), Qt::white));
  EXPECT_FALSE(AnyPixel(image, QRect(0, 0, 3, 100), Qt::white));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureOverlays,
    ::testing::Values(
        OverlayCase{"file_mode_nothing", {0, true, false, false, false}, false, false, false},
        OverlayCase{"live_plain", {0, false, true, true, false}, false, false, false},
        OverlayCase{"live_recording", {0, true, true, true, false}, true, false, false},
        OverlayCase{"playback", {0, false, true, false, false}, false, true, false},
        OverlayCase{"playback_grouped_recording", {12, true, true, false, false}, true, true, true},
        OverlayCase{"file_mode_grouped", {3, false, false, false, false}, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
