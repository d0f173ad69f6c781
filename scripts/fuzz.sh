#!/usr/bin/env bash
# Builds the fuzz targets (native, clang, libFuzzer with AddressSanitizer and UBSan, in
# build/fuzz) and runs each for a bounded time over its seed corpus.
#   scripts/fuzz.sh [--seconds N] [--seed S] [--build-only] [name ...]
# N is the time per target (default 60); S the fuzzer's random seed (default: a new one each
# run; a fixed one repeats the same inputs, as scripts/test.sh does); names pick targets
# (default: all); --build-only builds them and runs nothing. A finding fails the
# run and its input is kept in build/fuzz/artifacts/<target>/; add it to the seed corpus once the
# fault is mended.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=60
seed=0
names=()
build_only=0
while [ $# -gt 0 ]; do
    case $1 in
        --seconds) seconds=$2; shift 2 ;;
        --seconds=*) seconds=${1#*=}; shift ;;
        --seed) seed=$2; shift 2 ;;
        --seed=*) seed=${1#*=}; shift ;;
        --build-only) build_only=1; shift ;;
        -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        -*) echo "fuzz: unknown option $1" >&2; exit 2 ;;
        *) names+=("$1"); shift ;;
    esac
done
case $seconds in ''|*[!0-9]*) echo "fuzz: --seconds takes a whole number, not '$seconds'" >&2; exit 2 ;; esac
case $seed in ''|*[!0-9]*) echo "fuzz: --seed takes a whole number, not '$seed'" >&2; exit 2 ;; esac

"$top/scripts/setup.sh"
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer -g -O1"
cmake -S "$top" -B "$top/build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DBUILD_TESTING=OFF -DTARVO_FUZZ=ON -DTARVO_FUZZ_SECONDS="$seconds" >/dev/null
cmake --build "$top/build/fuzz" --target fuzzers
[ "$build_only" = 1 ] && exit 0

filter=()
if [ ${#names[@]} -gt 0 ]; then
    filter=(-R "^fuzz\.($(IFS='|'; echo "${names[*]}"))\$")
fi
TARVO_FUZZ_SEED=$seed ctest --test-dir "$top/build/fuzz" -L fuzz -j "${TARVO_JOBS:-$(nproc)}" --output-on-failure \
    "${filter[@]}"
