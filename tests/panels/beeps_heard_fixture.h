#pragma once
// What the tests of the beeps an operator hears share: the beep page on
// screen with the program folder's sound files, a recording of the private
// sound server's sink judged as a listening test judges, and the reading of
// beeps from it (where each starts and ends, whether it is whole, whether it
// came at its time).
#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QV_cEventSetup.h"
#include "events_fixture.h"
#include "listening_judge.h"
#include "sound_recorder.h"
#include "sound_server_environment.h"
#include "wait_for.h"

namespace beeps_heard {

using Clock = std::chrono::steady_clock;
inline constexpr int kRate = SoundRecorder::kRate;
// A beep is heard at its time, give or take this.
inline constexpr double kBeepSeconds = 0.1;
// The Test button's beeps come this far apart.
inline constexpr double kBeepSpacing = 0.6;
// The beeps' stream holds this much ahead of the speaker: a beep is heard
// that long after it is asked for.
inline constexpr double kHeldAhead = 0.15;
// Louder than this is sound; beeps are separated by at least this much quiet.
inline constexpr int kLevel = 300;
inline constexpr std::size_t kQuiet = kRate * 15 / 100;
// A beep that came late may run into the next one with less quiet between
// them: past a beep's length, this much quiet (more than any within one
// beep's sound) parts them.
inline constexpr std::size_t kPartingQuiet = kRate * 3 / 100;

// A sound heard over samples [onset, end) that runs on past one beep's
// length (`beep` samples) holds the beeps that came close behind it: each is
// taken to last its own length, the next starting where sound comes again
// after kPartingQuiet or more, or, when it ran straight on, its own length
// before the sound's end. A sound whose quiet inside, beyond the beep's own
// (`ownQuiet` samples), makes up its length past one beep is one beep that
// broke off within it and went on (a stall of the sound's way stretches a
// beep so), not two. Returns the beeps' [start, end) in samples.
using SampleSpans = std::vector<std::pair<std::size_t, std::size_t>>;
SampleSpans PartBeeps(const std::vector<std::int16_t>& samples, std::size_t onset, std::size_t end, std::size_t beep,
                      std::size_t ownQuiet = 0);

// The moment seconds after t.
Clock::time_point After(Clock::time_point t, double seconds);

// The quiet (no louder than kLevel) in samples [from, to): how much, and its
// longest run, in samples from `from`.
struct Quiet {
  std::size_t total = 0, from = 0, to = 0;
};
Quiet QuietIn(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to);

// A beep's sound file as the beeps test needs it: how long it sounds, and
// how much of it is quiet.
struct BeepSound {
  double seconds = 0, quietSeconds = 0;
};
BeepSound ReadBeepSound(const std::filesystem::path& root, const char* name);

// Sounds heard, each from its start to its end in seconds after a moment.
using Heard = std::vector<std::pair<double, double>>;

class BeepsHeard : public EventsTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Listens as a listening test does (judged against its control): each run
  // with the recording running. The beeps are asked for on the user-interface
  // thread; some tests play live sound beside them.
  void Listen(const std::function<void(ListeningRun&)>& listen);

  // Chooses the sound (its index in the list) and the alarm sound's box.
  void UseSound(int index, bool alarmSound) {
    static_cast<QComboBox*>(page_->Item(QV_cEventSetup::kSound))->setCurrentIndex(index);
    static_cast<QCheckBox*>(page_->Item(QV_cEventSetup::kSoundOn))->setChecked(alarmSound);
  }
  Clock::time_point ClickTest() {
    const Clock::time_point at = Clock::now();
    QTest::mouseClick(page_->Item(QV_cEventSetup::kTest), Qt::LeftButton);
    return at;
  }
  void RecordUntil(Clock::time_point t, double extraSeconds) {
    ASSERT_TRUE(WaitFor([&] { return recorder_.Reached(t, extraSeconds); }));
  }
  // Where each beep starts and ends from time t on, in seconds after t. With
  // the beep's sound, beeps that ran into each other are parted (PartBeeps);
  // else sound that runs on is one beep (beeps that overlap are mixed).
  Heard Beeps(Clock::time_point t, const BeepSound* sound = nullptr);
  // A beep heard from start to end (seconds after t) sounds as long as its
  // file: shorter, part of it is missing; longer with quiet inside that the
  // file does not have, the sound broke off within it; longer with sound,
  // something else sounds with it.
  void CheckWhole(ListeningRun& run, Clock::time_point t, double start, double end, const BeepSound& sound,
                  const std::string& which);
  // The beeps heard after a click against the beeps due (seconds after the
  // click): each sound heard is matched to the next beep due when it starts
  // within kBeepSeconds of it, or later but before the beep after it is due
  // (that beep heard late); a sound before that is early or extra (never the
  // machine's), a beep whose time passed without its sound is late.
  void CheckBeepsAtTheirTimes(ListeningRun& run, Clock::time_point clicked, const std::vector<double>& due,
                              const Heard& beeps, const BeepSound& sound, double heardUntil, const std::string& which);
  static std::string Describe(const Heard& beeps);

  std::unique_ptr<QV_cEventSetup> page_;
  SoundRecorder recorder_{*SoundServerEnvironment::Current()};
};

}  // namespace beeps_heard
