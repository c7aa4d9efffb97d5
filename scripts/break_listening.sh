#!/usr/bin/env bash
# Proves the listening tests: breaks the program on purpose, in small and
# clearly audible ways, in a scratch clone of this repository, and runs the
# listening test that should catch each break RUNS times with BUSY busy loops
# beside it. Every break must FAIL every run: a pass or a "not judged" means
# the test cannot be trusted. Not part of CI (it takes a while); its table
# goes into a closing note.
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

# Each break: the file it edits, a Perl substitution, the test program and
# its filter.
declare -A file edit program filter
add() { file[$1]=$2; edit[$1]=$3; program[$1]=$4; filter[$1]=$5; }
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
add live-sound-silent video/audio/audio_player.cpp \
  's/(  if \(!bytes \|\| length <= 0\) return;\n)/$1  if (delay != Clock::duration{}) return;\n/' \
  audio_heard_test 'AudioHeard.SteadyLiveToneHasNoGapAndNoJump'
add sound-100ms-ahead-of-its-picture video/audio/QV_cWaveWnd.h \
  's/kBehindPictureMilliseconds = \d+;/kBehindPictureMilliseconds = -100;/' \
  audio_heard_test 'AudioHeard.AfterAServerStallTheSoundIsBackInStepWithItsPictureWithinThreeSeconds'
add sound-250ms-behind-its-picture video/audio/QV_cWaveWnd.h \
  's/kBehindPictureMilliseconds = \d+;/kBehindPictureMilliseconds = 250;/' \
  beeps_heard_test 'BeepsHeard.UnmuteAfterBeepsWhileMutedBringsBackTheLiveSoundOfTheMoment'
add file-sound-300ms-late video/window/QV_c264Wnd_play.cpp \
  's/kFileSoundBehindMilliseconds = \d+;/kFileSoundBehindMilliseconds = 330;/' \
  player_sound_test 'PlayerSound.FileSoundStartsWithItsFirstChunkAndItsPicture'
# A recording's sound started at the frame it came with, not where the DVR
# took it.
add file-sound-at-the-frame-it-came-with video/window/QV_c264Wnd_play.cpp \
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
# A quarantine of 32 MB, not 256: each time it is full, the thread that frees
# next recycles a tenth of it, and 25 MB at a time (unmapped, with a TLB flush
# on every processor) held a play thread for half a second on a busy machine.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:quarantine_size_mb=32"
export LSAN_OPTIONS="suppressions=$scratch/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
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
  for ((i = 0; i < busy; ++i)); do (while :; do :; done) & loops+=($!); done
  results=""
  for ((r = 1; r <= runs; ++r)); do
    log="$scratch/$b-run$r.log"
    set +e
    "build/tests/${program[$b]}" --gtest_filter="${filter[$b]}" >"$log" 2>&1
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
  table+=("$b | ${filter[$b]} | $results")
done
git checkout -q -- .
echo
echo "break | test | runs with $busy busy loops beside it"
printf '%s\n' "${table[@]}"
