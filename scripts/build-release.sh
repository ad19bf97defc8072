# Sourced by run.sh and package.sh: installs what is missing and builds the Release tree in
# $BUILD (VESK_BUILD_DIR, build-release/ by default, relative names below the checkout $HERE)
# with $JOBS compilers at once (VESK_JOBS, else CMAKE_BUILD_PARALLEL_LEVEL, else nproc).
BUILD=${VESK_BUILD_DIR:-build-release}
case "$BUILD" in /*) ;; *) BUILD="$HERE/$BUILD" ;; esac

VESK_STAMP_DIR="$BUILD" "$HERE/scripts/install-deps.sh"
# Configured once; after that the build re-configures itself when its inputs change.
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$HERE" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_BUILD_TESTS=OFF -DVESK_BUILD_BENCH=OFF
fi
# One job per processor, unless VESK_JOBS or CMake's own CMAKE_BUILD_PARALLEL_LEVEL names
# fewer: a machine with little memory runs out of it with many compilers at once.
JOBS=${VESK_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}
cmake --build "$BUILD" -j "$JOBS"
