# Sourced by run.sh and package.sh: installs what is missing and builds the Release tree in
# $BUILD (VESK_BUILD_DIR, build-release/ by default, relative names below the checkout $HERE).
BUILD=${VESK_BUILD_DIR:-build-release}
case "$BUILD" in /*) ;; *) BUILD="$HERE/$BUILD" ;; esac

VESK_STAMP_DIR="$BUILD" "$HERE/scripts/install-deps.sh"
# Configured once; after that the build re-configures itself when its inputs change.
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$HERE" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_BUILD_TESTS=OFF -DVESK_BUILD_BENCH=OFF
fi
cmake --build "$BUILD" -j "$(nproc)"
