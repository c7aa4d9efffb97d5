#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ as libFuzzer programs with clang (AddressSanitizer
# and UndefinedBehaviorSanitizer on) and runs each, one after the other, for
# SECONDS (default 60), starting from its committed seed corpus.
#
#   scripts/fuzz.sh [SECONDS]
#
# Inputs that reach new code are kept in build/fuzz/corpus/<target>/ (not
# committed). An input that crashes, leaks or breaks a property stops its
# target and is saved in build/fuzz/findings/<target>/; the script then exits 1.
# Each target's log is build/fuzz/logs/<target>.log; a summary ends the run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
"$top/scripts/install-deps.sh" clang-14 libclang-rt-14-dev

build="$top/build/fuzz"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DKARV_SANITIZE=ON -DKARV_FUZZ=ON -DKARV_BUILD_TESTS=OFF
cmake --build "$build" --target karv_fuzz_targets

source "$top/scripts/sanitizer-options.sh"
mkdir -p "$build/logs"
failed=()
summary=()
for program in "$build"/fuzz/*_fuzz; do
  name=$(basename "$program" _fuzz)
  mkdir -p "$build/corpus/$name" "$build/findings/$name"
  echo "== $name (${seconds} s)"
  log="$build/logs/$name.log"
  if ! "$program" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$build/findings/$name/" "$build/corpus/$name" "$top/fuzz/corpus/$name" >"$log" 2>&1; then
    failed+=("$name")
    tail -n 40 "$log"
  fi
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  summary+=("$(printf '%-18s execs %-10s exec/s %-7s %s' "$name" "$execs" "$rate" \
    "$(grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[0-9]+[a-zA-Z]*' <<<"$last")")")
done

echo "== summary (${seconds} s per target)"
printf '%s\n' "${summary[@]}"
if ((${#failed[@]})); then
  echo "Findings in: ${failed[*]} (inputs under $build/findings/)"
  exit 1
fi
