#!/usr/bin/env bash
# Builds the benchmarks in Release (in build/release, beside the everyday build) and runs each;
# each prints its measurements.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
rel=$top/build/release
"$top/scripts/setup.sh"
TARVO_BUILD_TYPE=Release TARVO_BUILD_DIR="$rel" TARVO_BUILD_TARGET=benchmarks "$top/scripts/build.sh"
. "$top/scripts/wine-env.sh"
trap wine_env_stop EXIT
wine_env_start "$top"
status=0
for b in "$rel"/win/tests/bench/*_bench.exe; do
    echo "== $(basename "$b")"
    /usr/lib/wine/wine "$b" || { echo "bench: $(basename "$b") failed" >&2; status=1; }
done
echo "== jx_inquiry_bench"
"$rel/native/jx/tests/jx_inquiry_bench" --gtest_brief=1 || status=1
exit $status
