#!/usr/bin/env bash
# Builds both halves: the Windows build (TARVO, the middleware DLLs, the Windows tests) with
# the i686 cross compiler, and the native build (the middleware's server and tools).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
type=${TARVO_BUILD_TYPE:-RelWithDebInfo}

cmake -S "$top" -B "$top/build/win" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$top/build/win"

cmake -S "$top" -B "$top/build/native" -G Ninja -DCMAKE_BUILD_TYPE="$type" >/dev/null
cmake --build "$top/build/native"
