// Live sound in step with its picture for each kind of stream a DVR sends:
// a live site's camera flashes (LiveFlashSite), its window shows each flash
// and the audio window plays the burst of the same moment through a private
// sound server whose sink is recorded. The picture is taken where this
// platform shows it, as the paint that draws the white picture ends; the
// sound where the burst starts at the sink. Each flash's burst is heard no
// more than 45 ms before its picture nor 125 ms after it, for a Constrained
// Baseline stream and one whose frames come out of order (B frames: the
// decoder holds each picture back two frames), at 30 and 15 frames a second.
// A flash whose picture was never painted (the window drew the next picture
// before the paint came) times nothing and is left out, as is one the
// simulator sent late: its sending thread was held, while the sound of its
// moment went on time with a later frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>

#include "audio/QV_cWaveWnd.h"
#include "listening_judge.h"
#include "live_flash_site_fixture.h"
#include "pump.h"
#include "sound_in_step.h"
#include "sound_recorder.h"
#include "sound_server_environment.h"
#include "white_paints.h"
#include "window/QV_c264Wnd.h"

// How gtest names a case's stream.
void PrintTo(const FlashStream& stream, std::ostream* out) { *out << stream.Name(); }

namespace {

[[maybe_unused]] auto* const kSoundServer = ::testing::AddGlobalTestEnvironment(new SoundServerEnvironment);

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
// Flashes measured, of at most kMaxFlashes.
constexpr std::size_t kFlashes = 3;
constexpr std::size_t kMaxFlashes = 6;
constexpr auto kSentLate = 20ms;

std::optional<Clock::time_point> FirstWithin(const std::vector<Clock::time_point>& times, Clock::time_point from,
                                             Clock::time_point to) {
  const auto it = std::find_if(times.begin(), times.end(), [&](auto t) { return t >= from; });
  return it != times.end() && *it < to ? std::optional(*it) : std::nullopt;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::vector<std::string> PictureAndLiveSound() {
  std::vector<std::string> way = sound_way::kLive;
  way.push_back("karv-play");
  return way;
}

class LiveSoundInStep : public ::testing::TestWithParam<FlashStream> {};

TEST_P(LiveSoundInStep, EachFlashIsHeardWithItsPicture) {
  SoundServer& server = *SoundServerEnvironment::Current();
  JudgeListening(
      server,
      [&](ListeningRun& run) {
        SoundRecorder recorder(server);
        std::string error;
        ASSERT_TRUE(recorder.Start(&error)) << error;
        LiveFlashSite live(GetParam());
        ASSERT_TRUE(live.Start(&error)) << error;
        WhitePaints paints(live.FirstWindow());
        RunLoopFor(2s);  // past the start: the picture's delay is known
        const Clock::time_point from = Clock::now();
        std::size_t measured = 0;
        std::ostringstream heardText;
        // Where this run's sound is heard after its picture, at the earliest
        // (inside the window), and the pictures whose burst was never heard.
        std::optional<Clock::duration> earliest;
        std::vector<std::pair<std::string, Clock::time_point>> unheard;
        for (std::size_t i = 0; i < kMaxFlashes && measured < kFlashes; ++i) {
          ASSERT_TRUE(RunLoopUntil([&] { return live.FlashesSince(from).size() > i + 1; }, 30s));
          const auto sent = live.FlashesSince(from);
          ASSERT_TRUE(RunLoopUntil([&] { return recorder.Reached(sent[i + 1]); }, 20s));
          const auto shown = FirstWithin(paints.TurnedWhite(), sent[i], sent[i + 1]);
          const auto heard = BurstHeard(recorder, recorder.Samples(), sent[i], sent[i + 1]);
          const std::string flash = "flash " + std::to_string(i);
          const Clock::duration late = live.SentLate(sent[i]);
          heardText << flash << ": shown " << (shown ? Ms(*shown - sent[i]) : -1) << " ms, heard "
                    << (heard ? Ms(*heard - sent[i]) : -1) << " ms after its send, sent " << Ms(late)
                    << " ms late\n";
          if (!shown || late > kSentLate) continue;
          ++measured;
          // The burst's start is read to the millisecond.
          if (heard) {
            in_step::CheckInStep(run, {i, *shown, *heard}, "flash", 0.002, in_step::Picture::kShown);
            const auto after = std::clamp<Clock::duration>(*heard - *shown, -45ms, 125ms);
            earliest = std::min(earliest.value_or(after), after);
          } else {
            unheard.emplace_back(flash, *shown);
          }
        }
        // A burst never heard was kept from its time when the sound's way was
        // held from where this run was heard to put its sound after its
        // picture (the earliest of them; the window's edge if none was heard)
        // to the window's end: as this run puts sound, it could not be heard
        // before that.
        const Clock::duration soundAfter = earliest.value_or(-45ms);
        for (const auto& [flash, shown] : unheard)
          run.CheckGap(false, shown + soundAfter, shown + 125ms,
                       flash + "'s burst is never heard (this run's sound is heard from " +
                           std::to_string(int(Ms(soundAfter))) + " ms after its picture)");
        EXPECT_GT(measured, 0u) << "no flash is shown";
        const AudioPlayer& player = *live.Wave().Player();
        heardText << "chunks trimmed " << player.TrimmedChunks() << ", the sound device's refill late "
                  << player.LateRefills() << " times\n";
        run.Heard(heardText.str());
        std::printf("%s:\n%s", GetParam().Name().c_str(), heardText.str().c_str());
      },
      // The picture's delay sets when the sound is due: its play thread and
      // the paint are on the way too.
      {PictureAndLiveSound(), /*userInterface=*/true});
}

INSTANTIATE_TEST_SUITE_P(Streams, LiveSoundInStep,
                         ::testing::Values(FlashStream{"cif_flash.264", 0}, FlashStream{"cif_flash.264", 1},
                                           FlashStream{"cif_flash_reordered.264", 0},
                                           FlashStream{"cif_flash_reordered.264", 1}),
                         [](const auto& info) {
                           std::string name = info.param.Name();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
