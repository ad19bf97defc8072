#!/usr/bin/env bash
# Makes the quick start guide's pictures of the screens again, from the real window: builds the
# test tree, runs the end-to-end test (vesk on its own X server with a simulated amplifier on a
# umockdev USB port, driven by real input) and keeps the grabs the guide shows in docs/images.
# Run it when a screen changes, then look the pictures over and commit them.
#   scripts/guide-pictures.sh        the test tree in build/ (VESK_TEST_BUILD_DIR names another)
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${VESK_TEST_BUILD_DIR:-build}
case "$BUILD" in /*) ;; *) BUILD="$HERE/$BUILD" ;; esac
PICTURES="$HERE/docs/images"
JOBS=${VESK_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}

VESK_STAMP_DIR="$BUILD" "$HERE/scripts/install-deps.sh"
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$HERE" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD" -j "$JOBS" --target vesk-e2e-tests vesk
mkdir -p "$PICTURES"
# The end-to-end test brings its own X server; ctest runs it under umockdev-wrapper.
VESK_GUIDE_PICTURES="$PICTURES" ctest --test-dir "$BUILD" -R '^vesk-e2e-tests$' --output-on-failure
echo "The guide's pictures are in $PICTURES:"
ls -1 "$PICTURES"
echo "The next build writes them into QuickStartGuide.pdf."
