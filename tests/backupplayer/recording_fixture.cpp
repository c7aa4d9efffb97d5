/*
 * Builds the recordings the player and conversion tests read. The fixture stream is cut into
 * access units, and each frame record gets a descriptor, its unit padded to whole words and
 * optionally a KiB of ADPCM; the records go to QV_c01_HeadInfo on a freshly truncated file.
 * MakeRecording also keeps, per frame, the unit it used, the stored video and audio bytes and an
 * expected end offset, so tests can check the file against its input. Audio is either synthetic
 * blocks on a fixed frame cadence or tone chunks paced by accumulated sample time.
 * MakeLiveRecording copies whole frames from a simulated channel feed and keeps nothing.
 */
#include "recording_fixture.h"

#include "protocol/dvr_frames.h"
#include "protocol/frame_record.h"
#include "record/QV_c01_HeadInfo.h"

#include "channel_feed.h"
#include "ima_adpcm.h"

#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace rec_fixture {

namespace {

// One KiB of audio rides on each frame that carries any; at 16 bytes a block that is 64 ADPCM
// blocks.
constexpr std::size_t kAudioBytes = 1024;
constexpr std::size_t kBlockBytes = 16;

}  // namespace

std::filesystem::path StreamPath(const std::string& name) {
  return std::filesystem::path(KARV_SOURCE_DIR) / "tests" / "data" / name;
}

std::vector<Unit> ReadUnits(const std::filesystem::path& stream) {
  std::ifstream in(stream, std::ios::binary);
  const Bytes bytes(std::istreambuf_iterator<char>(in), {});
  return dvrsim::SplitAccessUnits(bytes);
}

// Deterministic in seed: the first two bytes and the step index vary with it, seed % 40 keeps the
// index in 0..39, and the 0x77 mask limits every data nibble to 0..7, so neighbouring seeds give
// different blocks.
void FillAdpcmBlock(std::uint8_t* block, int seed) {
  block[0] = std::uint8_t(seed * 37);
  block[1] = std::uint8_t(seed >> 3);
  block[2] = std::uint8_t(seed % 40);  // step index, at most 88
  block[3] = 0;
  for (std::size_t i = 4; i < kBlockBytes; ++i) block[i] = std::uint8_t((seed * 7 + int(i) * 13) & 0x77);
}

// Counts frames, not distinct units: when frames cycle the stream, a key unit is counted once per
// repeat.
int Recording::KeyFrameCount() const {
  int n = 0;
  for (int i = 0; i < FrameCount(); ++i) n += FrameUnit(i).key ? 1 : 0;
  return n;
}

Bytes Recording::RawStream(int frameCount) const {
  Bytes out;
  // A negative count means all frames; the bytes are the bare units, without descriptor or
  // padding.
  const int n = frameCount < 0 ? FrameCount() : frameCount;
  for (int i = 0; i < n; ++i) out.insert(out.end(), FrameUnit(i).bytes.begin(), FrameUnit(i).bytes.end());
  return out;
}

