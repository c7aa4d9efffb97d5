#!/usr/bin/env bash
# Installs what is missing, builds in Release (benchmarks included) and starts
# the main program from its program folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKARV_BUILD_TESTS=OFF -DKARV_BUILD_BENCH=ON
cmake --build "$top/build/release"
echo "Program folder: $top/build/release/program"
exec "$top/build/release/program/QV_KARV" "$@"
