#!/usr/bin/env bash
# Builds one libFuzzer target with clang-14 and runs it for a bounded time.
#   scripts/fuzz.sh TARGET SECONDS [libFuzzer options ...]
# TARGET is a name under fuzz/corpus/ (hux_server, project_archive, ...). The run starts from
# the kept seeds and regressions and writes what it finds new to $BUILD/fuzz-work/TARGET/corpus;
# an input that breaks a check lands in $BUILD/fuzz-work/TARGET/crashes/. Keep such an input
# in fuzz/regressions/TARGET/ once its fault is mended: the replay test then holds it.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [libFuzzer options ...]" >&2
  exit 2
fi
TARGET=$1
SECONDS_LIMIT=$2
shift 2
if [ ! -d "fuzz/corpus/$TARGET" ]; then
  echo "no fuzz target $TARGET; there are: $(ls fuzz/corpus | tr '\n' ' ')" >&2
  exit 2
fi

scripts/install-deps.sh
# The build and CI never need clang: only this script installs it.
missing=()
for p in clang-14 libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Absolute: a target may change its working folder, and libFuzzer writes to these paths.
BUILD=$(realpath -m "${VESK_FUZZ_BUILD_DIR:-build-fuzz-clang}")
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DVESK_FUZZ=ON -DVESK_BUILD_TESTS=OFF -DVESK_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j "${VESK_FUZZ_JOBS:-$(nproc)}" --target "fuzz-$TARGET"

WORK="$BUILD/fuzz-work/$TARGET"
mkdir -p "$WORK/corpus" "$WORK/crashes"
inputs=("$WORK/corpus" "$PWD/fuzz/corpus/$TARGET")
[ -d "fuzz/regressions/$TARGET" ] && inputs+=("$PWD/fuzz/regressions/$TARGET")
export LSAN_OPTIONS="suppressions=$PWD/cmake/lsan.supp:print_suppressions=0"
exec "$BUILD/bin/fuzz-$TARGET" -max_total_time="$SECONDS_LIMIT" -timeout=30 -rss_limit_mb=4096 \
  -artifact_prefix="$WORK/crashes/" -print_final_stats=1 "$@" "${inputs[@]}"
