#!/usr/bin/env bash
# Installs what is missing, builds (Release) and starts vesk with an optional project file.
#   ./run.sh [project.vesk]                          a relative name is taken from the caller's folder
#   ./run.sh --simulated-amplifier [project.vesk]    with a simulated amplifier on a pseudo terminal
#   ./run.sh --simulated-amplifier="--test-level -20" --simulated-amplifier="--protect on" ...
#                                                    one amplifier each, with the simulator's options
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$HERE/scripts/build-release.sh"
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
# vesk itself starts the simulated amplifiers for --simulated-amplifier, as an installed vesk does;
# every argument reaches it as given.
exec "${RUN[@]}" "$@"
