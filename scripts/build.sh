#!/usr/bin/env bash
# Builds both halves: the Windows build (TARVO, the middleware DLLs, the Windows tests) with
# the i686 cross compiler, and the native build (the middleware's server and tools).
#   scripts/build.sh        everything
#   scripts/build.sh run    only what scripts/run.sh runs: TARVO.exe and the two middleware
#                           libraries, the queue manager server and its control tool
#   TARVO_BUILD_TYPE    CMake build type (default RelWithDebInfo)
#   TARVO_BUILD_DIR     where the two trees go, as win/ and native/ (default build)
#   TARVO_BUILD_TARGET  one target to build in both (default everything), e.g. benchmarks
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
type=${TARVO_BUILD_TYPE:-RelWithDebInfo}
dir=${TARVO_BUILD_DIR:-$top/build}
win=()
native=()
if [ -n "${TARVO_BUILD_TARGET:-}" ]; then
    win=(--target "$TARVO_BUILD_TARGET")
    native=(--target "$TARVO_BUILD_TARGET")
fi
case ${1:-} in
    "") ;;
    run)
        win=(--target tarvo jxm jxic32)
        native=(--target jxqmd jxqmctl)
        ;;
    *) echo "build: unknown argument '$1' (none, or run)" >&2; exit 2 ;;
esac

cmake -S "$top" -B "$dir/win" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$dir/win" "${win[@]}"

cmake -S "$top" -B "$dir/native" -G Ninja -DCMAKE_BUILD_TYPE="$type" >/dev/null
cmake --build "$dir/native" "${native[@]}"