Recording MakeRecording(const std::filesystem::path& file, const Spec& spec) {
  Recording rec;
  rec.file = file;
  rec.units = ReadUnits(StreamPath(spec.stream));
  if (rec.units.empty()) throw std::runtime_error("no access units in " + spec.stream);
  // A frames value of 0 or less gives each unit once; more wraps through the modulo below, e.g. 10
  // frames over 4 units use units 0,1,2,3,0,1,2,3,0,1.
  const int count = spec.frames > 0 ? spec.frames : int(rec.units.size());

  // O_TRUNC replaces any earlier file; the descriptor is then handed to the writer wrapped in
  // UniqueFd.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + file.string());
  QV_c01_HeadInfo writer(UniqueFd(fd), file);
  std::uint64_t size = 32;  // the file header
  int block = 0;
  const bool tones = spec.toneHz > 0;
  // Audio samples that elapse per frame: the sample rate divided by FramesPerBlock for the rate
  // code and PAL flag, with 1 as divisor when that gives no value.
  const double samplesPerFrame =
      double(dvrsim::kAudioSampleRate) / dvrproto::FramesPerBlock(spec.rateCode, spec.pal != 0).value_or(1);
  constexpr double kChunkSamples = double(kAudioBytes / kBlockBytes * dvrsim::kAdpcmBlockSamples);
  double owed = 0;  // samples taken by the frame's moment and not sent yet
  for (int i = 0; i < count; ++i) {
    const int unitIndex = i % int(rec.units.size());
    const Unit& unit = rec.units[std::size_t(unitIndex)];
    QV_SFRAME_DESC desc;
    // Descriptor plus the unit rounded up to whole 4-byte words, e.g. a 13-byte unit takes 16
    // bytes.
    desc.videoBytes = std::uint32_t(dvrproto::kFrameDescSize + (unit.bytes.size() + 3) / 4 * 4);
    // Without tones, frame 0 and every audioEvery-th frame after it carry audio, and the
    // audioEvery > 0 test keeps the modulo off zero. With tones, e.g. samplesPerFrame 500 and
    // kChunkSamples 1600: owed before frames 0 to 4 is 0, 500, 1000, 1500, 2000, so frame 4
    // carries the first chunk and owed drops to 2000 + 500 - 1600 = 900.
    const bool audio = tones ? owed >= kChunkSamples : spec.audioEvery > 0 && i % spec.audioEvery == 0;
    if (tones) owed += samplesPerFrame - (audio ? kChunkSamples : 0);
    desc.audioBytes = audio ? std::uint32_t(kAudioBytes) : 0;
    desc.frameType = unit.key ? 0 : 1;
    desc.rateCode = std::uint8_t(spec.rateCode);
    desc.resolution = std::uint8_t(spec.resolution);
    desc.pal = spec.pal != 0;

    QV_SGOP_HEADER record;
    record.frameType = desc.frameType;
    record.videoSize = desc.videoBytes;
    record.audioSize = desc.audioBytes;
    record.rateCode = spec.rateCode;
    record.pal = spec.pal;
    record.resolution = spec.resolution;
    record.AllocateData();
    std::uint8_t* out = record.data.get();
    // Zeroing first leaves the pad bytes between the unit's end and videoSize at zero, since only
    // the descriptor and the unit are copied over.
    std::fill(out, out + record.PayloadSize(), std::uint8_t(0));
    const auto head = dvrproto::EncodeFrameDesc(desc);
    std::copy(head.begin(), head.end(), out);
    std::copy(unit.bytes.begin(), unit.bytes.end(), out + dvrproto::kFrameDescSize);
    if (tones && audio) {
      const int chunk = int(rec.toneChunkAt.size());
      // Chunk k, with k chunks already placed, sounds at toneHz + k * toneStepHz.
      const auto sound = dvrsim::AdpcmTone(spec.toneHz + chunk * spec.toneStepHz).Next(kAudioBytes);
      std::copy(sound.begin(), sound.end(), out + record.videoSize);
      rec.toneChunkAt.push_back(i);
    } else {
      // block keeps counting across frames so no two blocks share a seed; with audioSize 0 this
      // loop writes nothing.
      for (std::size_t a = 0; a < record.audioSize; a += kBlockBytes) FillAdpcmBlock(out + record.videoSize + a, block++);
    }

    const RecordStatus status = writer.AddData(record);
    if (!status.ok()) throw std::runtime_error(status.Text());
    // Expected offset: the fixture assumes 32 extra bytes before frames 0, 30, 60 and so on, plus
    // 8 bytes per frame record, on top of the 32-byte file header.
    size += (i % 30 == 0 ? 32 : 0) + 8 + record.PayloadSize();
    rec.unitOf.push_back(unitIndex);
    if (spec.keepPayloads) {
      rec.video.emplace_back(out, out + record.videoSize);
      rec.audio.insert(rec.audio.end(), out + record.videoSize, out + record.PayloadSize());
    }
    rec.frameEnd.push_back(size);
  }
  // Close is checked as well, so a failed write or close never yields a Recording.
  const RecordStatus closed = writer.Close();
  if (!closed.ok()) throw std::runtime_error(closed.Text());
  return rec;
}

void MakeLiveRecording(const std::filesystem::path& file, const dvrsim::ChannelSetup& camera, int frames) {
  // Channel 0 of the simulator, fed the camera's own stream; each frame's descriptor becomes a
  // live record whose data is the frame's bytes unchanged.
  dvrsim::ChannelFeed feed(0, camera, dvrsim::LoadAccessUnits(camera.stream));
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + file.string());
  QV_c01_HeadInfo writer(UniqueFd(fd), file);
  for (int i = 0; i < frames; ++i) {
    const dvrsim::DvrFrame frame = feed.NextFrame();
    GopPtr record = dvrproto::MakeLiveGop(frame.desc);
    record->AllocateData();
    std::copy(frame.bytes.begin(), frame.bytes.end(), record->data.get());
    if (const RecordStatus status = writer.AddData(*record); !status.ok()) throw std::runtime_error(status.Text());
  }
  if (const RecordStatus closed = writer.Close(); !closed.ok()) throw std::runtime_error(closed.Text());
}

}  // namespace rec_fixture
