// The AVI conversion of any recording: it fails with nothing left behind, or
// the AVI it writes tiles into RIFF chunks whose "movi" lists hold exactly the
// recording's whole frames, video and sound, in order; what it left out is
// the tail after the last whole frame. The first input byte picks how soon
// the first RIFF continues in an "AVIX", so small inputs reach it too.
#include <algorithm>

#include "avi/le_bytes.h"
#include "convert/avi_conversion.h"
#include "convert/avi_stream_setup.h"
#include "fuzz_support.h"
#include "record/QV_c02_IndexInfo.h"

namespace {

using avi_le::FourCC;
using avi_le::GetU32;

struct Streams {
  std::vector<fuzz::Bytes> video;
  fuzz::Bytes audio;
};

// The data chunks of every "movi" list; the chunks of each list, and the
// lists of the file, must lie end to end.
void CollectMovi(const fuzz::Bytes& avi, std::uint64_t begin, std::uint64_t end, int depth, Streams& out) {
  FUZZ_CHECK(depth < 3);
  for (std::uint64_t at = begin; at < end;) {
    FUZZ_CHECK(at + 8 <= end);
    const std::uint32_t fourcc = GetU32(&avi[at]);
    const std::uint32_t size = GetU32(&avi[at + 4]);
    const std::uint64_t data = at + 8;
    FUZZ_CHECK(data + size <= end);
    const bool list = fourcc == FourCC("RIFF") || fourcc == FourCC("LIST");
    if (list) {
      FUZZ_CHECK(size >= 4);
      const std::uint32_t type = GetU32(&avi[data]);
      if (type == FourCC("movi") || depth == 0) CollectMovi(avi, data + 4, data + size, depth + 1, out);
    } else if (fourcc == FourCC("00dc")) {
      out.video.emplace_back(avi.begin() + std::ptrdiff_t(data), avi.begin() + std::ptrdiff_t(data + size));
    } else if (fourcc == FourCC("01wb")) {
      FUZZ_CHECK(size == convert::kAudioBlockBytes);
      out.audio.insert(out.audio.end(), avi.begin() + std::ptrdiff_t(data), avi.begin() + std::ptrdiff_t(data + size));
    }
    at = data + size + (size & 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input({data, size});
  const std::uint32_t riffLimit = 4096u << (input.Byte() % 12);
  const auto recording = input.Rest();
  const auto source = fuzz::ScratchFolder() / "source.264";
  const auto target = fuzz::ScratchFolder() / "target.avi";
  fuzz::WriteFile(source, recording);
  std::filesystem::remove(target);

  const convert::Result result = convert::AviConversion(source, target, {.riffSizeLimit = riffLimit}).Run();

  QV_c02_IndexInfo index;
  FUZZ_CHECK(index.Open(source));
  while (index.ReadGopHead() > 0) {
  }
  const int frames = index.GetElements();
  if (result.outcome == convert::Outcome::kFailed) {
    FUZZ_CHECK(frames == 0 && !std::filesystem::exists(target));
    FUZZ_CHECK(result.error.find(source.string()) != std::string::npos);
    return 0;
  }
  FUZZ_CHECK(result.outcome == convert::Outcome::kDone && result.frames == frames && frames > 0);
  FUZZ_CHECK(result.bytesLeft == recording.size() - index.IndexedEnd());
  FUZZ_CHECK(result.damagedAt == (result.bytesLeft > 0 ? index.IndexedEnd() : 0));

  const fuzz::Bytes avi = fuzz::ReadFile(target);
  Streams got;
  CollectMovi(avi, 0, avi.size(), 0, got);
  FUZZ_CHECK(got.video.size() == std::size_t(frames));
  fuzz::Bytes audio;
  for (int i = 0; i < frames; ++i) {
    const GopPtr frame = index.GetPtr(i);
    FUZZ_CHECK(frame != nullptr);
    const auto& chunk = got.video[std::size_t(i)];
    FUZZ_CHECK(std::equal(chunk.begin(), chunk.end(), frame->data.get(), frame->data.get() + frame->videoSize));
    const std::uint32_t whole = frame->audioSize / convert::kAudioBlockBytes * convert::kAudioBlockBytes;
    audio.insert(audio.end(), frame->Audio(), frame->Audio() + whole);
  }
  FUZZ_CHECK(got.audio == audio);
  return 0;
}
