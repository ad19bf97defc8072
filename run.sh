#!/usr/bin/env bash
# Installs what is missing, builds (Release) and starts vesk with an optional project file.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
BUILD=${VESK_BUILD_DIR:-build-release}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_BUILD_TESTS=OFF -DVESK_BUILD_BENCH=OFF
cmake --build "$BUILD" -j "$(nproc)"
VESK="$BUILD/bin/vesk"
if [ ! -x "$VESK" ]; then
  echo "vesk is not built yet: the launcher does not exist in this tree."
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running vesk under xvfb-run."
  exec xvfb-run -a "$VESK" "$@"
fi
exec "$VESK" "$@"
