/*
 * Builds a live site over a DVR simulator that loops a flash stream, and notes the moment each
 * loop starts as that flash's send time. The constructor sets up a four-channel simulator whose
 * first channel loops the chosen file at its rate code. The loop-start callback appends to
 * flashes_ under lock_, from the simulator's thread. It also derives loop_, starts the simulator
 * and fills the site's connection fields. Start must run next: it logs in, opens live video, waits
 * for an exposed window and picks channel 1's sound. FlashesSince and SentLate read the noted
 * times, and BurstHeard finds a flash's burst in a recording.
 */
#include "live_flash_site_fixture.h"

#include <QWindow>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "QV_cUserInfo.h"
#include "audio/QV_cWaveWnd.h"
#include "access_units.h"
#include "dvr_simulator.h"
#include "live_grid_stand_in.h"
#include "protocol/dvr_frames.h"
#include "pump.h"
#include "qv_messages.h"
#include "sound_recorder.h"
#include "tone_track.h"
#include "window/QV_c264Wnd.h"

namespace {

using Clock = LiveFlashSite::Clock;
// Both waits in Start share this 30 s limit.
constexpr auto kStartLimit = std::chrono::seconds(30);

}  // namespace

std::string FlashStream::Name() const {
  // Shifting 30 by the rate code gives the name's frame rate: code 0 gives 30 fps, code 1 gives
  // 15.
  return std::string(file) + " at " + std::to_string(30 >> rateCode) + " fps";
}

struct LiveFlashSite::Parts {
  explicit Parts(const dvrsim::SimConfig& config) : dvr(config) {}
  dvrsim::DvrSimulator dvr;
  QV_cWaveWnd wave;
  std::unique_ptr<LiveGridStandIn> grid;
  QV_cUserInfo site{nullptr, 7};
};

LiveFlashSite::LiveFlashSite(FlashStream stream) {
  dvrsim::SimConfig config;
  config.channels = 4;
  config.userId = "admin";
  config.password = "1234";
  config.channel = {{.stream = std::filesystem::path(KARV_SOURCE_DIR) / "tests/data" / stream.file,
                     .rateCode = stream.rateCode,
                     .burstAtLoopStart = true,
                     .loopStarted =
                         [this] {
                           // The simulator's sending thread runs this callback, so the lock keeps
                           // readers on the user-interface thread from seeing flashes_ mid-append.
                           std::lock_guard hold(lock_);
                           flashes_.push_back(Clock::now());
                         }}};
  // As the simulator paces its frames.
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) /
                      dvrproto::FramesPerBlock(stream.rateCode, false).value_or(1);
  // The loop length is the period times the stream's access units. For example, a period of 1/30 s
  // over 90 units gives 3 s between loop starts.
  loop_ = period * std::int64_t(dvrsim::LoadAccessUnits(config.channel.front().stream)->size());
  parts_ = std::make_unique<Parts>(config);
  // The simulator must be started before its Port is read for the site below.
  parts_->dvr.Start();
  QV_cUserInfo::SetVolumn(100);
  parts_->wave.Init(nullptr);
  // The grid is handed the audio window, so the audio window is initialised first.
  parts_->grid = std::make_unique<LiveGridStandIn>(kCell, &parts_->wave);
  QV_cUserInfo& site = parts_->site;
  site.m_strKind = "1";
  site.m_strAddress = "127.0.0.1";
  site.m_nCmdPort = parts_->dvr.Port();
  site.m_strUserID = "admin";
  site.m_strPassword = "1234";
}

LiveFlashSite::~LiveFlashSite() {
  parts_->site.DisConnect(0);
  // The grid is dropped before Close so that no video window still feeds a closed audio window.
  parts_->grid.reset();  // the windows leave the audio window before it closes
  parts_->wave.Close();
}

