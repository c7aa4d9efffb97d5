#!/usr/bin/env bash
# Proves the timing judges (the listening tests and the UI-block meter):
# breaks the program on purpose, in small and clearly audible (or felt) ways,
# in a scratch clone of this repository, and runs the test that should catch
# each break RUNS times with BUSY busy loops beside it (a break marked
# "pinned" runs with the test and the loops on one processor). Every break
# must FAIL every run: a pass or a "not judged" means the test cannot be
# trusted. Not part of CI (it takes a while); its table goes into a closing
# note.
#
#   scripts/break_listening.sh [--runs N] [--busy N] [--dir FOLDER] [BREAK...]
#
# With no BREAK, every break below is tried; --list names them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=3
busy=8
scratch=/tmp/karv-breaks
chosen=()
while (($#)); do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --busy) busy=$2; shift 2 ;;
    --dir) scratch=$2; shift 2 ;;
    --list) chosen=(list); shift ;;
    *) chosen+=("$1"); shift ;;
  esac
done

# Each break: the file it edits, a Perl substitution, the test program, its
# filter, and "pinned" when it runs on one processor with the loops.
declare -A file edit program filter pinned
add() { file[$1]=$2; edit[$1]=$3; program[$1]=$4; filter[$1]=$5; pinned[$1]=${6-}; }
add beeps-400ms panels/QV_cEventSetup.h 's/kTestBeepMs = 600;/kTestBeepMs = 400;/' \
  beeps_heard_test 'BeepsHeard.TestPlaysThreeWholeBeepsSixHundredMillisecondsApart'
add alarm-beeps-500ms panels/alarm_notice.h 's/kTickMs = 700;/kTickMs = 500;/' \
  beeps_heard_test 'AlarmBeepsHeard.EveryBlinkTickOfAnAlarmBeeps'
add server-looked-for-every-3s platform/sound/sound_stream.h \
  's/kReconnectMilliseconds = 500;/kReconnectMilliseconds = 3000;/' \
  audio_heard_test 'AudioHeard.AfterTheServerWasAwayTheChosenChannelIsHeardAgainWithinTwoSeconds'
add player-server-looked-for-every-3s platform/sound/sound_stream.h \
  's/kReconnectMilliseconds = 500;/kReconnectMilliseconds = 3000;/' \
  player_sound_test 'PlayerSound.FileSoundComesBackWithinTwoSecondsOfTheServer'
# Silent for good once a write request comes a second after the one before
# (the server stalled).
add muted-after-a-stall platform/sound/sound_stream.cpp \
  's/(    const bool more = source\(buffer.data\(\), bytes, NextHeardAt\(\)\);\n)/$1    static auto lastFeed = Clock::now(); static bool stalled = false;\n    if (Clock::now() - lastFeed > std::chrono::seconds(1)) stalled = true;\n    lastFeed = Clock::now();\n    if (stalled) std::fill(buffer.begin(), buffer.end(), 0);\n/' \
  audio_heard_test 'AudioHeard.AfterAServerStallTheSoundIsBackInStepWithItsPictureWithinThreeSeconds'
add every-25th-chunk-dropped video/audio/audio_player.cpp \
  's/(  if \(!bytes \|\| length <= 0\) return;\n)/$1  static std::atomic<int> chunks{0};\n  if (++chunks % 25 == 0) return;\n/' \
  audio_heard_test 'AudioHeard.SteadyLiveToneHasNoGapAndNoJump'
# Every other chunk of live sound left out: some flashes' bursts are never heard.
add every-other-chunk-dropped video/audio/audio_player.cpp \
  's/(  if \(!bytes \|\| length <= 0\) return;\n)/$1  static std::atomic<int> chunks{0};\n  if (++chunks % 2 == 0) return;\n/' \
  live_sound_in_step_test 'Streams/LiveSoundInStep.EachFlashIsHeardWithItsPicture/cif_flash_reordered_264_at_30*'
add live-sound-silent video/audio/audio_player.cpp \
  's/(  if \(!bytes \|\| length <= 0\) return;\n)/$1  if (delay != Clock::duration{}) return;\n/' \
  audio_heard_test 'AudioHeard.SteadyLiveToneHasNoGapAndNoJump'
