// The .264 reader: its frame table must match the file as the recording
// layout describes it, walked here on its own, and every frame it hands out
// must be the file's bytes at that place.
#include <algorithm>

#include "fuzz_support.h"
#include "record/QV_c02_IndexInfo.h"
#include "record/recording_format.h"

namespace {

struct Walk {
  std::vector<QV_c02_IndexInfo::Entry> frames;
  std::uint64_t end = rec264::kFileHeaderSize;  // after the last whole frame
  bool anyPal = false;
};

// Group header before frames 0, 30, 60...; a frame header before each frame;
// the walk stops at the first piece that is cut off or cannot be used.
Walk WalkRecording(std::span<const std::uint8_t> file) {
  Walk walk;
  std::uint64_t at = rec264::kFileHeaderSize;
  rec264::GroupInfo group;
  for (std::size_t i = 0;; ++i) {
    if (i % rec264::kFramesPerGroup == 0) {
      if (at + rec264::kGroupHeaderSize > file.size()) break;
      group = rec264::ParseGroupHeader(&file[at]);
      if (group.rateCode >= rec264::kRateCodeCount) break;
      at += rec264::kGroupHeaderSize;
    }
    if (at + rec264::kFrameHeaderSize > file.size()) break;
    const auto sizes = rec264::ParseFrameHeader(rec264::GetLe32(&file[at]));
    if (!sizes) break;
    at += rec264::kFrameHeaderSize;
    if (at + sizes->video + sizes->audio > file.size()) break;
    walk.frames.push_back({at, sizes->video, sizes->audio, group.rateCode, group.pal, group.resolution});
    walk.anyPal = walk.anyPal || group.pal != 0;
    at += sizes->video + sizes->audio;
    walk.end = at;
  }
  return walk;
}

bool SameBytes(const std::uint8_t* a, std::span<const std::uint8_t> b) { return std::equal(b.begin(), b.end(), a); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  const fuzz::MemoryFile memory(file);
  QV_c02_IndexInfo index;
  FUZZ_CHECK(index.Open(memory.Path()));
  // Indexed in batches of a size the input picks, as a player indexes a file.
  const int batch = 1 + int(size % 7);
  while (index.ReadGopHead(batch) > 0) {
  }

  const Walk walk = WalkRecording(file);
  FUZZ_CHECK(index.GetElements() == int(walk.frames.size()));
  FUZZ_CHECK(index.IndexedEnd() == walk.end);
  FUZZ_CHECK(index.GetPal() == (walk.anyPal ? 1 : 0));
  for (std::size_t i = 0; i < walk.frames.size(); ++i) {
    const QV_c02_IndexInfo::Entry& want = walk.frames[i];
    const auto got = index.GetEntry(int(i));
    FUZZ_CHECK(got && got->offset == want.offset && got->videoSize == want.videoSize &&
               got->audioSize == want.audioSize && got->rateCode == want.rateCode && got->pal == want.pal &&
               got->resolution == want.resolution);
    const auto video = file.subspan(want.offset, want.videoSize);
    const auto audio = file.subspan(want.offset + want.videoSize, want.audioSize);
    const GopPtr whole = index.GetPtr(int(i));
    FUZZ_CHECK(whole && whole->videoSize == want.videoSize && whole->audioSize == want.audioSize);
    FUZZ_CHECK(SameBytes(whole->data.get(), video) && SameBytes(whole->Audio(), audio));
    const GopPtr picture = index.GetVideo(int(i));
    FUZZ_CHECK(picture && picture->audioSize == 0 && SameBytes(picture->data.get(), video));
    const auto sound = index.GetAudio(int(i));
    FUZZ_CHECK(std::equal(sound.begin(), sound.end(), audio.begin(), audio.end()));
  }
  FUZZ_CHECK(!index.GetEntry(int(walk.frames.size())) && !index.GetPtr(int(walk.frames.size())));
  return 0;
}
