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

cmake -S "$top" -B "$top/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKARV_SANITIZE=ON \
  -DKARV_BUILD_TESTS=ON
cmake --build "$top/build/asan"
(
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
  export LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  cd "$top/build/asan"
  ctest --output-on-failure --timeout 900 -j "$(nproc)"
  # A listening test that could not tell the machine's fault from the
  # program's says so; it is listed here, never passed over in silence.
  grep -h "NOT JUDGED" Testing/Temporary/LastTest.log || true
)

cmake -S "$top" -B "$top/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKARV_SANITIZE=thread \
  -DKARV_BUILD_TESTS=ON
cmake --build "$top/build/tsan" --target karv_threaded_tests
(
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$top/scripts/tsan.supp"
  cd "$top/build/tsan"
  ctest --output-on-failure --timeout 900 -j "$(nproc)" -L threaded
  grep -h "NOT JUDGED" Testing/Temporary/LastTest.log || true
)
