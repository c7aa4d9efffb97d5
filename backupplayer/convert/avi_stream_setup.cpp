/*
 * Builds the AVI headers in two steps. AddStreams fills every fixed field (the main flags, the
 * H.264 video format and the IMA ADPCM audio format) and returns pointers into the writer's
 * headers. DescribeStreams later writes the rate and picture size through those same pointers, so
 * it needs an AviStreams that is ok().
 */
#include "convert/avi_stream_setup.h"

#include "avi/le_bytes.h"
#include "pacing/frame_rate_table.h"

#include <iterator>

namespace convert {

namespace {

using avi_le::FourCC;
using avi_le::PutU16;
using avi_le::PutU32;

// The video rate is stored as dwRate/dwScale: at 29.97 fps, 65536 × 29.97 = 1964113.92 is
// truncated to dwRate 1964113.
constexpr std::uint32_t kVideoScale = 65536;
constexpr std::uint32_t kMainFlags = 0x810;  // AVIF_HASINDEX | AVIF_TRUSTCKTYPE
constexpr std::uint16_t kWaveImaAdpcm = 0x0011;
constexpr int kAudioBitsPerSample = 4;
// Matches 7899 Hz in 25-sample blocks of 16 bytes: 7899 / 25 × 16 = 5055.36, truncated.
constexpr int kAudioBytesPerSecond = 5055;

// Truncates like the file format expects, without losing a whole unit to
// floating-point rounding (65536 × 30 must not come out as 1966079).
std::uint32_t Truncate(double v) { return std::uint32_t(v * (1 + 1e-12)); }

}  // namespace

double FramesPerSecond(int rateCode, bool pal) {
  // The pacing runs NTSC at whole rates; the file keeps the broadcast form.
  static constexpr double kNtscBroadcast[] = {29.97, 14.99, 7.49};
  // Only non-PAL codes 0-2 use this table; PAL and every other code go to the pacing table.
  if (!pal && rateCode >= 0 && rateCode < int(std::size(kNtscBroadcast))) return kNtscBroadcast[rateCode];
  return pacing::FramesPerSecond(rateCode, pal);
}

AviStreams AddStreams(SAviWriter& writer) {
  AviStreams s;
  SAviMainHeader* main = writer.Reset(SAviWriter::kModeOpenDml);
  main->dwFlags = kMainFlags;
  SAviStream* video = writer.AddStream(kFormatBytes);
  // Audio is added only after video has succeeded; if either fails, every pointer in s stays null
  // and ok() is false.
  SAviStream* audio = video ? writer.AddStream(kFormatBytes) : nullptr;
  if (!audio) return s;

  SAviStreamHeader& v = video->header;
  v.fccType = FourCC("vids");
  v.fccHandler = FourCC("h264");
  v.dwScale = kVideoScale;
  std::uint8_t* bih = video->format.data();
  PutU32(bih, kFormatBytes);       // biSize
  PutU16(bih + 12, 1);             // biPlanes
  PutU16(bih + 14, 24);            // biBitCount
  PutU32(bih + 16, FourCC("h264"));  // biCompression

  SAviStreamHeader& a = audio->header;
  a.fccType = FourCC("auds");
  a.dwScale = kAudioBlockSamples;
  a.dwRate = kAudioSampleRate;
  a.dwSampleSize = kAudioBlockBytes;
  a.dwSuggestedBufferSize = kAudioBlockBytes;
  std::uint8_t* wfx = audio->format.data();
  PutU16(wfx, kWaveImaAdpcm);
  PutU16(wfx + 2, 1);  // mono
  PutU32(wfx + 4, kAudioSampleRate);
  PutU32(wfx + 8, kAudioBytesPerSecond);
  PutU16(wfx + 12, kAudioBlockBytes);
  PutU16(wfx + 14, kAudioBitsPerSample);
  PutU16(wfx + 16, 2);  // cbSize: the samples-per-block word follows
  PutU16(wfx + 18, kAudioBlockSamples);

  s.main = main;
  s.video = video;
  s.audio = audio;
  return s;
}

void DescribeStreams(const AviStreams& s, const StreamShape& shape) {
  const double fps = FramesPerSecond(shape.rateCode, shape.pal);
  // A zero rate leaves the frame period at 0 instead of dividing by it; 29.97 fps gives 1000000 /
  // 29.97 ≈ 33366.7, stored as 33366.
  s.main->dwMicroSecPerFrame = fps > 0 ? Truncate(1000000.0 / fps) : 0;
  s.main->dwWidth = std::uint32_t(shape.width);
  s.main->dwHeight = std::uint32_t(shape.height);

  SAviStreamHeader& v = s.video->header;
  v.dwRate = Truncate(kVideoScale * fps);
  v.rcFrame.left = 0;
  v.rcFrame.top = 0;
  v.rcFrame.right = std::int16_t(shape.width);
  v.rcFrame.bottom = std::int16_t(shape.height);
  std::uint8_t* bih = s.video->format.data();
  PutU32(bih + 4, std::uint32_t(shape.width));
  PutU32(bih + 8, std::uint32_t(shape.height));
  // Three bytes per pixel, matching biBitCount 24: the default 720 × 240 gives 518400.
  PutU32(bih + 20, std::uint32_t(shape.width * shape.height * 3));  // biSizeImage
}

}  // namespace convert
