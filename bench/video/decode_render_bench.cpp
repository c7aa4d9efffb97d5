// Per-frame cost of the video window's whole picture path (decode,
// deinterlace, bicubic scale into the window's image, overlays) next to a bare
// libavcodec decode of the same stream with the same decoder settings, for
// D1 and CIF streams at the cell sizes of a 1x1, 2x2 and 4x4 grid.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <filesystem>
#include <string>
#include <vector>

#include "decode/ffmpeg_handles.h"
#include "decode/video_renderer.h"
#include "decode_stream_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The video parts of the stream's frame records: descriptor, then one access unit.
std::vector<Bytes> VideoRecords(const std::string& name) {
  std::vector<Bytes> records;
  for (const AccessUnit& unit : ReadAccessUnits(FixtureStreamPath(name))) records.push_back(VideoRecordBytes(unit));
  return records;
}

void BareDecode(benchmark::State& state, const std::string& stream) {
  const auto records = VideoRecords(stream);
  if (records.empty()) return state.SkipWithError("fixture stream missing");
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  ffmpeg::CodecContextPtr context(avcodec_alloc_context3(codec));
  context->flags |= AV_CODEC_FLAG_LOW_DELAY;
  context->thread_count = 1;
  avcodec_open2(context.get(), codec, nullptr);
  ffmpeg::PacketPtr packet = ffmpeg::MakePacket();
  ffmpeg::FramePtr frame = ffmpeg::MakeFrame();
  std::size_t i = 0;
  for (auto _ : state) {
    const Bytes& r = records[i++ % records.size()];
    av_new_packet(packet.get(), int(r.size() - 8));
    std::copy(r.begin() + 8, r.end(), packet->data);
    avcodec_send_packet(context.get(), packet.get());
    av_packet_unref(packet.get());
    while (avcodec_receive_frame(context.get(), frame.get()) == 0) benchmark::DoNotOptimize(frame->data[0]);
  }
  state.SetItemsProcessed(state.iterations());
}

void WholePath(benchmark::State& state, const std::string& stream) {
  const auto records = VideoRecords(stream);
  if (records.empty()) return state.SkipWithError("fixture stream missing");
  VideoRenderer renderer(std::filesystem::path(KARV_PROGRAM_DIR) / "Data-nocam.264");
  renderer.SetClientSize(QSize(int(state.range(0)), int(state.range(1))));
  // Every overlay on: the most a frame ever draws.
  renderer.SetGroupNumber(12);
  renderer.SetRecordDot(true);
  renderer.SetStreamMode(true, false);
  renderer.SetSelected(true);
  std::size_t i = 0;
  for (auto _ : state) {
    const Bytes& r = records[i++ % records.size()];
    if (renderer.DecordingData(r.data(), int(r.size())) != RenderResult::kShown) {
      return state.SkipWithError("frame not shown");
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void CellSizes(benchmark::internal::Benchmark* b) {
  // Odd sizes as a grid with lines between its cells gives them.
  b->Args({1280, 960})->Args({640, 480})->Args({320, 240})->Args({1279, 959})->Args({319, 239});
}

BENCHMARK_CAPTURE(BareDecode, d1, std::string("d1_ntsc.264"));
BENCHMARK_CAPTURE(WholePath, d1, std::string("d1_ntsc.264"))->Apply(CellSizes);
BENCHMARK_CAPTURE(BareDecode, d1_big_keyframes, std::string("d1_big_keyframes.264"));
BENCHMARK_CAPTURE(WholePath, d1_big_keyframes, std::string("d1_big_keyframes.264"))->Apply(CellSizes);
BENCHMARK_CAPTURE(BareDecode, cif, std::string("cif_ntsc.264"));
BENCHMARK_CAPTURE(WholePath, cif, std::string("cif_ntsc.264"))->Apply(CellSizes);

}  // namespace

// The overlays draw text, which needs a Qt GUI application.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
