#include "recording_fixture.h"

#include "protocol/dvr_frames.h"
#include "record/QV_c01_HeadInfo.h"

#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace rec_fixture {

namespace {

constexpr std::size_t kAudioBytes = 1024;
constexpr std::size_t kBlockBytes = 16;

bool OpensAccessUnit(int type) { return type == 6 || type == 7 || type == 8 || type == 9; }

}  // namespace

std::filesystem::path StreamPath(const std::string& name) {
  return std::filesystem::path(KARV_SOURCE_DIR) / "tests" / "data" / name;
}

std::vector<Unit> ReadUnits(const std::filesystem::path& stream) {
  std::ifstream in(stream, std::ios::binary);
  const Bytes s(std::istreambuf_iterator<char>(in), {});
  std::vector<std::size_t> starts;  // start codes, a leading 00 of 00 00 00 01 included
  for (std::size_t i = 0; i + 3 < s.size(); ++i) {
    if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
      starts.push_back(i > 0 && s[i - 1] == 0 ? i - 1 : i);
      i += 2;
    }
  }
  // A unit ends before a parameter set, SEI or delimiter, or before the first
  // slice of the next picture (first_mb_in_slice 0), once it holds a slice.
  std::vector<Unit> units;
  bool hasSlice = false;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::size_t begin = starts[k];
    const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : s.size();
    std::size_t header = begin;
    while (s[header] == 0) ++header;
    ++header;
    const int type = s[header] & 0x1F;
    const bool slice = type == 1 || type == 5;
    const bool firstSlice = slice && header + 1 < s.size() && (s[header + 1] & 0x80) != 0;
    if (units.empty() || (hasSlice && (OpensAccessUnit(type) || firstSlice))) {
      units.emplace_back();
      hasSlice = false;
    }
    units.back().bytes.insert(units.back().bytes.end(), s.begin() + std::ptrdiff_t(begin),
                              s.begin() + std::ptrdiff_t(end));
    hasSlice = hasSlice || slice;
    if (type == 5) units.back().key = true;
  }
  return units;
}

void FillAdpcmBlock(std::uint8_t* block, int seed) {
  block[0] = std::uint8_t(seed * 37);
  block[1] = std::uint8_t(seed >> 3);
  block[2] = std::uint8_t(seed % 40);  // step index, at most 88
  block[3] = 0;
  for (std::size_t i = 4; i < kBlockBytes; ++i) block[i] = std::uint8_t((seed * 7 + int(i) * 13) & 0x77);
}

int Recording::KeyFrameCount() const {
  int n = 0;
  for (int i = 0; i < FrameCount(); ++i) n += FrameUnit(i).key ? 1 : 0;
  return n;
}

Bytes Recording::RawStream(int frameCount) const {
  Bytes out;
  const int n = frameCount < 0 ? FrameCount() : frameCount;
  for (int i = 0; i < n; ++i) out.insert(out.end(), FrameUnit(i).bytes.begin(), FrameUnit(i).bytes.end());
  return out;
}

Recording MakeRecording(const std::filesystem::path& file, const Spec& spec) {
  Recording rec;
  rec.file = file;
  rec.units = ReadUnits(StreamPath(spec.stream));
  if (rec.units.empty()) throw std::runtime_error("no access units in " + spec.stream);
  const int count = spec.frames > 0 ? spec.frames : int(rec.units.size());

  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + file.string());
  QV_c01_HeadInfo writer(UniqueFd(fd), file);
  std::uint64_t size = 32;  // the file header
  int block = 0;
  for (int i = 0; i < count; ++i) {
    const int unitIndex = i % int(rec.units.size());
    const Unit& unit = rec.units[std::size_t(unitIndex)];
    QV_SFRAME_DESC desc;
    desc.videoBytes = std::uint32_t(dvrproto::kFrameDescSize + (unit.bytes.size() + 3) / 4 * 4);
    desc.audioBytes = spec.audioEvery > 0 && i % spec.audioEvery == 0 ? std::uint32_t(kAudioBytes) : 0;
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
    std::fill(out, out + record.PayloadSize(), std::uint8_t(0));
    const auto head = dvrproto::EncodeFrameDesc(desc);
    std::copy(head.begin(), head.end(), out);
    std::copy(unit.bytes.begin(), unit.bytes.end(), out + dvrproto::kFrameDescSize);
    for (std::size_t a = 0; a < record.audioSize; a += kBlockBytes) FillAdpcmBlock(out + record.videoSize + a, block++);

    const RecordStatus status = writer.AddData(record);
    if (!status.ok()) throw std::runtime_error(status.Text());
    size += (i % 30 == 0 ? 32 : 0) + 8 + record.PayloadSize();
    rec.unitOf.push_back(unitIndex);
    if (spec.keepPayloads) {
      rec.video.emplace_back(out, out + record.videoSize);
      rec.audio.insert(rec.audio.end(), out + record.videoSize, out + record.PayloadSize());
    }
    rec.frameEnd.push_back(size);
  }
  const RecordStatus closed = writer.Close();
  if (!closed.ok()) throw std::runtime_error(closed.Text());
  return rec;
}

}  // namespace rec_fixture
