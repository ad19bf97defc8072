#!/usr/bin/env bash
# Installs what is missing, builds (Release) and starts vesk with an optional project file.
#   ./run.sh [project.vesk]                          a relative name is taken from the caller's folder
#   ./run.sh --simulated-amplifier [project.vesk]    with a simulated amplifier on a pseudo terminal
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BUILD=${VESK_BUILD_DIR:-build-release}
case "$BUILD" in /*) ;; *) BUILD="$HERE/$BUILD" ;; esac

SIMULATE=0
ARGS=()
for arg in "$@"; do
  if [ "$arg" = "--simulated-amplifier" ]; then SIMULATE=1; else ARGS+=("$arg"); fi
done

VESK_STAMP_DIR="$BUILD" "$HERE/scripts/install-deps.sh"
# Configured once; after that the build re-configures itself when its inputs change.
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$HERE" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_BUILD_TESTS=OFF -DVESK_BUILD_BENCH=OFF
fi
TARGETS=(all)
# The simulator is test support, outside the default build without tests.
[ "$SIMULATE" = 1 ] && TARGETS+=(tbx-amplifier-simulator)
cmake --build "$BUILD" -j "$(nproc)" --target "${TARGETS[@]}"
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
if [ "$SIMULATE" = 0 ]; then
  exec "${RUN[@]}" ${ARGS[@]+"${ARGS[@]}"}
fi

# A simulated amplifier on a fresh pseudo terminal, named by the setting vesk reads; it ends
# with vesk.
SIMDIR=$(mktemp -d "${TMPDIR:-/tmp}/vesk-simulator.XXXXXX")
SIMULATOR_PID=
stop_simulator() {
  if [ -n "$SIMULATOR_PID" ]; then
    kill "$SIMULATOR_PID" 2>/dev/null || true
    wait "$SIMULATOR_PID" 2>/dev/null || true
  fi
  rm -rf "$SIMDIR"
}
trap 'status=$?; stop_simulator; exit "$status"' EXIT
"$BUILD/bin/tbx-amplifier-simulator" --link "$SIMDIR/amplifier" >"$SIMDIR/simulator.log" 2>&1 &
SIMULATOR_PID=$!
for _ in $(seq 100); do
  [ -e "$SIMDIR/amplifier" ] && break
  kill -0 "$SIMULATOR_PID" 2>/dev/null || break
  sleep 0.05
done
if [ ! -e "$SIMDIR/amplifier" ]; then
  echo "The simulated amplifier did not start: $(cat "$SIMDIR/simulator.log")"
  exit 1
fi
echo "Simulated amplifier on $SIMDIR/amplifier."
export QUIBELDEVICES_SERIAL_SIMULATED_PORTS="$SIMDIR/amplifier"
status=0
"${RUN[@]}" ${ARGS[@]+"${ARGS[@]}"} || status=$?
exit "$status"
