#!/usr/bin/env bash
# Builds the benchmarks in Release (in build/release, beside the everyday build) and runs each;
# each prints its measurements, and each ratio also as a line
#     ratio: <what against what>; <value>; <goal>
# which are gathered into the table this ends with: every ratio, its goal and whether it was
# met. A goal missed is reported there; a benchmark whose run fails (it exits non-zero) is a
# failure: it is named after the table and this exits 1.
#   TARVO_BENCH_ONLY   names of benchmarks to run (for example "jx_bench truno_bench"), the
#                      others skipped; default every one
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
rel=$top/build/release
"$top/scripts/setup.sh"
TARVO_BUILD_TYPE=Release TARVO_BUILD_DIR="$rel" TARVO_BUILD_TARGET=benchmarks "$top/scripts/build.sh"
. "$top/scripts/wine-env.sh"
outputs=$(mktemp -d)
trap 'wine_env_stop; rm -rf "$outputs"' EXIT
wine_env_start "$top"

failed=()
# run NAME COMMAND...: runs one benchmark, its output shown and kept for the table.
run() {
    local name=$1; shift
    case " ${TARVO_BENCH_ONLY:-$name} " in *" $name "*) ;; *) return 0 ;; esac
    echo "== $name"
    local status=0
    "$@" | tee "$outputs/$name.out" || status=$?
    if [ "$status" != 0 ]; then
        echo "bench: $name failed (exit status $status)" >&2
        failed+=("$name (exit status $status)")
    fi
}

for b in "$rel"/win/tests/bench/*_bench.exe; do
    run "$(basename "$b" .exe)" /usr/lib/wine/wine "$b"
done
run jx_inquiry_bench "$rel/native/jx/tests/jx_inquiry_bench" --gtest_brief=1

echo
echo "== ratios"
# Each ratio line as benchmark, value, goal, result and name, the benchmarks in name order.
for f in "$outputs"/*.out; do
    [ -e "$f" ] || continue
    # A benchmark that printed none (one that prints timings only, or ended early) shows so.
    grep -q '^ratio: ' "$f" || printf "%-18s %8s  %-12s %-9s %s\n" "$(basename "$f" .out)" - - - \
        "(no ratio printed)"
    tr -d '\r' <"$f" | sed -n 's/^ratio: //p' |
        awk -v bench="$(basename "$f" .out)" -F'; ' '
            NF != 3 { printf "%-18s %8s  %-12s %-9s %s\n", bench, "?", "?", "malformed", $0; next }
            {
                value = $2 + 0; goal = $3; result = "-"
                if (goal ~ /^at most /)  result = value <= substr(goal, 9) + 0 ? "met" : "not met"
                if (goal ~ /^at least /) result = value >= substr(goal, 10) + 0 ? "met" : "not met"
                printf "%-18s %8s  %-12s %-9s %s\n", bench, $2, goal, result, $1
            }'
done >"$outputs/table"
printf "%-18s %8s  %-12s %-9s %s\n" benchmark ratio goal result "what is measured"
cat "$outputs/table"
# A ratio line out of its form breaks what the table is read by.
if grep -q ' malformed ' "$outputs/table"; then failed+=("a ratio line out of form (above)"); fi
if [ "${#failed[@]}" != 0 ]; then
    printf 'failed: %s\n' "${failed[@]}"
    exit 1
fi
