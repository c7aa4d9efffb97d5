#include "beeps_heard_fixture.h"

#include <algorithm>
#include <cstdlib>

#include "tone_track.h"
#include "wav_sound.h"

namespace fs = std::filesystem;

namespace beeps_heard {

// The sound's way: the beeps' stream's thread, and live sound's where it plays beside.
std::vector<std::string> BeepsAndLiveSound() {
  std::vector<std::string> way = sound_way::kLive;
  way.push_back("karv-beep");
  return way;
}

Clock::time_point After(Clock::time_point t, double seconds) {
  return t + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

Quiet QuietIn(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
  Quiet quiet;
  to = std::min(to, samples.size());
  for (std::size_t i = from, run = 0; i < to; ++i) {
    if (std::abs(int(samples[i])) > kLevel) {
      run = 0;
      continue;
    }
    ++quiet.total;
    if (++run > quiet.to - quiet.from) {
      quiet.from = i + 1 - run - from;
      quiet.to = i + 1 - from;
    }
  }
  return quiet;
}

BeepSound ReadBeepSound(const std::filesystem::path& root, const char* name) {
  const auto wav = ReadWavSound(root / "Sound" / name);
  if (!wav) return {};
  const double rate = wav->sampleRate;
  return {double(wav->samples.size()) / rate, double(QuietIn(wav->samples, 0, wav->samples.size()).total) / rate};
}

void BeepsHeard::SetUp() {
  EventsTest::SetUp();
  SetMessageBeeper(nullptr);  // the program's own player, not the counter
  // The beeps are the program folder's sound files.
  fs::copy(fs::path(KARV_PROGRAM_DIR) / "Sound", Root() / "Sound", fs::copy_options::recursive);
  page_ = std::make_unique<QV_cEventSetup>();
  page_->OnInitDialog();
  page_->resize(655, 445);
  page_->show();
}

void BeepsHeard::TearDown() {
  page_.reset();
  recorder_.Stop();
  EventsTest::TearDown();
}

void BeepsHeard::Listen(const std::function<void(ListeningRun&)>& listen) {
  JudgeListening(*SoundServerEnvironment::Current(), [&](ListeningRun& run) {
    std::string error;
    ASSERT_TRUE(recorder_.Start(&error)) << error;
    // A beep is told by the quiet before it: the recording starts with some.
    ASSERT_TRUE(WaitFor([&] { return recorder_.Count() > 2 * kQuiet; }));
    listen(run);
    recorder_.Stop();
  }, {BeepsAndLiveSound(), /*userInterface=*/true});
}

SampleSpans PartBeeps(const std::vector<std::int16_t>& samples, std::size_t onset, std::size_t end, std::size_t beep,
                      std::size_t ownQuiet) {
  SampleSpans beeps;
  const std::size_t slack = kRate / 50;
  end = std::min(end, samples.size());
  bool broken = false;
  while (beep > 0 && end > onset + beep + slack) {
    if (QuietIn(samples, onset, end).total + beep + slack >= end - onset + ownQuiet) break;  // stretched by a break
    // Ran straight on: the next beep is taken to have played whole.
    std::size_t ends = onset + beep, next = end - beep;
    // A quiet that ends past this beep's length parts it from the next; a
    // shorter beep keeps its quiet inside (the whole check reads it as broken).
    for (std::size_t i = onset, quiet = 0; i < end; ++i) {
      if (std::abs(int(samples[i])) <= kLevel) {
        ++quiet;
        continue;
      }
      if (quiet >= kPartingQuiet && i + slack >= onset + beep) {
        // The last sound, no longer than the part the beep was missing
        // before the quiet: the rest of this beep, broken off within it.
        const std::size_t heard = i - quiet - onset;
        broken = heard + slack < beep && end - i <= beep - heard + slack;
        if (broken) break;  // the whole sound is one beep
        ends = i - quiet;
        next = i;
        break;
      }
      quiet = 0;
    }
    if (broken) break;
    beeps.emplace_back(onset, ends);
    onset = next;
  }
  beeps.emplace_back(onset, end);
  return beeps;
}

Heard BeepsHeard::Beeps(Clock::time_point t, const BeepSound* sound) {
  const auto samples = recorder_.Samples();
  const double origin = recorder_.PositionOf(t);
  // The quiet before t counts: a beep may start soon after it.
  const auto from = std::size_t(std::max(0.0, origin - double(kQuiet)));
  Heard beeps;
  for (std::size_t onset : FindOnsets(samples, kLevel, kQuiet, from)) {
    std::size_t end = onset;
    for (std::size_t i = onset, quiet = 0; i < samples.size() && quiet < kQuiet; ++i) {
      if (std::abs(int(samples[i])) > kLevel) {
        end = i + 1;
        quiet = 0;
      } else {
        ++quiet;
      }
    }
    const std::size_t beep = sound ? std::size_t(sound->seconds * kRate) : 0;
    const std::size_t ownQuiet = sound ? std::size_t(sound->quietSeconds * kRate) : 0;
    for (const auto& [first, last] : PartBeeps(samples, onset, end, beep, ownQuiet))
      beeps.emplace_back((double(first) - origin) / kRate, (double(last) - origin) / kRate);
  }
  return beeps;
}

void BeepsHeard::CheckWhole(ListeningRun& run, Clock::time_point t, double start, double end, const BeepSound& sound,
                            const std::string& which) {
  const std::string what = which + " lasts " + std::to_string(end - start) + " s of its " + std::to_string(sound.seconds);
  run.CheckGap(end - start >= sound.seconds - 0.02, After(t, std::min(end, start + sound.seconds)),
               After(t, start + sound.seconds), what);
  if (end - start <= sound.seconds + 0.02) return;
  const double origin = recorder_.PositionOf(t);
  const auto first = std::size_t(std::max(0.0, origin + start * kRate));
  const Quiet quiet = QuietIn(recorder_.Samples(), first, std::size_t(std::max(0.0, origin + end * kRate)));
  const double broke = double(quiet.total) / kRate - sound.quietSeconds;
  if (broke >= end - start - sound.seconds - 0.02)
    run.CheckGap(false, After(t, start + double(quiet.from) / kRate), After(t, start + double(quiet.to) / kRate),
                 what + ", broken off within it for " + std::to_string(broke) + " s");
  else
    run.CheckWrong(false, After(t, start + sound.seconds), After(t, end), what + ", with more sound");
}

void BeepsHeard::CheckBeepsAtTheirTimes(ListeningRun& run, Clock::time_point clicked, const std::vector<double>& due,
                                        const Heard& beeps, const BeepSound& sound, double heardUntil,
                                        const std::string& which) {
  const auto at = [&](double seconds) { return After(clicked, seconds); };
  std::size_t next = 0;
  for (const auto& [start, end] : beeps) {
    // Beeps whose time passed before this sound, when the next one's had come too.
    while (next + 1 < due.size() && start >= due[next + 1] - kBeepSeconds) {
      run.CheckLate(at(due[next]), at(start), kBeepSeconds,
                    which + "beep " + std::to_string(next) + " is not heard at its time");
      ++next;
    }
    if (next == due.size() || start < due[next] - kBeepSeconds) {
      run.CheckWrong(false, at(start), at(end), which + "a sound at " + std::to_string(start) + " s, out of time");
      continue;
    }
    const std::string beep = which + "beep " + std::to_string(next);
    run.CheckLate(at(due[next]), at(start), kBeepSeconds,
                  beep + " is heard " + std::to_string(start - due[next]) + " s after its time");
    CheckWhole(run, clicked, start, end, sound, beep);
    ++next;
  }
  for (; next < due.size(); ++next)
    run.CheckLate(at(due[next]), at(heardUntil), kBeepSeconds,
                  which + "beep " + std::to_string(next) + " is never heard");
}

std::string BeepsHeard::Describe(const Heard& beeps) {
  std::string text;
  for (const auto& [start, end] : beeps) text += std::to_string(start) + "-" + std::to_string(end) + " s\n";
  return text;
}

}  // namespace beeps_heard
