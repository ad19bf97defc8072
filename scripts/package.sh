#!/usr/bin/env bash
# Builds the Release tree and makes the Debian package vesk_<version>_amd64.deb in the caller's
# folder; `sudo apt install ./vesk_<version>_amd64.deb` installs it with what it needs.
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The same Release tree as ./run.sh's.
source "$HERE/scripts/build-release.sh"
rm -rf "$BUILD/package"
cpack --config "$BUILD/CPackConfig.cmake" -B "$BUILD/package"
shopt -s nullglob
debs=("$BUILD"/package/vesk_*_amd64.deb)
if [ ${#debs[@]} -ne 1 ]; then
  echo "CPack made no package in $BUILD/package."
  exit 1
fi
# Debian's errors fail the package; its warnings are listed.
"$HERE/packaging/lintian.sh" "${debs[0]}" || exit 1
cp "${debs[0]}" .
name=$(basename "${debs[0]}")
echo "Made $PWD/$name; install it with: sudo apt install ./$name"
