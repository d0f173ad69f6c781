#!/usr/bin/env bash
# Runs one fuzz target for a bounded time over its seed corpus.
#   fuzz-run.sh <target> <seed corpus> <artifact directory> <seconds>
# TARVO_FUZZ_SEED, when set and not 0, is the fuzzer's random seed. New inputs go to a scratch directory, so the seeds in the repository are never changed; a crash,
# leak, timeout or sanitizer report fails the run and leaves the input in the artifact directory.
set -euo pipefail
target=$1 seeds=$2 artifacts=$3 seconds=$4
mkdir -p "$artifacts" "$seeds"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -seed="${TARVO_FUZZ_SEED:-0}" \
    -artifact_prefix="$artifacts/" "$scratch" "$seeds"
