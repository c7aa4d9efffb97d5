#pragma once
// .264 recordings for the conversion and player tests, made by the
// project's own recording writer from the fixture streams in tests/data:
// each access unit becomes one frame (the DVR's 8-byte frame descriptor,
// the unit padded to whole 4-byte words, then any audio), key frames where
// the stream has IDR pictures. Free of test-framework code so the benchmark
// can make its recording the same way.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "access_units.h"
#include "sim_config.h"

namespace rec_fixture {

using Bytes = std::vector<std::uint8_t>;
using Unit = dvrsim::AccessUnit;  // the DVR simulator's splitter cuts the streams

// tests/data/<name>.
std::filesystem::path StreamPath(const std::string& name);
// The stream's access units (empty when the file can't be read).
std::vector<Unit> ReadUnits(const std::filesystem::path& stream);

struct Spec {
  std::string stream = "cif_ntsc.264";
  int frames = 0;          // 0: every unit once; more: the units again and again
  int rateCode = 0;
  int pal = 0;             // the frame record's PAL field: 0 NTSC, 8 live PAL, 1 playback PAL
  int resolution = 2;      // index into the resolution table
  int audioEvery = 6;      // one KiB of IMA ADPCM behind every n-th frame; 0 = none
  // Tone chunks instead (when toneHz > 0): the k-th KiB of sound carries a
  // steady tone of toneHz + k x toneStepHz from the first frame's moment on,
  // and is carried, as a DVR sends it, by the first frame at or after its
  // end (1600 samples at 7899 Hz a KiB), so sound and picture keep time.
  // audioEvery is then ignored.
  double toneHz = 0;
  double toneStepHz = 0;
  bool keepPayloads = true;  // fill Recording::video and ::audio
};

struct Recording {
  std::filesystem::path file;
  std::vector<int> unitOf;              // each frame's index into units
  std::vector<Bytes> video;             // each frame's descriptor plus padded video, as stored
  Bytes audio;                          // every frame's audio, in order
  std::vector<std::uint64_t> frameEnd;  // file offset right after each frame
  std::vector<int> toneChunkAt;         // tone recordings: the frame that carries each chunk
  std::vector<Unit> units;              // the stream's units

  int FrameCount() const { return int(unitOf.size()); }
  const Unit& FrameUnit(int i) const { return units[std::size_t(unitOf[std::size_t(i)])]; }
  int KeyFrameCount() const;
  // The frames' H.264 as one Annex-B stream (what a decoder of the source sees).
  Bytes RawStream(int frameCount = -1) const;
};

// Writes the recording with QV_c01_HeadInfo; throws std::runtime_error on failure.
Recording MakeRecording(const std::filesystem::path& file, const Spec& spec);

// A recording as a live window stores a DVR's stream: frames frames of the
// simulator's camera (its stream, tone and bursts as camera sets them), each
// record as it comes off the wire, so each KiB of sound sits on the frame it
// was sent with, once complete. Throws std::runtime_error on failure.
void MakeLiveRecording(const std::filesystem::path& file, const dvrsim::ChannelSetup& camera, int frames);

// An IMA ADPCM mono block of 16 bytes (header with a valid step index, then 24 nibbles).
void FillAdpcmBlock(std::uint8_t* block, int seed);

}  // namespace rec_fixture
