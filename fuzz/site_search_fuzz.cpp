// The site's search receive loop, with a playback running or for the search
// tab (the first input byte says which). Every playback frame handed to a
// window is what its descriptor says; every answer the search tab gets is a
// whole reply of the stream, in order.
#include <mutex>

#include "site_fuzz_dvr.h"

namespace {

// The replies a search tab must see: each header with a length and its
// payload, in stream order, except those marked to be skipped and empty ones.
std::vector<fuzz::Bytes> ExpectedAnswers(std::span<const std::uint8_t> stream) {
  std::vector<fuzz::Bytes> answers;
  while (const auto header = dvrproto::ParseReplyHeader(stream)) {
    const std::size_t whole = dvrproto::kReplyHeaderSize + header->payloadLength;
    if (header->payloadLength == 0) {
      stream = stream.subspan(dvrproto::kReplyHeaderSize);
      continue;
    }
    if (stream.size() < whole) break;
    if (!header->IsIgnored()) answers.emplace_back(stream.begin(), stream.begin() + std::ptrdiff_t(whole));
    stream = stream.subspan(whole);
  }
  return answers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input({data, size});
  const std::uint8_t mode = input.Byte();
  const bool playback = mode & 1;
  fuzz::FuzzSite site(nullptr, mode & 2);
  {
    std::lock_guard lock(site.m_cs);
    site.m_strCommand = "search -c -1 2024 3 5\n";
    site.m_stPlayTime = {2024, 3, 5, 0, 0, 0, 0};
  }
  if (playback) {
    site.m_nStartHour = 10;
    site.m_nStartMinute = 0;
    site.StartPlayBack();  // waits for the log-in
  }
  const auto stream = input.Rest();
  const fuzz::SiteRun run = site.Run(2, stream);
  for (const fuzz::SeenFrame& seen : run.playback) fuzz::CheckMatchesDescriptor(seen);
  FUZZ_CHECK(run.live.empty());
  if (!playback) {
    FUZZ_CHECK(run.playback.empty());
    FUZZ_CHECK(run.searchReplies == ExpectedAnswers(stream));
  }
  return 0;
}
