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
  source "$top/scripts/sanitizer-options.sh"
  cd "$top/build/asan"
  run_ctest asan
)

cmake -S "$top" -B "$top/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKARV_SANITIZE=thread \
  -DKARV_BUILD_TESTS=ON
cmake --build "$top/build/tsan" --target karv_threaded_tests
(
  source "$top/scripts/sanitizer-options.sh"
  cd "$top/build/tsan"
  run_ctest tsan -L threaded
)

if [[ -s "$not_judged" ]]; then
  echo "NOT JUDGED: these listening tests could not tell the machine's faults from the program's:"
  cat "$not_judged"
else
  echo "Every listening test was judged."
fi
