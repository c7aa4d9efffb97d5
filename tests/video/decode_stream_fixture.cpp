/*
 * Builds the reference side of decode tests. It splits a raw H.264 fixture into access units with
 * libavformat and wraps a unit behind an 8-byte descriptor as a record's video part. It also
 * decodes the units with a stock libavcodec decoder and reduces each picture to a 64-bit hash, so
 * a test can compare pictures by hash.
 */
#include "decode_stream_fixture.h"

#include <algorithm>

#include "decode/ffmpeg_handles.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

std::filesystem::path FixtureStreamPath(const std::string& name) {
  return std::filesystem::path(KARV_SOURCE_DIR) / "tests" / "data" / name;
}

std::vector<AccessUnit> ReadAccessUnits(const std::filesystem::path& stream) {
  std::vector<AccessUnit> units;
  AVFormatContext* opened = nullptr;
  // The raw h264 demuxer is forced, so each packet is one access unit. A failed open yields no
  // units, and a read error ends the list early.
  if (avformat_open_input(&opened, stream.c_str(), av_find_input_format("h264"), nullptr) < 0) return units;
  ffmpeg::FormatContextPtr format(opened);
  ffmpeg::PacketPtr packet = ffmpeg::MakePacket();
  while (av_read_frame(format.get(), packet.get()) >= 0) {
    units.emplace_back(packet->data, packet->data + packet->size);
    av_packet_unref(packet.get());
  }
  return units;
}

std::vector<std::uint8_t> VideoRecordBytes(const AccessUnit& unit) {
  // Descriptor word 0 holds the byte count of descriptor and video, times 4.
  const std::uint32_t videoSize = std::uint32_t(unit.size() + 8);
  // The mask keeps bits 4 to 23. For example, a 100-byte unit gives 108, shifted to 432 (0x1B0),
  // which is stored little-endian as B0 01 00 00. Bytes 4 to 7 stay zero.
  const std::uint32_t word0 = (videoSize << 2) & 0xFFFFF0;
  std::vector<std::uint8_t> bytes(8 + unit.size(), 0);
  for (int i = 0; i < 4; ++i) bytes[std::size_t(i)] = std::uint8_t(word0 >> (8 * i));
  std::copy(unit.begin(), unit.end(), bytes.begin() + 8);
  return bytes;
}

std::uint64_t PictureHash(const AVFrame& picture) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  auto mix = [&h](std::uint8_t b) { h = (h ^ b) * 1099511628211ull; };
  const auto* desc = av_pix_fmt_desc_get(AVPixelFormat(picture.format));
  for (int i = 0; i < av_pix_fmt_count_planes(AVPixelFormat(picture.format)); ++i) {
    const bool chroma = i == 1 || i == 2;
    // Planes 1 and 2 are subsampled with rounding up, so a yuv420p width of 1919 gives 960 chroma
    // columns. Only w bytes per row are mixed, which leaves out linesize padding.
    const int w = chroma ? AV_CEIL_RSHIFT(picture.width, desc->log2_chroma_w) : picture.width;
    const int h2 = chroma ? AV_CEIL_RSHIFT(picture.height, desc->log2_chroma_h) : picture.height;
    for (int y = 0; y < h2; ++y) {
      const std::uint8_t* row = picture.data[i] + std::ptrdiff_t(y) * picture.linesize[i];
      for (int x = 0; x < w; ++x) mix(row[x]);
    }
  }
  return h;
}

std::vector<std::uint64_t> ReferenceDecodeHashes(const std::vector<AccessUnit>& units) {
  std::vector<std::uint64_t> hashes;
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  ffmpeg::CodecContextPtr context(avcodec_alloc_context3(codec));
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return hashes;
  ffmpeg::PacketPtr packet = ffmpeg::MakePacket();
  ffmpeg::FramePtr frame = ffmpeg::MakeFrame();
  auto drain = [&] {
    while (avcodec_receive_frame(context.get(), frame.get()) == 0) {
      hashes.push_back(PictureHash(*frame));
      av_frame_unref(frame.get());
    }
  };
  for (const AccessUnit& unit : units) {
    av_new_packet(packet.get(), int(unit.size()));
    std::copy(unit.begin(), unit.end(), packet->data);
    avcodec_send_packet(context.get(), packet.get());
    av_packet_unref(packet.get());
    // Draining after every send collects the pictures the decoder has ready at that point.
    drain();
  }
  // A null packet starts the flush, which releases pictures the decoder still holds for
  // reordering.
  avcodec_send_packet(context.get(), nullptr);
  drain();
  return hashes;
}
