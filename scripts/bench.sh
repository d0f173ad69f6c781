#!/usr/bin/env bash
# Builds and runs the benchmarks; each prints its measurements.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
TARVO_BUILD_TYPE=Release "$top/scripts/build.sh"
. "$top/scripts/wine-env.sh"
trap wine_env_stop EXIT
wine_env_start "$top"
for b in "$top"/build/win/tests/bench/*_bench.exe; do
    echo "== $(basename "$b")"
    /usr/lib/wine/wine "$b"
done
echo "== jx_inquiry_bench"
"$top/build/native/jx/tests/jx_inquiry_bench" --gtest_brief=1