bool LiveFlashSite::Start(std::string* error) {
  QV_cUserInfo& site = parts_->site;
  site.Connect(0);  // the report connection: logged in
  if (!PumpUntil([&] { return site.GetStatus() == 2 && site.m_nPending == -1; }, kStartLimit)) {
    *error = "no log-in";
    return false;
  }
  site.Connect(1);  // live
  LiveGridStandIn& grid = *parts_->grid;
  // Live video counts as up once at least one window exists and the grid's native window is
  // exposed.
  if (!PumpUntil([&] { return !grid.windows.empty() && grid.windowHandle() && grid.windowHandle()->isExposed(); },
                 kStartLimit)) {
    *error = "no live stream";
    return false;
  }
  // The audio-channel pop-up's choice: channel 1, live.
  site.m_bLiveEcho[0] = 1;
  site.m_bEchoResult = 1;
  QPoint choice(0, 0);
  // The selection message carries the site and a point of (0, 0) as the pop-up's choice.
  parts_->wave.OnMessage(UM_SELECT_AUDIO, AsWParam(&site), AsLParam(&choice));
  return true;
}

QWidget& LiveFlashSite::Grid() { return *parts_->grid; }
QV_c264Wnd& LiveFlashSite::FirstWindow() { return *parts_->grid->windows.front(); }
const QV_cWaveWnd& LiveFlashSite::Wave() const { return parts_->wave; }

std::vector<Clock::time_point> LiveFlashSite::FlashesSince(Clock::time_point from) const {
  std::lock_guard hold(lock_);
  std::vector<Clock::time_point> out;
  std::copy_if(flashes_.begin(), flashes_.end(), std::back_inserter(out), [&](auto t) { return t >= from; });
  return out;
}

Clock::duration LiveFlashSite::SentLate(Clock::time_point sent) const {
  std::lock_guard hold(lock_);
  const auto at = std::find(flashes_.begin(), flashes_.end(), sent);
  // A time that was never noted as a flash gives zero lateness.
  if (at == flashes_.end()) return {};
  Clock::time_point start = Clock::time_point::max();
  // Each flash j implies a schedule origin of its time minus j loops, and the earliest origin
  // wins. For example, with a 3 s loop and flashes at 0, 3.02 and 6.00 s, the origins are 0, 0.02
  // and 0, so the origin is 0 and the second flash is 20 ms late.
  for (std::size_t j = 0; j < flashes_.size(); ++j) start = std::min(start, flashes_[j] - std::int64_t(j) * loop_);
  return sent - (start + (at - flashes_.begin()) * loop_);
}

std::optional<Clock::time_point> BurstHeard(const SoundRecorder& recorder, const std::vector<std::int16_t>& samples,
                                            Clock::time_point sent, Clock::time_point until) {
  constexpr std::size_t kSlice = SoundRecorder::kRate / 100;  // 10 ms
  constexpr std::size_t kStep = SoundRecorder::kRate / 1000;  // 1 ms
  const auto from = std::size_t(std::max(0.0, recorder.PositionOf(sent)));
  // Clock times become sample positions, clamped below at 0, and the end is also capped at the
  // samples held.
  const auto to = std::min(samples.size(), std::size_t(std::max(0.0, recorder.PositionOf(until))));
  // Whether the slice from sample `at` on is all burst.
  const auto burstAt = [&](std::size_t at) {
    // A slice that would run past `to` never counts as burst.
    if (at + kSlice > to) return false;
    const std::vector<std::int16_t> slice(samples.begin() + std::ptrdiff_t(at),
                                          samples.begin() + std::ptrdiff_t(at + kSlice));
    const auto tone = TrackTones(slice, SoundRecorder::kRate, kSlice);
    // Only the first tone TrackTones reports in the slice is compared, and it must lie within 8 Hz
    // of the burst's pitch.
    return std::abs(tone.front().hertz - LiveFlashSite::kBurstHertz) < 8;
  };
  std::size_t first = from;
  while (first + kSlice <= to && !burstAt(first)) first += kSlice;
  // No whole 10 ms slice of burst was found between `sent` and `until`.
  if (first + kSlice > to) return std::nullopt;
  // The slice before it held the burst's start after the tone before it:
  // the earliest whole slice of burst, a millisecond at a time, starts there.
  for (std::size_t back = kSlice - kStep; back > 0; back -= kStep) {
    // The largest step back tried first is 9 ms, so the earliest all-burst slice wins, and the
    // step never goes before `from`. For example, if the burst began 6 ms before `first`, steps of
    // 9, 8 and 7 ms fail and 6 ms succeeds.
    if (first - from >= back && burstAt(first - back)) {
      first -= back;
      break;
    }
  }
  // The sample index is mapped back to a clock time.
  return recorder.TimeOf(double(first));
}
