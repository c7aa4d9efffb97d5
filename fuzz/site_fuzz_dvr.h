#pragma once
// What the site receive-loop targets share. A connection of a fresh site runs
// on the calling thread (no Qt application: broadcasts run at once) against
// a DVR on a loopback socket pair that accepts the log-in, sends the input
// and ends its side. A bus window plays the grid view: it binds a collecting
// frame sink to every channel the site opens windows for, and keeps the
// reports and search answers broadcast.
#include <span>
#include <vector>

#include "QV_cUserInfo.h"
#include "fuzz_support.h"
#include "protocol/dvr_replies.h"

namespace fuzz {

struct SeenFrame {
  int channel;  // of the sink it was handed to
  GopPtr frame;
};

struct SiteRun {
  std::vector<SeenFrame> live;
  std::vector<SeenFrame> playback;
  std::vector<QV_SDVR_REPORT> reports;  // UM_REPORT_CHANGED records, in order
  std::vector<Bytes> searchReplies;     // UM_SEARCH_REPLY header and payload, in order
  dvrproto::CameraInfoTable cameras{};
};

// The site: kind "2" (4 channels) or "3" (16), every channel enabled live and
// for playback. prepare runs before the connection opens.
class FuzzSite : public QV_cUserInfo {
 public:
  FuzzSite(QV_cUserDB* db, bool sixteenChannels);
  // Opens connection kind against a DVR that sends dvrBytes after the
  // log-in; returns when the site's receive loop has ended.
  SiteRun Run(int kind, std::span<const std::uint8_t> dvrBytes);
};

// A frame handed over must be what its descriptor says.
void CheckMatchesDescriptor(const SeenFrame& seen);

}  // namespace fuzz
