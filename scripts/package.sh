#!/usr/bin/env bash
# Builds the Release tree and makes the Debian package vesk_<version>_amd64.deb in the caller's
# folder; `sudo apt install ./vesk_<version>_amd64.deb` installs it with what it needs.
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${VESK_BUILD_DIR:-build-release}
case "$BUILD" in /*) ;; *) BUILD="$HERE/$BUILD" ;; esac

VESK_STAMP_DIR="$BUILD" "$HERE/scripts/install-deps.sh"
# The same Release tree as ./run.sh's, configured once.
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$HERE" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_BUILD_TESTS=OFF -DVESK_BUILD_BENCH=OFF
fi
cmake --build "$BUILD" -j "$(nproc)"
rm -rf "$BUILD/package"
cpack --config "$BUILD/CPackConfig.cmake" -B "$BUILD/package"
shopt -s nullglob
debs=("$BUILD"/package/vesk_*_amd64.deb)
if [ ${#debs[@]} -ne 1 ]; then
  echo "CPack made no package in $BUILD/package."
  exit 1
fi
cp "${debs[0]}" .
name=$(basename "${debs[0]}")
echo "Made $PWD/$name; install it with: sudo apt install ./$name"
