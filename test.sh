#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# The tests that render run on the xcb platform: all of them share one X server.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
BUILD=${VESK_BUILD_DIR:-build}
JOBS=${VESK_JOBS:-$(nproc)}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${VESK_CMAKE_ARGS:-}
cmake --build "$BUILD" -j "$JOBS"
cd "$BUILD"
xvfb-run -a -s "-screen 0 1600x1000x24" ctest --output-on-failure -j "$JOBS" "$@"
