#!/usr/bin/env bash
# Installs what is missing (the program's packages and the tests'), builds
# with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test
# with ctest (the replay of the fuzz targets' committed corpora included);
# then builds the threaded tests with ThreadSanitizer in a second build
# folder and runs them (ctest -L threaded; tests/CMakeLists.txt lists them).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" --tests
export QT_QPA_PLATFORM=offscreen

# A listening test that could not tell the machine's faults from the
# program's ends with the status ctest shows as "Skipped", never as passed:
# each is listed, with its account, at the end.
mkdir -p "$top/build"
not_judged="$top/build/not-judged.txt"
: >"$not_judged"
run_ctest() {  # in a build folder; $1: the build's name, the rest: ctest's arguments
  local build=$1
  shift
  ctest --output-on-failure --timeout 900 -j "$(nproc)" "$@" | tee ctest-output.txt
  if grep -q '(Skipped)$' ctest-output.txt; then
    sed -n "s/^[[:space:]]*[0-9]* - \([^ ]*\) (Skipped)$/$build: \1/p" ctest-output.txt >>"$not_judged"
    awk '/NOT JUDGED/,/\[  SKIPPED \]/' Testing/Temporary/LastTest.log | sed 's/^/    /' >>"$not_judged"
  fi
}

cmake -S "$top" -B "$top/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKARV_SANITIZE=ON \
  -DKARV_BUILD_TESTS=ON
cmake --build "$top/build/asan"
(
  # A quarantine of 32 MB, not 256: each time it is full, the thread that frees
  # next recycles a tenth of it, and 25 MB at a time (unmapped, with a TLB flush
  # on every processor) held a play thread for half a second on a busy machine.
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:quarantine_size_mb=32"
  export LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  cd "$top/build/asan"
  run_ctest asan
)

cmake -S "$top" -B "$top/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKARV_SANITIZE=thread \
  -DKARV_BUILD_TESTS=ON
cmake --build "$top/build/tsan" --target karv_threaded_tests
(
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$top/scripts/tsan.supp"
  cd "$top/build/tsan"
  run_ctest tsan -L threaded
)

if [[ -s "$not_judged" ]]; then
  echo "NOT JUDGED: these listening tests could not tell the machine's faults from the program's:"
  cat "$not_judged"
else
  echo "Every listening test was judged."
fi