add sound-100ms-ahead-of-its-picture video/audio/QV_cWaveWnd.h \
  's/kBehindPictureMilliseconds = \d+;/kBehindPictureMilliseconds = -100;/' \
  audio_heard_test 'AudioHeard.AfterAServerStallTheSoundIsBackInStepWithItsPictureWithinThreeSeconds'
add sound-250ms-behind-its-picture video/audio/QV_cWaveWnd.h \
  's/kBehindPictureMilliseconds = \d+;/kBehindPictureMilliseconds = 250;/' \
  beeps_heard_test 'BeepsHeard.UnmuteAfterBeepsWhileMutedBringsBackTheLiveSoundOfTheMoment'
add file-sound-300ms-late video/window/window_player.cpp \
  's/kFileSoundBehindMilliseconds = \d+;/kFileSoundBehindMilliseconds = 330;/' \
  player_sound_test 'PlayerSound.FileSoundStartsWithItsFirstChunkAndItsPicture'
# The program's own work on the sound's way: 150 ms of processor time for
# every chunk of 0.2 s the sound thread decodes.
add own-work-on-the-sound-thread video/audio/audio_player.cpp \
  's/(    decoder.Decode\(packet.bytes.data\(\), packet.bytes.size\(\), samples\);\n)/$1    { timespec a{}, b{}; clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a); do clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b); while ((b.tv_sec - a.tv_sec) * 1000000000L + b.tv_nsec - a.tv_nsec < 150000000L); }\n/' \
  audio_heard_test 'AudioHeard.SteadyLiveToneHasNoGapAndNoJump'
# An uninterruptible wait the sound thread starts itself: every tenth chunk
# it waits 300 ms for a child it forked.
add own-uninterruptible-wait-on-the-sound-thread video/audio/audio_player.cpp \
  's/(    decoder.Decode\(packet.bytes.data\(\), packet.bytes.size\(\), samples\);\n)/$1    static int decoded = 0; if (++decoded % 10 == 0) { const pid_t child = vfork(); if (child == 0) { const timespec nap{0, 300000000}; nanosleep(&nap, nullptr); _exit(0); } waitpid(child, nullptr, 0); }\n/; s/(#include <cmath>\n)/$1#include <sys\/wait.h>\n#include <unistd.h>\n/' \
  audio_heard_test 'AudioHeard.SteadyLiveToneHasNoGapAndNoJump'
# The sound thread lowered to the class of work that runs only when nothing
# else wants a processor.
add sound-thread-sched-idle video/audio/audio_player.cpp \
  's/(  NameThisThread\("karv-audio"\);\n)/$1  { sched_param none{}; sched_setscheduler(0, SCHED_IDLE, &none); }\n/; s/(#include <cmath>\n)/$1#include <sched.h>\n/' \
  audio_heard_test 'AudioHeard.SteadyLiveToneHasNoGapAndNoJump'
# The sound stream's thread (the one the server asks for sound) at nice 19,
# each run's: pinned with the loops, for a thread at nice 19 is starved only
# where a loop shares its processor.
add sound-stream-thread-nice-19 video/audio/audio_output.cpp \
  's/(        fifo_->Read\(data, size, heardAt\);\n)/$1        thread_local const bool lowered = setpriority(PRIO_PROCESS, 0, 19) == 0; (void)lowered;\n/; s/(#include <algorithm>\n)/$1#include <sys\/resource.h>\n/' \
  audio_heard_test 'AudioHeard.SteadyLiveToneHasNoGapAndNoJump' pinned
# Live sound aimed just outside what an operator takes as in step: 60 ms
# ahead of its picture, or 160 ms behind it.
add sound-aimed-60ms-ahead video/audio/QV_cWaveWnd.h \
  's/kBehindPictureMilliseconds = \d+;/kBehindPictureMilliseconds = -60;/' \
  audio_heard_test 'AudioHeard.AfterAServerStallTheSoundIsBackInStepWithItsPictureWithinThreeSeconds'
add sound-aimed-160ms-behind video/audio/QV_cWaveWnd.h \
  's/kBehindPictureMilliseconds = \d+;/kBehindPictureMilliseconds = 160;/' \
  audio_heard_test 'AudioHeard.AfterAServerStallTheSoundIsBackInStepWithItsPictureWithinThreeSeconds'
