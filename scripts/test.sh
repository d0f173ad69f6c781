#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine if needed, builds everything and runs every test:
# the Windows tests under Wine (with Xvfb for the window tests), then the native tests.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

"$top/scripts/setup.sh"
"$top/scripts/build.sh"
# Configured and built again with nothing changed, neither tree compiles or links anything.
if ! again=$("$top/scripts/build.sh" 2>&1); then
    echo "test: the build run again failed:" >&2
    echo "$again" >&2
    exit 1
fi
if grep -E '^\[[0-9]+/[0-9]+\] (Building|Linking)' <<<"$again"; then
    echo "test: a build with nothing changed did the work above" >&2
    exit 1
fi
# While the tests run, more goes on beside them: the benchmarks build in Release (only built
# here; scripts/bench.sh runs them), and the fuzz targets build and each runs briefly under the
# sanitizers from a fixed seed, so a run repeats (scripts/fuzz.sh runs them longer, from new
# seeds, by hand), on half the processors.
side_log=$(mktemp -d)
(TARVO_BUILD_TYPE=Release TARVO_BUILD_DIR="$top/build/release" TARVO_BUILD_TARGET=benchmarks \
    "$top/scripts/build.sh" >"$side_log/release" 2>&1) &
release_pid=$!
side_jobs=$(( ${TARVO_JOBS:-$(nproc)} / 2 > 0 ? ${TARVO_JOBS:-$(nproc)} / 2 : 1 ))
(TARVO_JOBS=$side_jobs CMAKE_BUILD_PARALLEL_LEVEL=$side_jobs "$top/scripts/fuzz.sh" \
    --seconds "${TARVO_FUZZ_SECONDS:-10}" --seed "${TARVO_FUZZ_SEED:-1}" >"$side_log/fuzz" 2>&1) &
fuzz_pid=$!
side_build() { # side_build NAME PID: waits for a side job, shows its output when it failed
    if ! wait "$2"; then
        echo "test: the $1 job failed:" >&2
        cat "$side_log/$1" >&2
        return 1
    fi
}

# A zone other than UTC, so that local and universal time cannot be confused unnoticed.
export TZ=${TARVO_TEST_TZ:-America/New_York}

# One display for the tests without windows, and one display with a desktop for each test
# that creates windows and runs at the same time (ctest hands them out as resources), so
# those run side by side as well.
. "$top/scripts/wine-env.sh"
trap wine_env_stop EXIT
wine_env_start "$top"

jobs=${TARVO_JOBS:-$(nproc)}
wine_env_start_slots "$jobs" "$top/build/win/tests/harness/tarvo_desktop_keeper.exe"
resources=()
[ -n "$TARVO_DISPLAY_RESOURCES" ] && resources=(--resource-spec-file "$TARVO_DISPLAY_RESOURCES")
status=0
# The native tests run beside the Windows tests; their output follows.
native_pid=
if [ -n "$(ctest --test-dir "$top/build/native" -N 2>/dev/null | grep -E '^ +Test +#')" ]; then
    ctest --test-dir "$top/build/native" -j "$jobs" --output-on-failure --timeout 600 \
        >"$side_log/native" 2>&1 &
    native_pid=$!
fi
echo "== Windows tests (Wine)"
# A window test that fails is run once more, alone on its display: one that then passes is
# named below as intermittent (its first run's output stays above, to be traced), one that
# fails again fails the run.
if ! ctest --test-dir "$top/build/win" -j "$jobs" --output-on-failure --timeout 600 \
    "${resources[@]}"; then
    echo "== Windows tests that failed, run once more"
    if ctest --test-dir "$top/build/win" -j "$jobs" --output-on-failure --timeout 600 \
        "${resources[@]}" --rerun-failed; then
        echo "test: INTERMITTENT: the Windows tests that failed above passed when run again" >&2
    else
        status=1
    fi
fi
if [ -n "$native_pid" ]; then
    echo "== native tests"
    wait "$native_pid" || status=1
    cat "$side_log/native"
fi
echo "== benchmarks built in Release"
side_build release "$release_pid" || status=1
echo "== fuzz targets"
side_build fuzz "$fuzz_pid" && sed -n '/^Test project/,$p' "$side_log/fuzz" || status=1
rm -rf "$side_log"
exit $status
