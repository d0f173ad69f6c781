#!/usr/bin/env bash
# Builds both halves: the Windows build (TARVO, the middleware DLLs, the Windows tests) with
# the i686 cross compiler, and the native build (the middleware's server and tools).
#   TARVO_BUILD_TYPE    CMake build type (default RelWithDebInfo)
#   TARVO_BUILD_DIR     where the two trees go, as win/ and native/ (default build)
#   TARVO_BUILD_TARGET  one target to build in both (default everything), e.g. benchmarks
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
type=${TARVO_BUILD_TYPE:-RelWithDebInfo}
dir=${TARVO_BUILD_DIR:-$top/build}
target=()
if [ -n "${TARVO_BUILD_TARGET:-}" ]; then target=(--target "$TARVO_BUILD_TARGET"); fi

cmake -S "$top" -B "$dir/win" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$dir/win" "${target[@]}"

cmake -S "$top" -B "$dir/native" -G Ninja -DCMAKE_BUILD_TYPE="$type" >/dev/null
cmake --build "$dir/native" "${target[@]}"
