// The site's report receive loop: the camera information sets the site's
// cameras from the payload's first bytes, and then every whole report record
// whose event masks differ from the last ones reaches the windows, parsed.
#include <algorithm>

#include "QV_cUserDB.h"
#include "site_fuzz_dvr.h"

namespace {

// What the report loop should produce for a stream: the camera table and the reports that reach
// the windows.
struct Expected {
  dvrproto::CameraInfoTable cameras{};
  std::vector<QV_SDVR_REPORT> reports;
};

// Rebuilds the expected result from the raw stream. The payload of the first reply, cut to
// kCameraInfoSize, gives the cameras, and everything after that payload is read as fixed-size
// records; a short trailing piece is ignored. If the header does not parse or its payload is cut
// off, nothing is expected.
Expected Expect(std::span<const std::uint8_t> stream, std::size_t recordSize) {
  Expected want;
  const auto header = dvrproto::ParseReplyHeader(stream);
  if (!header || stream.size() < dvrproto::kReplyHeaderSize + header->payloadLength) return want;
  const auto payload = stream.subspan(dvrproto::kReplyHeaderSize, header->payloadLength);
  want.cameras = dvrproto::ParseCameraInfo(payload.first(std::min(payload.size(), dvrproto::kCameraInfoSize)));
  auto records = stream.subspan(dvrproto::kReplyHeaderSize + payload.size());
  // A record is kept only when its five masks differ from those of the last kept record; for
  // example, records with masks A, A, B give two reports.
  std::array<int, 5> last = {-1, -1, -1, -1, -1};
  for (; records.size() >= recordSize; records = records.subspan(recordSize)) {
    const auto report = dvrproto::ParseReport(records.first(recordSize));
    FUZZ_CHECK(report.has_value());
    const std::array<int, 5> masks = {report->alarmInputMask, report->videoLossMask, report->motionMask,
                                      report->alarmOutputMask, report->recordingMask};
    if (masks == last) continue;
    last = masks;
    want.reports.push_back(*report);
  }
  return want;
}

bool Same(const QV_SDVR_REPORT& a, const QV_SDVR_REPORT& b) {
  return a.eventTime == b.eventTime && a.playbackTime == b.playbackTime && a.alarmInputMask == b.alarmInputMask &&
         a.videoLossMask == b.videoLossMask && a.motionMask == b.motionMask &&
         a.alarmOutputMask == b.alarmOutputMask && a.recordingMask == b.recordingMask;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One database is shared by every input.
  static QV_cUserDB db;  // no database: reports are passed on, not stored
  fuzz::Input input({data, size});
  fuzz::FuzzSite site(&db, input.Byte() & 1);
  const auto stream = input.Rest();
  const fuzz::SiteRun run = site.Run(0, stream);
  // The record size depends on the site kind, so four-channel and sixteen-channel sites split the
  // same bytes differently.
  const Expected want = Expect(stream, dvrproto::ReportRecordSize(site.m_strKind.toStdString()));
  // Compares only the ptz setting, and only for the channels the expected table covers.
  for (std::size_t ch = 0; ch < want.cameras.size(); ++ch) FUZZ_CHECK(run.cameras[ch].ptz == want.cameras[ch].ptz);
  FUZZ_CHECK(run.reports.size() == want.reports.size());
  for (std::size_t i = 0; i < want.reports.size(); ++i) FUZZ_CHECK(Same(run.reports[i], want.reports[i]));
  return 0;
}
