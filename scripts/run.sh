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
# A first start gets the empty site database put into place: an empty
# address book and no account (the first log-on makes the administrator).
[[ -f "$program/db/db.mdb" ]] || "$program/QV_DatabaseInstall" COMMIT
if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]]; then
  echo "QV_KARV is a windowed program: run it on an X11 or Wayland desktop (DISPLAY is not set)." >&2
  exit 1
fi
exec "$program/QV_KARV" "$@"