# 60 ms of silence every 3 s.
add short-gap-every-3s video/audio/audio_output.cpp \
  's/(        fifo_->Read\(data, size, heardAt\);\n)/$1        static Clock::time_point next = heardAt + std::chrono::seconds(3), quietUntil{};\n        if (heardAt >= next) { quietUntil = heardAt + std::chrono::milliseconds(60); next = heardAt + std::chrono::seconds(3); }\n        if (heardAt < quietUntil) std::fill(data, data + size, std::uint8_t(0));\n/' \
  audio_heard_test 'AudioHeard.SteadyLiveToneHasNoGapAndNoJump'
# A lost sound server looked for every 1.6 s, just past the 1.5 s the
# program may take between two looks.
add server-looked-for-every-1600ms platform/sound/sound_stream.h \
  's/kReconnectMilliseconds = 500;/kReconnectMilliseconds = 1600;/' \
  audio_heard_test 'AudioHeard.AfterTheServerWasAwayTheChosenChannelIsHeardAgainWithinTwoSeconds'
# The user-interface thread busy-waits 400 ms after every log-on answer,
# pinned with the busy loops to one processor.
add ui-spins-400ms-after-a-log-on panels/QV_cLogBox.cpp \
  's/(void QV_cLogBox::SetChecking\(bool checking\) \{\n)/$1  for (const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(checking ? 0 : 400); std::chrono::steady_clock::now() < until;) {\n  }\n/' \
  log_box_test 'LogBoxTest.LogOnsNeverHoldTheUiThread' pinned
# A recording's sound started at the frame it came with, not where the DVR
# took it.
add file-sound-at-the-frame-it-came-with video/window/window_player.cpp \
  's/FrameDue\(f - current\) - AudioPlayer::SoundLength\(length\)/FrameDue(f - current)/' \
  player_sound_test 'PlayerSound.ARecordingMadeLiveIsHeardWithItsPictureFromTheStart'

if [[ "${chosen[*]-}" == list ]]; then
  printf '%s\n' "${!file[@]}" | sort
  exit 0
fi
((${#chosen[@]})) || mapfile -t chosen < <(printf '%s\n' "${!file[@]}" | sort)
for b in "${chosen[@]}"; do [[ -n "${file[$b]-}" ]] || { echo "no break named $b (--list)" >&2; exit 2; }; done

"$top/scripts/install-deps.sh"
rm -rf "$scratch"
git clone -q "$top" "$scratch"
cd "$scratch"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKARV_SANITIZE=ON -DKARV_BUILD_TESTS=ON >/dev/null
export QT_QPA_PLATFORM=offscreen
source "$scratch/scripts/sanitizer-options.sh"
export KARV_PROGRAM_DIR="$scratch/build/program"

loops=()
stop_loops() { ((${#loops[@]})) && kill "${loops[@]}" 2>/dev/null; loops=(); }
trap stop_loops EXIT
table=()
for b in "${chosen[@]}"; do
  git checkout -q -- .
  before=$(md5sum "${file[$b]}")
  perl -0pi -e "${edit[$b]}" "${file[$b]}"
  [[ "$(md5sum "${file[$b]}")" != "$before" ]] || { echo "break $b no longer applies to ${file[$b]}" >&2; exit 1; }
  echo "== $b: building ${program[$b]}"
  cmake --build build --target "${program[$b]}" >/dev/null
  # Pinned: the test and the loops on the last processor.
  pin=()
  [[ -n "${pinned[$b]}" ]] && pin=(taskset -c "$(($(nproc) - 1))")
  for ((i = 0; i < busy; ++i)); do "${pin[@]}" bash -c 'while :; do :; done' & loops+=($!); done
  results=""
  for ((r = 1; r <= runs; ++r)); do
    log="$scratch/$b-run$r.log"
    set +e
    "${pin[@]}" "build/tests/${program[$b]}" --gtest_filter="${filter[$b]}" >"$log" 2>&1
    status=$?
    set -e
    case $status in
      0) verdict=PASSED ;;
      77) verdict="NOT JUDGED" ;;
      *) verdict=FAILED ;;
    esac
    echo "   run $r: $verdict ($log)"
    results+="${results:+, }$verdict"
  done
  stop_loops
  table+=("$b${pinned[$b]:+ (pinned)} | ${filter[$b]} | $results")
done
git checkout -q -- .
echo
echo "break | test | runs with $busy busy loops beside it"
printf '%s\n' "${table[@]}"
