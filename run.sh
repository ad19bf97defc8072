#!/usr/bin/env bash
# Installs what is missing, builds (Release) and starts vesk with an optional project file.
#   ./run.sh [project.vesk]                          a relative name is taken from the caller's folder
#   ./run.sh --simulated-amplifier [project.vesk]    with a simulated amplifier on a pseudo terminal
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BUILD=${VESK_BUILD_DIR:-build-release}
case "$BUILD" in /*) ;; *) BUILD="$HERE/$BUILD" ;; esac

VESK_STAMP_DIR="$BUILD" "$HERE/scripts/install-deps.sh"
# Configured once; after that the build re-configures itself when its inputs change.
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$HERE" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_BUILD_TESTS=OFF -DVESK_BUILD_BENCH=OFF
fi
cmake --build "$BUILD" -j "$(nproc)"
VESK="$BUILD/bin/vesk"
if [ ! -x "$VESK" ]; then
  echo "vesk is not built yet: the launcher does not exist in this tree."
  exit 1
fi

RUN=("$VESK")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: vesk runs on a virtual display (xvfb-run), where no window shows; stop it with Ctrl+C."
  RUN=(xvfb-run -a "$VESK")
fi
# vesk itself starts the simulated amplifier for --simulated-amplifier, as an installed vesk does.
exec "${RUN[@]}" "$@"
