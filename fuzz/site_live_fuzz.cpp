// The site's live receive loop: whatever the DVR sends on the live
// connection, every frame handed to a channel's window is whole and is what
// its descriptor says, and it goes to the window of the descriptor's channel.
#include "site_fuzz_dvr.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input({data, size});
  fuzz::FuzzSite site(nullptr, input.Byte() & 1);
  const fuzz::SiteRun run = site.Run(1, input.Rest());
  for (const fuzz::SeenFrame& seen : run.live) {
    fuzz::CheckMatchesDescriptor(seen);
    FUZZ_CHECK((seen.frame->data[3] & 0x3F) == seen.channel && seen.channel < site.GetLimitCh());
  }
  FUZZ_CHECK(run.playback.empty());
  return 0;
}
