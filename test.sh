#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# The tests that render run on the xcb platform: all of them share one X server, which must not
# reset when its last client leaves (-noreset): a test that connects during a reset is refused.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
BUILD=${VESK_BUILD_DIR:-build}
JOBS=${VESK_JOBS:-$(nproc)}
# A warning fails the run, in the tested tree and in the Release tree that run.sh and the package
# build: the optimiser of the Release build sees warnings the other does not.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON ${VESK_CMAKE_ARGS:-}
cmake --build "$BUILD" -j "$JOBS"
cmake -S . -B "$BUILD-release-check" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_BUILD_TESTS=OFF \
    -DVESK_BUILD_BENCH=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build "$BUILD-release-check" -j "$JOBS"
cd "$BUILD"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" ctest --output-on-failure -j "$JOBS" "$@" | tee "$log" || status=$?
# These two run under umockdev, which every machine that runs this script has: a skip means the
# run did not happen.
if grep -E "Test +#[0-9]+: (vesk-e2e-tests|quibeldevices-serial-udev-tests) .*Skipped" "$log"; then
    echo "test.sh: the end-to-end or udev tests skipped; they must run here" >&2
    exit 1
fi
exit "$status"
