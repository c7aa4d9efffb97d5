#!/usr/bin/env bash
# Installs what is missing, builds in Release (benchmarks included) and starts
# the main program from its program folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKARV_BUILD_TESTS=OFF -DKARV_BUILD_BENCH=ON
cmake --build "$top/build/release"
program="$top/build/release/program"
echo "Program folder: $program"
# A first start gets the empty site database put into place.
[[ -f "$program/db/db.mdb" ]] || "$program/QV_DatabaseInstall" COMMIT
exec "$program/QV_KARV" "$@"
